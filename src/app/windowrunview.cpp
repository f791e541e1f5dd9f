#include "app/windowrunview.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QTableView>

#include "app/mainwindow.h"
#include "app/windowstatus.h"
#include "db/querymodel.h"
#include "util/errors.h"
#include "util/prompt.h"

namespace kvarta {

// One appendPlainText per entry: the log grows by its new lines only.
void WindowRunView::appendExecuted(const QStringList &lines) { m_window.m_archiv->appendPlainText(lines.join(u'\n')); }

void WindowRunView::clearExecuted() { m_window.m_archiv->clear(); }

void WindowRunView::appendError(const QStringList &lines) { m_window.m_error->appendPlainText(lines.join(u'\n')); }

void WindowRunView::clearError() { m_window.m_error->clear(); }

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

} // namespace kvarta

namespace kvarta {

void WindowRunView::statementStarted()
{
    if (m_window.statusView) m_window.statusView->statementStarted();
}

void WindowRunView::statementFinished(bool failed)
{
    if (m_window.statusView) m_window.statusView->statementFinished(failed);
}

} // namespace kvarta
