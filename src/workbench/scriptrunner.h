#pragma once
// Runs the lines of the command area as a script: statement by statement on the window's result
// query, with the "Executed" and "Error" logs, the counters, the history and the progress bar
// kept up to date through ScriptRunView. Holds no widgets, so it runs the same in tests.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>

#include "workbench/scriptsplitter.h"

namespace kvarta {

class Error;
class Query;
class StatementBatch;

// The run options of the "Options" page, with the window's initial states.
struct ScriptRunOptions {
    bool enableComments = false;     // "Enable /* */": comments are kept and reach the server
    bool history = true;             // "History (Executed and error)": unchecked clears each log before its new entry
    bool stepByStep = false;         // "Step by step": wait after every successful statement
    bool abortOnError = false;       // "Abort after error": the first failure ends the run (SilentAbort)
    bool justTheSql = false;         // "Report just the wrong SQL line(s)": no header and report in the "Error" log
    bool unaffectedAsError = true;   // "Report unaffected commands as error"
};

// The window's counters and command history; they outlive runs and are reset only by "Clear".
struct ScriptRunState {
    int wcommandcount = 0;          // statements run; the number of valid entries of wacommands
    int wactcommand = 0;            // 1-based history entry shown by "Actual:"
    int wcommandsuccess = 0;
    int wcommanderror = 0;
    QList<QStringList> wacommands;  // entry n-1: the lines of the n-th statement, as sent
};

// What the window does for the runner. Each call is made at the point of the run where the
// window has to show something.
class ScriptRunView {
public:
    enum ResultPage { ExecutedPage = 0, ErrorPage = 1 };

    virtual ~ScriptRunView() = default;
    virtual void appendExecuted(const QStringList &lines) = 0;   // "Executed" log (m_archiv)
    virtual void clearExecuted() = 0;
    virtual void appendError(const QStringList &lines) = 0;      // "Error" log (m_error)
    virtual void clearError() = 0;
    // What only a screen shows; a view without one (batch commands, tests) may ignore it.
    virtual void showPage(int resultPageIndex) { Q_UNUSED(resultPageIndex) }   // page of pc_result to bring forward
    virtual void setRowsAffected(qint64 rows) { Q_UNUSED(rows) }               // "Rows affected:"
    virtual void countersChanged() {}                          // show the four counters of ScriptRunState
    virtual void progressStart(int minimum, int maximum) { Q_UNUSED(minimum) Q_UNUSED(maximum) }
    virtual void progressStep(int position) { Q_UNUSED(position) }            // after every input line
    virtual void progressEnd() {}                              // hide the bar
    // Every tenth input line: let pending user-interface events run (repaint, the step box...).
    virtual void processPendingEvents() {}
    // The error handler (Hiba_Kezelo) for a failed statement, with the run's sender; returns the
    // two report lines it recorded.
    virtual QStringList reportFailure(const Error &error) = 0;
    virtual void waitStep() {}                                   // "Step by step": the "Waiting" message
    virtual void selectOpened() {}                               // the query is open on its first row: show it in the grid
    // Around each statement sent to the server (its time is shown), also one that fails.
    virtual void statementStarted() {}
    virtual void statementFinished(bool failed) { Q_UNUSED(failed) }
    // A statement failed; firstLine is the 0-based line of the command area where it starts.
    virtual void statementFailed(int firstLine) { Q_UNUSED(firstLine) }
    // A statement ran successfully; it stands on these 0-based lines of the command area.
    virtual void statementSucceeded(int firstLine, int lastLine) { Q_UNUSED(firstLine) Q_UNUSED(lastLine) }
    // Runs the work of one statement on the server (open, first row and count, or execute) and
    // returns when it is done, raising what it raised. A window keeps itself responsive meanwhile
    // (so that "Stop" can be pressed); while it lasts, the grid must not read the query.
    virtual void runStatementWork(const std::function<void()> &work) { work(); }
    // A step of the statement's work worth naming while it lasts ("Counting…"); an empty text
    // when it is over. Called from inside runStatementWork's work, on whatever thread runs it.
    virtual void statementStep(const QString &what) { Q_UNUSED(what) }
};

// Which part of the lines a run takes: lineOffset is the command-area line of the first line
// given (failures are reported at command-area lines); onlyStatement >= 0 runs only the statement
// of that index in splitting order, the others are read but neither run nor counted.
struct ScriptRunScope {
    int lineOffset = 0;
    int onlyStatement = -1;
};

// The log lines. n is the statement's number, t1/t2 its start and end as formatted by logTime().
QString logTime(const QDateTime &time);                                  // "yyyy.MM.dd hh:mm:ss"
QString executedHeaderLine(int n, const QString &t1);                    // "/* #n. command, start: t1 */"
QString rowsSelectedLine(qint64 rows, const QString &t2);                // "/* r rows selected, end:  t2 */"
QString rowsAffectedLine(qint64 rows, const QString &t2);                // "/* r rows affected, end: t2 */"
QString doneLine(const QString &t2);                                     // "/* Done, end: t2 */"
QString errorHeaderLine(int n);                                          // "/* #n. command */"

class ScriptRunner {
public:
    // query: the window's result query (q_sql1), bound to the connection the script runs on.
    ScriptRunner(Query &query, ScriptRunState &state, ScriptRunView &view);
    ~ScriptRunner();

    // Runs the lines (the command area, first to last). The whole run is one batch of the query's
    // connection. A statement's failure is logged and counted, not raised; with abortOnError the
    // first failure ends the run by raising SilentAbort (the progress bar stays shown). Raises
    // ProgramError when a run is already in progress (pending events processed during a run may
    // start another one).
    // A lost connection (ConnectionLostError) ends the run at once, whatever the options: the
    // failed statement is logged, the "Executed" log gets a line naming the statements logged
    // as done whose changes the server rolled back (they move from the successful to the failed
    // count), the "Error" log one message naming the statement committed last, and SilentAbort
    // is raised. The same when the connection is lost at the run's final commit.
    // Consecutive INSERT, UPDATE and DELETE statements (see StatementBatch) are sent to a Firebird
    // server together, and to a local Firebird file one by one with their literals as parameters,
    // except in "Step by step" runs; the logs, counters and history are the same as when each is
    // sent as it stands. "Stop" then ends the run after the block being sent, or cancels it.
    void run(const QStringList &lines, const ScriptRunOptions &options, const ScriptRunScope &scope = {});

    bool running() const { return m_running; }

    // "Stop": ends the run as "Abort after error" does. A statement that is running on the server
    // is cancelled (it fails with the server's message and is logged as a failure); otherwise the
    // run ends before its next statement. Called from the window's thread while the run lets
    // events through; does nothing when no run is going.
    void requestStop();
    bool stopRequested() const { return m_stop; }

    // The statements of the last run that failed (a caller that runs one statement learns
    // whether it succeeded).
    int failures() const { return m_failures; }
    // The blocks of data changes the last run sent (none when each went alone).
    int blocksSent() const { return m_blocksSent; }

private:
    // What the server did with a statement sent in a block: its rows affected or its error, and
    // the times of the block.
    struct BlockResult {
        QString t1, t2;
        qint64 rows = 0;
        std::exception_ptr error;
        // "Stop" was pressed before the block was sent: its statements had run by then, had they
        // been sent alone, so their failures do not end the run.
        bool stopBefore = false;
        bool last = false;   // the last statement logged from what the block did
    };
    // Runs a statement on the query, or logs and counts what its block did (sent).
    void runStatement(const ScriptSplitter::Statement &statement, const ScriptRunOptions &options, int lineOffset,
                      const BlockResult *sent = nullptr);
    // Data changes go into the run's block until one of another kind comes, the block is full, or
    // the run is stopped; then the block is sent and each of its statements logged in order.
    void sendBlock(const ScriptRunOptions &options, int lineOffset);
    // After statement n (0: the final commit): whether everything so far is stored.
    void noteStored(int n);
    // The server went away at statement n (0: at the final commit): the logs say what was lost.
    void reportConnectionLost(int n);

    Query &m_query;
    ScriptRunState &m_state;
    ScriptRunView &m_view;
    bool m_running = false;
    bool m_stop = false;
    std::atomic<bool> m_working{false};   // a statement is on the server (runStatementWork)
    int m_failures = 0;
    int m_runStart = 0;      // wcommandcount when the run began
    int m_lastStored = 0;    // the last statement after which nothing was left uncommitted
    QList<int> m_unstored;   // statements logged as done since then
    bool m_lost = false;     // the connection was lost in this run
    std::unique_ptr<StatementBatch> m_batch;       // runs of data changes (Firebird)
    QList<ScriptSplitter::Statement> m_inBlock;    // the statements queued in m_batch
    int m_blocksSent = 0;
};

} // namespace kvarta
