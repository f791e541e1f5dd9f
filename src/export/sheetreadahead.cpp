#include "export/sheetstream.h"

#include "util/errors.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace kvarta::sheet {

namespace {

// Rows travel between the threads in blocks, so that the lock is taken once per block.
constexpr int BlockRows = 256;

class ReadAheadStream : public SheetStream {
public:
    ReadAheadStream(std::unique_ptr<SheetStream> source, int blocks)
        : m_source(std::move(source)), m_maxBlocks(qMax(blocks, 1))
    {
        m_lastRow = m_source->lastRow();
    }

    ~ReadAheadStream() override { stop(); }

    QStringList sheetNames() const override { return m_source->sheetNames(); }

    void selectSheet(int index) override
    {
        stop();
        m_source->selectSheet(index);
        m_lastRow = m_source->lastRow();
        m_current.clear();
        m_pos = 0;
        m_blocks.clear();
        m_spent.clear();
        m_end = false;
        m_error = nullptr;
        m_stopping = false;
        m_selected = true;
        m_thread = std::thread([this] { run(); });
    }

    int lastRow() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lastRow;
    }

    bool nextRow(StreamRow &row) override
    {
        if (m_pos >= m_current.size()) {
            m_current.clear();
            if (!m_selected)
                throw ProgramError(QStringLiteral("SheetStream::nextRow before selectSheet"));
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_blocks.empty() || m_end; });
            if (m_blocks.empty()) {
                // The rows before a damaged place are all given before its error.
                if (m_error) std::rethrow_exception(std::exchange(m_error, nullptr));
                return false;
            }
            m_current = std::move(m_blocks.front());
            m_blocks.pop_front();
            m_pos = 0;
            lock.unlock();
            m_wake.notify_all();
        }
        // The caller's row before goes back in its place: the reading thread lets go of it (or
        // reuses it), so that the caller's thread spends no time freeing rows.
        std::swap(row, m_current[m_pos++]);
        if (m_pos >= m_current.size()) {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_spent.size() < size_t(m_maxBlocks)) m_spent.push_back(std::move(m_current));
        }
        return true;
    }

private:
    void run()
    {
        for (;;) {
            // The rows of a block the caller has gone through are emptied and filled again here.
            std::vector<StreamRow> block;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (!m_spent.empty()) {
                    block = std::move(m_spent.front());
                    m_spent.pop_front();
                }
            }
            const size_t reusable = block.size();
            block.resize(BlockRows);
            size_t filled = 0;
            bool more = true;
            std::exception_ptr error;
            try {
                while (filled < size_t(BlockRows)) {
                    StreamRow &row = block[filled];
                    if (filled < reusable) {
                        row.number = 0;
                        row.cells.clear();
                    }
                    more = m_source->nextRow(row);
                    if (!more) break;
                    ++filled;
                }
            } catch (...) {
                // The rows before the error still go to the caller, then the error.
                error = std::current_exception();
                more = false;
            }
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return int(m_blocks.size()) < m_maxBlocks || m_stopping; });
            if (m_stopping) return;
            m_lastRow = m_source->lastRow();
            block.resize(filled);
            if (!block.empty()) m_blocks.push_back(std::move(block));
            if (!more) {
                m_end = true;
                m_error = error;
            }
            lock.unlock();
            m_wake.notify_all();
            if (!more) return;
        }
    }

    // Ends the reading thread (it stops after the row it is reading).
    void stop()
    {
        if (!m_thread.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    std::unique_ptr<SheetStream> m_source;
    const int m_maxBlocks;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::vector<StreamRow>> m_blocks;   // read, not yet taken
    std::deque<std::vector<StreamRow>> m_spent;    // taken, their rows to be emptied and reused
    bool m_end = false;                            // the thread has read its last row
    bool m_stopping = false;
    bool m_selected = false;
    std::exception_ptr m_error;                    // what ended the reading early
    int m_lastRow = -1;
    std::vector<StreamRow> m_current;              // the block being taken from
    size_t m_pos = 0;
};

} // namespace

std::unique_ptr<SheetStream> readAhead(std::unique_ptr<SheetStream> source, int blocks)
{
    return std::make_unique<ReadAheadStream>(std::move(source), blocks);
}

} // namespace kvarta::sheet
