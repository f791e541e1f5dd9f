#pragma once
// The main window as the script runner sees it: logs, counters, progress bar, grid and the
// error handler, for one run at a time.
#include <QPointer>

#include "workbench/scriptrunner.h"

namespace kvarta {

class Tmain_kvarta;

class WindowRunView : public ScriptRunView {
public:
    explicit WindowRunView(Tmain_kvarta &window) : m_window(window) {}

    // The object the run's failures are reported as coming from.
    QObject *sender() const { return m_sender; }
    void setSender(QObject *sender) { m_sender = sender; }

    void appendExecuted(const QStringList &lines) override;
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
    void statementStarted() override;
    void statementFinished(bool failed) override;

private:
    Tmain_kvarta &m_window;
    QPointer<QObject> m_sender;
};

} // namespace kvarta
