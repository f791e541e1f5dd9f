#include "workbench/scriptrunner.h"

#include <QPointer>
#include <QScopeGuard>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "db/connection.h"
#include "db/query.h"
#include "db/statementbatch.h"
#include "util/errors.h"
#include "workbench/scriptsplitter.h"

namespace kvarta {

QString logTime(const QDateTime &time) { return time.toString(QStringLiteral("yyyy.MM.dd hh:mm:ss")); }

QString executedHeaderLine(int n, const QString &t1)
{
    return QStringLiteral("/* #%1. command, start: %2 */").arg(n).arg(t1);
}

QString rowsSelectedLine(qint64 rows, const QString &t2)
{
    return QStringLiteral("/* %1 rows selected, end:  %2 */").arg(rows).arg(t2);
}

QString rowsAffectedLine(qint64 rows, const QString &t2)
{
    return QStringLiteral("/* %1 rows affected, end: %2 */").arg(rows).arg(t2);
}

QString doneLine(const QString &t2) { return QStringLiteral("/* Done, end: %1 */").arg(t2); }

QString errorHeaderLine(int n) { return QStringLiteral("/* #%1. command */").arg(n); }

namespace {

QString now() { return logTime(QDateTime::currentDateTime()); }

// A statement is on the server while it lives ("Stop" cancels it).
struct Working {
    std::atomic<bool> &flag;
    explicit Working(std::atomic<bool> &f) : flag(f) { flag = true; }
    ~Working() { flag = false; }
};

// Ends the run's batch, committing what it changed; a failed commit is raised.
void finishBatch(Connection *conn)
{
    if (conn) conn->endBatch();
}

// The statements of a script in order, each with the index of the line it ends on. Read ahead,
// they are split (and looked at for the batch, when there is one) on a thread of their own ahead
// of the run (a bounded queue: memory stays flat), so that the run's thread only sends them;
// otherwise they are split as they are asked for.
class StatementSource {
public:
    struct Item {
        ScriptSplitter::Statement statement;
        QString sql;                        // its lines joined
        StatementBatch::Prepared prepared;  // for a batch, when there is one
        int line = 0;
    };

    StatementSource(const QStringList &lines, bool keepComments, bool backslashEscapes, bool ahead, bool prepare,
                    bool asciiTextOnly)
        : m_lines(lines), m_splitter(keepComments, backslashEscapes), m_prepare(prepare), m_asciiTextOnly(asciiTextOnly)
    {
        if (ahead && lines.size() > 1) m_thread = std::thread([this] { produce(); });
    }
    ~StatementSource()
    {
        if (!m_thread.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_cancel = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    StatementSource(const StatementSource &) = delete;
    StatementSource &operator=(const StatementSource &) = delete;

    // The next statement; false at the end. Raises what the reading thread raised.
    bool next(Item &item)
    {
        while (m_pos >= m_current.size()) {
            m_current.clear();
            m_pos = 0;
            if (m_thread.joinable()) {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [this] { return !m_chunks.empty() || m_finished; });
                if (m_chunks.empty()) {
                    if (m_error) std::rethrow_exception(m_error);
                    return false;
                }
                m_current = std::move(m_chunks.front());
                m_chunks.pop_front();
                lock.unlock();
                m_changed.notify_all();
            } else {
                if (m_line >= m_lines.size()) return false;
                split(m_line, m_current);
                ++m_line;
            }
        }
        item = std::move(m_current[m_pos++]);
        return true;
    }

    // Statements the run is done with: their texts were made on the reading thread, which frees
    // them too (memory freed by another thread than the one that took it costs a lock each time).
    void recycle(Item &&item)
    {
        if (!m_thread.joinable()) return;
        m_done.push_back(std::move(item));
        // The last ones may still wait in the batch's queue, sharing their texts: they stay.
        if (m_done.size() < 3 * ChunkSize) return;
        std::vector<Item> old(std::make_move_iterator(m_done.begin()), std::make_move_iterator(m_done.end() - ChunkSize));
        m_done.erase(m_done.begin(), m_done.end() - ChunkSize);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_graveyard.push_back(std::move(old));
    }

private:
    static constexpr size_t ChunkSize = 256;
    static constexpr size_t MaxChunks = 16;

    void split(int line, std::vector<Item> &out)
    {
        for (ScriptSplitter::Statement &st : m_splitter.feed(m_lines.at(line), line == m_lines.size() - 1)) {
            Item item;
            item.sql = st.lines.join(u'\n');
            if (m_prepare && st.error.isEmpty()) item.prepared = StatementBatch::prepare(item.sql, m_asciiTextOnly);
            item.statement = std::move(st);
            item.line = line;
            out.push_back(std::move(item));
        }
    }

    void produce()
    {
        std::vector<Item> chunk;
        std::exception_ptr error;
        try {
            for (int i = 0; i < m_lines.size(); ++i) {
                split(i, chunk);
                if (chunk.size() < ChunkSize && i + 1 < m_lines.size()) continue;
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [this] { return m_chunks.size() < MaxChunks || m_cancel; });
                if (m_cancel) return;
                m_chunks.push_back(std::move(chunk));
                chunk.clear();
                std::deque<std::vector<Item>> done;
                done.swap(m_graveyard);
                lock.unlock();
                m_changed.notify_all();
                done.clear();
            }
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!chunk.empty()) m_chunks.push_back(std::move(chunk));
            m_error = error;
            m_finished = true;
        }
        m_changed.notify_all();
    }

    const QStringList m_lines;   // a copy (shared, not copied): the caller's list may change while events run
    ScriptSplitter m_splitter;
    const bool m_prepare;   // for a batch
    const bool m_asciiTextOnly;
    int m_line = 0;                 // next line to split, without the thread
    std::vector<Item> m_current;    // being handed out
    size_t m_pos = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<Item>> m_chunks;
    std::vector<Item> m_done;                    // handled, to go back to the reading thread
    std::deque<std::vector<Item>> m_graveyard;   // handed back, to be freed there
    bool m_finished = false;
    bool m_cancel = false;
    std::exception_ptr m_error;
};

} // namespace

ScriptRunner::ScriptRunner(Query &query, ScriptRunState &state, ScriptRunView &view)
    : m_query(query), m_state(state), m_view(view)
{
}

ScriptRunner::~ScriptRunner() = default;

void ScriptRunner::requestStop()
{
    if (!m_running) return;
    m_stop = true;
    // Only a statement that is running is cancelled: a cancel sent to an idle connection could
    // hit whatever it runs next (the commit that ends the run).
    if (m_working) {
        if (Connection *conn = m_query.connection()) conn->cancelOperation();
    }
}

void ScriptRunner::run(const QStringList &lines, const ScriptRunOptions &options, const ScriptRunScope &scope)
{
    if (m_running) throw ProgramError(QStringLiteral("A script is already running; wait until it ends."));
    m_running = true;
    m_stop = false;
    struct Running {
        bool &flag;
        ~Running() { flag = false; }
    } running{m_running};

    // The batch is ended on the connection it was begun on, whatever the query is bound to later.
    const QPointer<Connection> conn = m_query.connection();
    if (conn) conn->beginBatch();
    m_failures = 0;
    m_runStart = m_lastStored = m_state.wcommandcount;   // earlier runs ended with a commit
    m_unstored.clear();
    m_lost = false;
    m_inBlock.clear();
    m_batch.reset();
    if (conn && !options.stepByStep && scope.onlyStatement < 0) {
        m_batch = std::make_unique<StatementBatch>(*conn);
        if (!m_batch->queues()) m_batch.reset();
    }
    m_blocksSent = 0;
    struct Unbatch {
        std::unique_ptr<StatementBatch> &batch;
        int &blocks;
        ~Unbatch()
        {
            if (batch) blocks = batch->blocksSent();
            batch.reset();
        }
    } unbatch{m_batch, m_blocksSent};

    const int maximum = int(lines.size());
    m_view.progressStart(1, maximum);
    try {
        const bool asciiTextOnly = m_batch && m_batch->asciiTextOnly();
        // Read ahead unless the statements go one at a time at the user's pace, or only one runs.
        const bool ahead = conn && !options.stepByStep && scope.onlyStatement < 0;
        StatementSource source(lines, options.enableComments, conn && conn->kind() == DatabaseKind::MySql, ahead,
                               bool(m_batch), asciiTextOnly);
        int position = 1;
        int linesDone = 0;   // lines whose statements have all been handled
        // The progress moves line by line, after the statements that end on a line.
        auto linesUpTo = [&](int end) {
            for (; linesDone < end; ++linesDone) {
                ++position;
                m_view.progressStep(qMin(position, maximum));
                if (position % 10 == 0) m_view.processPendingEvents();
            }
        };
        int index = 0;   // of the statement in splitting order
        StatementSource::Item item;
        while (source.next(item)) {
            linesUpTo(item.line);
            const ScriptSplitter::Statement &st = item.statement;
            const int at = index++;
            if (scope.onlyStatement >= 0 && at != scope.onlyStatement) continue;
            if (m_batch && st.error.isEmpty() && !m_stop) {
                StatementBatch::Offer offered = m_batch->offer(item.prepared);
                if (offered == StatementBatch::Offer::Full) {
                    sendBlock(options, scope.lineOffset);
                    offered = m_batch->offer(item.prepared);
                }
                if (offered == StatementBatch::Offer::Queued) {
                    m_inBlock << st;
                    source.recycle(std::move(item));
                    continue;
                }
            }
            // What was read before goes first (it would have run already if sent alone).
            sendBlock(options, scope.lineOffset);
            // "Stop" pressed while events were let through between statements.
            if (m_stop) throw SilentAbort();
            runStatement(st, options, scope.lineOffset);
            source.recycle(std::move(item));
        }
        linesUpTo(int(lines.size()));
        sendBlock(options, scope.lineOffset);
    } catch (const SilentAbort &) {
        // "Abort after error": the progress bar stays where it was. What ran before is committed;
        // a failed commit replaces the abort, since it must not go unreported. After a lost
        // connection there is nothing left to commit, and the logs have said so.
        try {
            finishBatch(conn);
        } catch (...) {
            if (m_lost) throw SilentAbort();
            m_view.progressEnd();
            throw;
        }
        throw;
    } catch (...) {
        try {
            finishBatch(conn);
        } catch (...) {
            // The original error is the one to report.
        }
        m_view.progressEnd();
        throw;
    }
    try {
        finishBatch(conn);
    } catch (const ConnectionLostError &) {
        m_view.progressEnd();
        reportConnectionLost(0);
        throw SilentAbort();
    } catch (...) {
        m_view.progressEnd();
        throw;
    }
    m_view.progressEnd();
}

void ScriptRunner::noteStored(int n)
{
    const Connection *conn = m_query.connection();
    if (conn && conn->batchUncommitted()) return;
    m_lastStored = n;
    m_unstored.clear();
}

void ScriptRunner::reportConnectionLost(int n)
{
    m_lost = true;
    // Statements that succeeded after the last commit: the server rolled their changes back, so
    // they are not left standing as successes.
    const int lostStatements = int(m_unstored.size());
    if (!m_unstored.isEmpty()) {
        const int first = m_unstored.constFirst(), last = m_unstored.constLast();
        const QString which = first == last ? QStringLiteral("#%1").arg(first)
                                            : QStringLiteral("#%1 to #%2").arg(first).arg(last);
        m_view.appendExecuted({QStringLiteral("/* %1: rolled back by the server when the connection was lost; "
                                              "%2 not stored */")
                                   .arg(which, first == last ? QStringLiteral("its changes are")
                                                             : QStringLiteral("their changes are"))});
        m_state.wcommandsuccess -= int(m_unstored.size());
        m_state.wcommanderror += int(m_unstored.size());
        m_failures += int(m_unstored.size());
        m_unstored.clear();
    }
    const QString where = n > 0 ? QStringLiteral("at statement #%1").arg(n)
                                : QStringLiteral("at the end of the run, while its work was committed");
    QString stored;
    if (lostStatements == 0) {
        stored = QStringLiteral("No change of this run was lost.");
    } else if (m_lastStored > m_runStart) {
        stored = QStringLiteral("The last statement committed was #%1; the server rolled back the changes of the "
                                "statements after it.").arg(m_lastStored);
    } else {
        stored = QStringLiteral("No statement of this run was committed; the server rolled back the changes of all "
                                "of them.");
    }
    m_view.appendError({QStringLiteral("/* The connection to the database server was lost %1. %2 Nothing after it "
                                       "was run. */").arg(where, stored)});
    m_view.showPage(ScriptRunView::ErrorPage);
    m_view.countersChanged();
}

void ScriptRunner::sendBlock(const ScriptRunOptions &options, int lineOffset)
{
    while (m_batch && !m_inBlock.isEmpty()) {
        BlockResult sent;
        sent.t1 = now();
        sent.stopBefore = m_stop;
        StatementBatch::Outcome outcome;
        m_view.runStatementWork([&] {
            outcome = m_batch->run([this, &sent] { return m_stop && !sent.stopBefore; }, &m_working);
        });
        sent.t2 = now();
        for (int i = 0; i < outcome.rowsAffected.size(); ++i) {
            sent.rows = outcome.rowsAffected.at(i);
            sent.last = i == outcome.rowsAffected.size() - 1 && !outcome.error;
            runStatement(m_inBlock.takeFirst(), options, lineOffset, &sent);
        }
        if (outcome.stopped) {
            // "Stop" between two statements sent one by one: the rest is not run.
            m_batch->clear();
            m_inBlock.clear();
            throw SilentAbort();
        }
        if (outcome.error) {
            sent.error = outcome.error;
            sent.last = true;
            // Logged as failed; the run goes on or ends as after any failure.
            runStatement(m_inBlock.takeFirst(), options, lineOffset, &sent);
        }
    }
}

void ScriptRunner::runStatement(const ScriptSplitter::Statement &statement, const ScriptRunOptions &options,
                                int lineOffset, const BlockResult *sent)
{
    // The query holds the statement run last (of a block's, the last one logged: reading each
    // one's parameters would cost more than running it).
    if (!sent || sent->last) {
        m_query.close();
        m_query.setSql(statement.lines);
    }
    m_view.setRowsAffected(0);

    const int n = ++m_state.wcommandcount;
    m_state.wacommands.append(statement.lines);   // as sent: without terminator
    // The logs show the statement's lines trimmed, and one typed without terminator with ";".
    QStringList wsql = statement.logLines;
    if (!statement.terminated && statement.error.isEmpty() && !wsql.isEmpty()) wsql.last() += u';';

    const QString t1 = sent ? sent->t1 : now();
    // The kind is told by the first word after any leading comments.
    const QString kind = sqlFirstKeyword(statement.lines.join(u'\n'));
    QString wres;
    m_view.statementStarted();
    try {
        // A statement whose literal or comment is not closed is not sent: the server would
        // report the end of the text, not where the problem starts.
        if (!statement.error.isEmpty()) throw SqlScriptError(statement.error);
        if (sent && sent->error) std::rethrow_exception(sent->error);
        if (kind == QLatin1String("SELECT")) {
            // The grid is given the query once its rows are counted: the count reads them all,
            // and the grid must not read the query while that work runs. Opening leaves the
            // query on its first row; moving there again tells the grid.
            QString t2;
            qint64 rows = 0;
            {
                const Working working(m_working);
                const auto stepOver = qScopeGuard([this] { m_view.statementStep({}); });
                m_view.runStatementWork([&] {
                    m_query.open();
                    t2 = now();
                    // A big result takes a while to count (read to its end when the server
                    // cannot count it): the window names it.
                    m_view.statementStep(QStringLiteral("Counting…"));
                    rows = m_query.recordCount();
                });
            }
            m_view.selectOpened();
            m_query.first();
            m_view.setRowsAffected(rows);
            wres = rowsSelectedLine(rows, t2);
        } else {
            if (!sent) {
                const Working working(m_working);
                m_view.runStatementWork([&] { m_query.execSql(); });
            }
            const QString t2 = sent ? sent->t2 : now();
            const qint64 rows = sent ? sent->rows : m_query.rowsAffected();
            m_view.setRowsAffected(rows);
            if (kind == QLatin1String("UPDATE") || kind == QLatin1String("INSERT") || kind == QLatin1String("DELETE")) {
                wres = rowsAffectedLine(rows, t2);
                if (options.unaffectedAsError && rows == 0)
                    m_view.appendError(QStringList{errorHeaderLine(n)} + wsql);   // still a success
            } else {
                wres = doneLine(t2);
            }
        }
    } catch (const Error &e) {
        const bool lost = dynamic_cast<const ConnectionLostError *>(&e) != nullptr;
        m_query.close();
        ++m_failures;
        m_view.statementFinished(true);
        const QStringList report = m_view.reportFailure(e);
        if (!options.history) m_view.clearError();
        QStringList entry;
        if (!options.justTheSql) entry << errorHeaderLine(n);
        entry << wsql;
        if (!options.justTheSql) entry << report;
        m_view.appendError(entry);
        m_view.showPage(ScriptRunView::ErrorPage);
        ++m_state.wcommanderror;
        m_view.countersChanged();
        m_view.statementFailed(lineOffset + statement.firstLine);
        if (lost) {
            reportConnectionLost(n);
            throw SilentAbort();
        }
        noteStored(n);
        if (options.abortOnError || (m_stop && !(sent && sent->stopBefore))) throw SilentAbort();
        return;
    }

    m_view.statementFinished(false);
    m_view.statementSucceeded(lineOffset + statement.firstLine, lineOffset + qMax(statement.firstLine, statement.lastLine));
    wsql << wres;
    if (!options.history) m_view.clearExecuted();
    m_view.appendExecuted(QStringList{executedHeaderLine(n, t1)} + wsql);
    m_view.showPage(ScriptRunView::ExecutedPage);
    ++m_state.wcommandsuccess;
    m_state.wactcommand = m_state.wcommandcount;
    // A SELECT changes nothing that could be lost.
    if (kind != QLatin1String("SELECT")) m_unstored << n;
    noteStored(n);
    m_view.countersChanged();
    if (options.stepByStep) m_view.waitStep();
}

} // namespace kvarta
