/*
 * Serves windows and the row count of one statement from a thread that owns its own Connection.
 * The public methods only change the queue, the source and the flags under m_mutex and wake the
 * thread; run() takes one request at a time, builds the connection and the WindowedResult when
 * they are missing, and passes the outcome to post(), which queues it to the receiver. Reading
 * itself goes on without the mutex, so a caller can still get in to cancel. A changed source is
 * noticed by its version number.
 */
#include "db/rowreader.h"

#include <QMetaObject>

#include "db/connection.h"
#include "util/errors.h"

namespace kvarta {

namespace {
constexpr int MaxWaiting = 6;
}

RowReader::RowReader(QObject *receiver, Answers answers) : m_receiver(receiver), m_answers(std::move(answers))
{
    // The embedded Firebird engine runs the statements on this thread and recurses deeply on
    // absurd ones: the thread gets the large stack the program's main thread has (only the
    // address range is reserved), or the usual one where that cannot be had.
    m_thread.reset(QThread::create([this] { run(); }));
    m_thread->setObjectName(QStringLiteral("RowReader"));
    // 2^31 bytes, 2 GiB: one more than a signed int can hold, hence the uint.
    m_thread->setStackSize(uint(1) << 31);
    m_thread->start();
    // A thread that could not start is neither running nor finished; testing both keeps one that
    // has already ended from being taken for a failure.
    if (!m_thread->isRunning() && !m_thread->isFinished()) {
        m_thread.reset(QThread::create([this] { run(); }));
        m_thread->start();
    }
}

RowReader::~RowReader()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stop = true;
        m_queue.clear();
        cancelRunningLocked();
        m_wake.wakeAll();
    }
    // Waited for outside the lock: run() takes m_mutex again on its way out, so waiting with it
    // held would never end.
    m_thread->wait();
}

// Queued even when called on the receiver's own thread: requestWindow posts with m_mutex held, and
// an answer run on the spot that asked for another window would lock the same mutex twice.
void RowReader::post(std::function<void()> f)
{
    QObject *r = m_receiver.data();
    if (!r) return;
    QMetaObject::invokeMethod(r, std::move(f), Qt::QueuedConnection);
}

void RowReader::cancelRunningLocked()
{
    // Only a running read is cancelled: a cancel with nothing running could hit the next one.
    if (m_busy && m_conn) m_conn->cancelOperation();
}

void RowReader::setSource(const Source &source)
{
    QMutexLocker lock(&m_mutex);
    m_queue.clear();
    cancelRunningLocked();
    // A release still pending is withdrawn, so the open connection can be used again if the new
    // source has the same parameters.
    m_release = false;
    m_source = source;
    ++m_sourceVersion;
    // The connection is opened at once, so that the first window does not wait for it.
    Request warm;
    warm.warmUp = true;
    m_queue << warm;
    m_wake.wakeAll();
}

void RowReader::cancel()
{
    QMutexLocker lock(&m_mutex);
    m_queue.clear();
    cancelRunningLocked();
}

void RowReader::release()
{
    QMutexLocker lock(&m_mutex);
    m_queue.clear();
    cancelRunningLocked();
    // Only a flag: the connection belongs to the reading thread, which closes it when it sees
    // this.
    m_release = true;
    ++m_sourceVersion;   // the next request starts from the next source
    m_wake.wakeAll();
}

void RowReader::requestWindow(int tag, qint64 offset, int count, const SortOrder &order)
{
    QMutexLocker lock(&m_mutex);
    Request r;
    r.tag = tag;
    r.offset = offset;
    r.rows = count;
    r.order = order;
    m_queue << r;
    // With six waiting, a seventh request makes the size 7 and the front one is taken off; a
    // window's tag and offset go back through dropped. A warm-up goes silently, as the next
    // request opens the connection anyway.
    while (m_queue.size() > MaxWaiting) {
        const Request old = m_queue.takeFirst();
        if (!old.count && !old.warmUp && m_answers.dropped) {
            auto dropped = m_answers.dropped;
            post([dropped, old] { dropped(old.tag, old.offset); });
        }
    }
    m_wake.wakeAll();
}

void RowReader::requestCount(int tag)
{
    QMutexLocker lock(&m_mutex);
    Request r;
    r.count = true;
    r.tag = tag;
    m_queue.prepend(r);   // the count is asked for once; windows on screen go first
    m_wake.wakeAll();
}

void RowReader::run()
{
    std::unique_ptr<Connection> conn;
    QStringList openParams;
    QString openCharset;
    int version = -1;
    std::unique_ptr<WindowedResult> result;
    Source src;
    for (;;) {
        Request req;
        {
            QMutexLocker lock(&m_mutex);
            while (!m_stop && !m_release && m_queue.isEmpty()) m_wake.wait(&m_mutex);
            if (m_stop) break;
            if (m_release) {
                m_release = false;
                // Cleared under the lock before the connection is destroyed, so that
                // cancelRunningLocked never calls a dead one.
                m_conn = nullptr;
                lock.unlock();
                result.reset();
                conn.reset();
                openParams.clear();
                continue;
            }
            req = m_queue.takeLast();
            // Starts at -1 against 0, so the first request always copies the source. A new version
            // discards the result but not yet the connection.
            if (version != m_sourceVersion) {
                version = m_sourceVersion;
                src = m_source;
                result.reset();
            }
            m_busy = true;
        }
        try {
            if (!result) {
                // Sources that differ only in statement or values share the open connection; other
                // parameters or another NONE character set need a new one.
                if (!conn || openParams != src.params || openCharset != src.noneCharset.name()) {
                    {
                        QMutexLocker lock(&m_mutex);
                        m_conn = nullptr;
                    }
                    conn = std::make_unique<Connection>(nullptr, QStringLiteral("RowReader"));
                    conn->setParams(src.params);
                    conn->setNoneCharset(src.noneCharset);
                    conn->open();
                    openParams = src.params;
                    openCharset = src.noneCharset.name();
                    QMutexLocker lock(&m_mutex);
                    m_conn = conn.get();
                }
                result = std::make_unique<WindowedResult>(*conn, src.sql, src.values);
                result->setFields(src.fields);
                result->setKeepCursor(true);
            }
            if (req.warmUp) {
            } else if (req.count) {
                const qint64 n = result->count();
                if (auto f = m_answers.count) post([f, req, n] { f(req.tag, n); });
            } else {
                Rows rows = result->rows(req.offset, req.rows, req.order);
                if (auto f = m_answers.window)
                    post([f, req, rows = std::move(rows)] { f(req.tag, req.offset, rows); });
            }
        } catch (const Error &e) {
            // A warm-up that fails is reported as well, with its default tag 0; the thread then
            // goes on with the next request.
            if (auto f = m_answers.failed) post([f, req, m = e.message()] { f(req.tag, m); });
        } catch (const std::exception &e) {
            if (auto f = m_answers.failed) post([f, req, m = QString::fromUtf8(e.what())] { f(req.tag, m); });
        }
        QMutexLocker lock(&m_mutex);
        m_busy = false;
    }
    QMutexLocker lock(&m_mutex);
    m_conn = nullptr;
    lock.unlock();
    // The result was built over *conn, so it goes first.
    result.reset();
    conn.reset();
}

} // namespace kvarta
