// A script run through the main window ("&Exec", offscreen) on an embedded Firebird database:
// STATEMENTS single-row INSERTs, then a SELECT of them. Prints the wall-clock time of the run, so
// the window's cost per statement (logs, counters, the worker thread the statements run on) can be
// set against `kvarta run` on the same script (bench/window_run.sh).
//   kvarta_windowrunbench DATABASE SCRIPT
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QToolButton>
#include <cstdio>

#include "app/mainwindow.h"
#include "db/dataaccess.h"
#include "util/textfile.h"

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: kvarta_windowrunbench DATABASE SCRIPT\n");
        return 2;
    }
    kvarta::DataModule dm;
    kvarta::Tmain_kvarta w;
    w.show();
    w.connectToDatabaseFile(QString::fromLocal8Bit(argv[1]));
    w.setCommandLines(kvarta::readTextFile(QString::fromLocal8Bit(argv[2])).lines);
    QElapsedTimer t;
    t.start();
    const auto label = [&w](const char *name) { return w.findChild<QLabel *>(QLatin1String(name))->text(); };
    w.sb_executeClick(w.findChild<QToolButton *>(QStringLiteral("sb_execute")));
    const double s = t.nsecsElapsed() / 1e9;
    std::printf("window run: %.3f s, %s statements done, %s failed, last SELECT %s rows\n", s,
                qPrintable(label("l_success")), qPrintable(label("l_error")), qPrintable(label("l_db")));
    return 0;
}
