// Times the master-data window on a big table, off screen: opening it (first screen), the last
// row, a prefix search that lands in the middle, and saving an edited row (the window returns to
// it). Prints one line per step and the peak memory.
//   kvarta_browsebench DATABASE TABLE SEARCH-TEXT
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QTableView>
#include <cstdio>

#include "catalogue/tda.h"
#include "db/connection.h"
#include "db/dataaccess.h"
#include "db/query.h"
#include "maintenance/controltables.h"
#include "maintenance/formhandlers.h"
#include "maintenance/torzsfm.h"
#include "util/errors.h"
#include "util/prompt.h"
#include "util/scriptedprompter.h"

using namespace kvarta;

// Gives the peak resident memory in kB from the VmHWM line that Linux keeps for the process. The
// result is -1 when the file cannot be opened or has no such line; the division by 1024 in main
// then prints 0 MB.
static long peakKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    // The label with its colon is 6 characters, so "VmHWM:   20480 kB" is cut to "20480 kB" and
    // its first word gives 20480.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: kvarta_browsebench DATABASE TABLE SEARCH-TEXT\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);   // in step with the library's messages on standard error
    // Qt picks its platform plugin while QApplication is constructed, so this has to be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Tda da;
    ScriptedPrompter prompt;
    setPrompter(&prompt);
    Connection conn;
    try {
        FDKonnekt(conn, QString::fromLocal8Bit(argv[1]), QStringLiteral("IB"));
    } catch (const Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    SetAllConnection(conn);
    MaintenanceModule &mm = MaintenanceModule::attach(da);
    const QString search = QString::fromLocal8Bit(argv[3]);
    int failures = 0;
    QElapsedTimer t;
    // The time covers the action, reading the text it returns and the events then pending, so
    // queued repaints count too.
    auto step = [&](const char *name, const std::function<QString()> &what) {
        t.restart();
        const QString shown = what();
        QApplication::processEvents();
        std::printf("%-28s %8.3f s   %s\n", name, t.nsecsElapsed() / 1e9, qPrintable(shown));
        std::fflush(stdout);
    };
    auto nameText = [](TTorzsfm &w) {
        QLineEdit *e = w.sb_data->widget()->findChild<QLineEdit *>(QStringLiteral("E_NEV"));
        return e ? e->text().trimmed() : QStringLiteral("(no E_NEV)");
    };
    // A timer of its own, since step() restarts t; it starts just before Torzskezel(), so building
    // the window counts as opening.
    QElapsedTimer opening;
    // The steps drive the window from inside this hook and close it at the end. The lambda holds
    // references to locals of main, so the hooks are reset before those go out of scope.
    maintenanceHooks().showModal = [&](QWidget *widget) {
        auto *w = static_cast<TTorzsfm *>(widget);
        w->show();
        QApplication::processEvents();
        std::printf("%-28s %8.3f s   %s, %s\n", "open (first screen)", opening.nsecsElapsed() / 1e9,
                    qPrintable(w->l_tetel->text()), qPrintable(nameText(*w)));
        step("last row", [&] { w->b_lastClick(); return nameText(*w); });
        step("order by NEV", [&] {
            w->cb_sorrend->setCurrentIndex(1);
            w->cb_sorrendChange(1);
            return nameText(*w);
        });
        step("search (middle)", [&] {
            w->e_keres->setText(search);
            w->keres();
            return nameText(*w);
        });
        // Read after the search, so it holds the found row's name. With "ABC" the edit enters
        // "ABC*", and the check below counts a failure when the window shows anything else
        // afterwards.
        const QString before = nameText(*w);
        step("edit + save, back to row", [&] {
            w->b_editClick();
            QLineEdit *e = w->sb_data->widget()->findChild<QLineEdit *>(QStringLiteral("E_NEV"));
            e->setText(before + QStringLiteral("*"));
            w->b_postClick();
            return nameText(*w) + QStringLiteral(" (row ") + QString::number(w->grid->currentIndex().row() + 1) + u')';
        });
        if (nameText(*w) != before + QStringLiteral("*")) ++failures;
        w->close();
    };
    opening.start();
    Torzskezel(QString::fromLocal8Bit(argv[2]) + QStringLiteral(",X"), {}, {}, {}, {}, true, false, false, mm.wdrekord);
    std::printf("peak memory: %ld MB\n", peakKb() / 1024);
    for (const QString &m : prompt.messages) std::printf("message: %s\n", qPrintable(m));
    maintenanceHooks() = MaintenanceHooks();
    // The prompter is a local object, so the pointer to it is withdrawn before it is destroyed.
    setPrompter(nullptr);
    return failures ? 1 : 0;
}
