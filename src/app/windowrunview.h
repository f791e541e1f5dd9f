#pragma once
// The main window as the script runner sees it: logs, counters, progress bar, grid and the
// error handler, for one run at a time.
#include <QElapsedTimer>
#include <QPointer>
#include <memory>

#include "workbench/scriptrunner.h"

namespace kvarta {

class Tmain_kvarta;
class StatementWorker;

class WindowRunView : public ScriptRunView {
public:
    explicit WindowRunView(Tmain_kvarta &window);
    ~WindowRunView() override;

    // The object the run's failures are reported as coming from.
    QObject *sender() const { return m_sender; }
    void setSender(QObject *sender) { m_sender = sender; }

    void appendExecuted(const QStringList &lines) override;
    // Shows the lines appendExecuted() holds back (see there).
    void flushExecuted();
    void clearExecuted() override;
    void appendError(const QStringList &lines) override;
    void clearError() override;
    void showPage(int resultPageIndex) override;
    void setRowsAffected(qint64 rows) override;
    void countersChanged() override;
    void progressStart(int minimum, int maximum) override;
    void progressStep(int position) override;
    void progressEnd() override;
    void processPendingEvents() override;
    QStringList reportFailure(const Error &error) override;
    void waitStep() override;
    void selectOpened() override;
    void statementFailed(int firstLine) override;
    void statementSucceeded(int firstLine, int lastLine) override;
    // Firebird: the work runs on a thread of its own while the window goes on handling events
    // ("Stop", Esc, repaint); the grid is detached from the query meanwhile. MySQL and SQL
    // Server work where their connection was opened (Qt's drivers require it).
    void runStatementWork(const std::function<void()> &work) override;
    void statementStep(const QString &what) override;
    void statementStarted() override;
    void statementFinished(bool failed) override;

private:
    Tmain_kvarta &m_window;
    QPointer<QObject> m_sender;
    std::unique_ptr<StatementWorker> m_worker;   // started with the first Firebird statement
    int m_lastErrorFirst = 0;   // first line of the entry last appended to the "Error" log
    QStringList m_pendingExecuted;   // for the "Executed" log, not shown yet
    QElapsedTimer m_sinceFlush;
};

} // namespace kvarta
