// Opens a SELECT in a result grid offscreen as the main window does (a query read by pages,
// counted by the server, shown by windows) and times what a user waits for: the first screen,
// the jump to the last row, a sort by a column and a drag of the scroll bar to the middle.
//   kvarta_gridbench <database.fdb> <select> <sort column>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTextStream>
#include <sys/resource.h>

#include "db/connection.h"
#include "db/query.h"
#include "db/querymodel.h"
#include "ui/resultgrid.h"
#include "util/errors.h"

using namespace kvarta;

namespace {

// Whether every cell on screen has its value; the event loop runs meanwhile.
bool screenLoaded(QTableView &view)
{
    QAbstractItemModel *m = view.model();
    const int top = view.rowAt(0);
    int bottom = view.rowAt(view.viewport()->height() - 1);
    if (bottom < 0) bottom = m->rowCount() - 1;
    if (top < 0) return m->rowCount() == 0;
    for (int r = top; r <= bottom; ++r)
        for (int c = 0; c < m->columnCount(); ++c)
            if (!m->data(m->index(r, c), QueryModel::LoadedRole).toBool()) return false;
    return true;
}

double waitForScreen(QTableView &view, QElapsedTimer &t)
{
    for (;;) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        view.viewport()->repaint();
        if (screenLoaded(view)) return t.nsecsElapsed() / 1e6;
        if (t.elapsed() > 120000) return -1;
    }
}

long peakKilobytes()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    if (argc < 4) {
        out << "usage: kvarta_gridbench <database.fdb> <select> <sort column>\n";
        return 2;
    }
    try {
        Connection conn;
        conn.setParams({QStringLiteral("DriverID=IB"), QStringLiteral("Database=") + QString::fromLocal8Bit(argv[1]),
                        QStringLiteral("User_Name=SYSDBA"), QStringLiteral("Password=") + defaultPassword()});
        conn.open();
        Query q(nullptr, QStringLiteral("q_sql1"));
        q.setConnection(&conn);
        q.setPaged(true);
        QueryModel model;
        model.setQuery(&q);
        QTableView view;
        view.setModel(&model);
        ResultGridCommands commands(&view, &model);
        view.resize(1280, 700);
        view.show();

        QElapsedTimer t;
        t.start();
        // What the script runner does with a SELECT: open, first row, the record count.
        q.setSqlText(QString::fromLocal8Bit(argv[2]));
        q.open();
        q.first();
        const qint64 rows = q.recordCount();
        const double firstScreen = waitForScreen(view, t);
        out << "rows: " << rows << (q.readByPages() ? " (read by windows)" : " (read forward)") << '\n';
        out << "first screen: " << firstScreen << " ms\n";

        t.restart();
        view.setCurrentIndex(model.index(model.rowCount() - 1, 0));   // ">|"
        view.scrollToBottom();
        const double last = waitForScreen(view, t);
        out << "jump to last row: " << last << " ms (row " << model.data(model.index(model.rowCount() - 1, 0)).toString()
            << ")\n";

        t.restart();
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);   // a drag to the middle
        out << "scroll bar to the middle: " << waitForScreen(view, t) << " ms\n";

        t.restart();
        view.scrollToTop();
        view.sortByColumn(QString::fromLocal8Bit(argv[3]).toInt(), Qt::DescendingOrder);   // a click on a title
        out << "sort by column " << argv[3] << " (first screen): " << waitForScreen(view, t) << " ms\n";

        t.restart();
        view.scrollToBottom();
        out << "sorted, jump to last row: " << waitForScreen(view, t) << " ms\n";

        out << "rows read by the query: " << q.fetchedCount() << ", windows cached: " << model.cachedWindows() << '\n';
        out << "peak memory: " << peakKilobytes() / 1024 << " MB\n";
    } catch (const Error &e) {
        out << "error: " << e.message() << '\n';
        return 1;
    }
    return 0;
}
