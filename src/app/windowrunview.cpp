#include "app/windowrunview.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QScopeGuard>
#include <condition_variable>
#include <exception>
#include <mutex>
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
#include "app/windowstatus.h"
#include "db/querymodel.h"
#include "util/errors.h"
#include "util/prompt.h"

namespace kvarta {

// One appendPlainText per entry: the log grows by its new lines only.
// The "Executed" log takes its lines in bunches: appended one statement at a time, laying out
// the log would cost more than running the statements. They are shown before the window handles
// events (at most 100 ms late), before a statement's work starts, and before any failure is shown.
void WindowRunView::appendExecuted(const QStringList &lines)
{
    if (m_pendingExecuted.isEmpty() && !m_sinceFlush.isValid()) m_sinceFlush.start();
    m_pendingExecuted += lines;
}

void WindowRunView::flushExecuted()
{
    m_sinceFlush.restart();
    if (m_pendingExecuted.isEmpty()) return;
    const QString text = m_pendingExecuted.join(u'\n');
    m_pendingExecuted.clear();
    m_window.m_archiv->appendPlainText(text);
}

void WindowRunView::clearExecuted()
{
    m_pendingExecuted.clear();
    m_window.m_archiv->clear();
}

void WindowRunView::appendError(const QStringList &lines)
{
    flushExecuted();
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

void WindowRunView::progressEnd()
{
    flushExecuted();
    m_window.ProgressBar1->setVisible(false);
}

void WindowRunView::processPendingEvents()
{
    if (m_sinceFlush.isValid() && m_sinceFlush.elapsed() >= 100) flushExecuted();
    QCoreApplication::processEvents();
}

QStringList WindowRunView::reportFailure(const Error &error)
{
    flushExecuted();
    m_window.Hiba_Kezelo(m_sender, error.className(), error.message());
    return m_window.werrorstring;
}

void WindowRunView::waitStep()
{
    flushExecuted();
    prompter().showMessage(QStringLiteral("Waiting"));
}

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

// Its mark from an earlier run goes: the statement is mended.
void WindowRunView::statementSucceeded(int firstLine, int lastLine)
{
    m_window.m_parancs->clearFailedMarks(firstLine, lastLine);
}

// One thread runs the statements of the window's runs, one at a time. A statement that ends
// within a few milliseconds costs two thread switches; a longer one lets the window handle events
// (repaint, "Stop", Esc) until it ends.
class StatementWorker {
public:
    StatementWorker() : m_thread([this] { loop(); }) {}
    ~StatementWorker()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    // Runs work on the worker's thread and returns when it is done; onLongWait is called (on the
    // caller's thread) if it is not done after a short while, to wait while handling events.
    void run(const std::function<void()> &work, Connection *conn)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_work = &work;
        m_failure = nullptr;
        m_done = false;
        m_wake.notify_all();
        if (!m_finished.wait_for(lock, std::chrono::milliseconds(30), [this] { return m_done; })) {
            QEventLoop loop;
            m_loop = &loop;
            lock.unlock();
            loop.exec();
            lock.lock();
            m_loop = nullptr;
            // The loop also ends when the application quits: the statement is not waited for then.
            if (!m_done && conn) conn->cancelOperation();
            m_finished.wait(lock, [this] { return m_done; });
        }
        std::exception_ptr failure = m_failure;
        m_failure = nullptr;
        lock.unlock();
        if (failure) std::rethrow_exception(failure);
    }

private:
    void loop()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_quit || (m_work && !m_done); });
            if (m_quit) return;
            const std::function<void()> *work = m_work;
            lock.unlock();
            std::exception_ptr failure;
            try {
                (*work)();
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            m_failure = failure;
            m_work = nullptr;
            m_done = true;
            if (m_loop) QMetaObject::invokeMethod(m_loop, &QEventLoop::quit, Qt::QueuedConnection);
            m_finished.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake, m_finished;
    const std::function<void()> *m_work = nullptr;
    std::exception_ptr m_failure;
    bool m_done = true;
    bool m_quit = false;
    QEventLoop *m_loop = nullptr;
    std::thread m_thread;
};

WindowRunView::WindowRunView(Tmain_kvarta &window) : m_window(window) {}

WindowRunView::~WindowRunView() = default;

void WindowRunView::runStatementWork(const std::function<void()> &work)
{
    flushExecuted();
    Query *query = m_window.q_sql1;
    Connection *conn = query->connection();
    if (!conn || conn->kind() != DatabaseKind::Firebird) {
        work();
        return;
    }
    if (!m_worker) m_worker = std::make_unique<StatementWorker>();
    // While the work runs nothing on the window's thread may read the query: the grid is
    // detached, and the query's signals are held back (they would come from the worker's thread
    // and reach their receivers while it still works). Once it is done, the grid is attached
    // again and whoever listens is told that the query is open.
    QueryModel *model = m_window.ds_grid;
    const bool attached = model->query() == query;
    if (attached) model->setQuery(nullptr);
    const bool wasBlocked = query->blockSignals(true);
    const auto after = qScopeGuard([&] {
        query->blockSignals(wasBlocked);
        if (attached && model->query() != query) model->setQuery(query);
        if (query->active()) emit query->afterOpen();
    });
    // The statement owns the connection while it runs: anything else on the window's thread that
    // needs it (the Objects panel, completion, a grid reading on) waits for it handling events.
    m_worker->run(
        [&work, conn] {
            const ConnectionUse use(*conn);
            work();
        },
        conn);
}

} // namespace kvarta

namespace kvarta {

void WindowRunView::statementStarted()
{
    if (m_window.statusView) m_window.statusView->statementStarted();
}

void WindowRunView::statementStep(const QString &what)
{
    // The status is read by the window's thread; the step may come from the statement's.
    if (m_window.statusView) m_window.statusView->setBusyStep(what);
}

void WindowRunView::statementFinished(bool failed)
{
    if (m_window.statusView) m_window.statusView->statementFinished(failed);
}

} // namespace kvarta
