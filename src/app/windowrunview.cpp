#include "app/windowrunview.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <atomic>
#include <exception>
#include <thread>

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QTableView>

#include "app/mainwindow.h"
#include "app/sqleditor.h"
#include "db/connection.h"
#include "db/query.h"
#include "db/querymodel.h"
#include "util/errors.h"
#include "util/prompt.h"

namespace kvarta {

// One appendPlainText per entry: the log grows by its new lines only.
void WindowRunView::appendExecuted(const QStringList &lines) { m_window.m_archiv->appendPlainText(lines.join(u'\n')); }

void WindowRunView::clearExecuted() { m_window.m_archiv->clear(); }

void WindowRunView::appendError(const QStringList &lines)
{
    QPlainTextEdit *log = m_window.m_error;
    m_lastErrorFirst = log->document()->isEmpty() ? 0 : log->blockCount();
    log->appendPlainText(lines.join(u'\n'));
}

void WindowRunView::clearError()
{
    m_window.m_error->clear();
    m_window.m_parancs->errorLog().clear();
}

void WindowRunView::showPage(int resultPageIndex) { m_window.pc_result->setCurrentIndex(resultPageIndex); }

void WindowRunView::setRowsAffected(qint64 rows) { m_window.l_db->setText(QString::number(rows)); }

void WindowRunView::countersChanged() { m_window.showCounters(); }

void WindowRunView::progressStart(int minimum, int maximum)
{
    m_window.ProgressBar1->setRange(minimum, qMax(minimum, maximum));
    m_window.ProgressBar1->setValue(minimum);
    m_window.ProgressBar1->setVisible(true);
}

void WindowRunView::progressStep(int position) { m_window.ProgressBar1->setValue(position); }

void WindowRunView::progressEnd() { m_window.ProgressBar1->setVisible(false); }

void WindowRunView::processPendingEvents() { QCoreApplication::processEvents(); }

QStringList WindowRunView::reportFailure(const Error &error)
{
    m_window.Hiba_Kezelo(m_sender, error.className(), error.message());
    return m_window.werrorstring;
}

void WindowRunView::waitStep() { prompter().showMessage(QStringLiteral("Waiting")); }

void WindowRunView::selectOpened()
{
    if (m_window.ds_grid->query() != m_window.q_sql1) m_window.ds_grid->setQuery(m_window.q_sql1);
    if (m_window.DBGrid1->model() != m_window.ds_grid) m_window.DBGrid1->setModel(m_window.ds_grid);
}

void WindowRunView::statementFailed(int firstLine)
{
    // The entry just appended to the "Error" log ends at its last line.
    m_window.m_parancs->errorLog().add(m_lastErrorFirst, m_window.m_error->blockCount() - 1, firstLine);
    m_window.m_parancs->markFailedLine(firstLine);
}

void WindowRunView::runStatementWork(const std::function<void()> &work)
{
    Query *query = m_window.q_sql1;
    Connection *conn = query->connection();
    if (!conn || conn->kind() != DatabaseKind::Firebird) {
        work();
        return;
    }
    QueryModel *model = m_window.ds_grid;
    const bool attached = model->query() == query;
    if (attached) model->setQuery(nullptr);
    std::exception_ptr failure;
    {
        const ControlsDisabled quiet(*query);
        QEventLoop loop;
        std::atomic<bool> done{false};
        std::thread worker([&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            done = true;
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        if (!done) loop.exec();
        // The loop also ends when the application quits: the statement is not waited for then.
        if (!done) conn->cancelOperation();
        worker.join();
    }
    if (attached && model->query() != query) model->setQuery(query);
    if (failure) std::rethrow_exception(failure);
}

} // namespace kvarta
