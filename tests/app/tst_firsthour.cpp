// What a new user meets first in the main window, on embedded Firebird files: which table Browse
// opens, the import reached from the Objects panel, the command area's text kept on disk, Prev. and
// Next, the failed statement's mark, the Connection menu of a window without a database.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include "app/application.h"
#include "app/mainwindow.h"
#include "app/objectspanel.h"
#include "app/sqleditor.h"
#include "app/windowstatus.h"
#include "catalogue/objectcatalogue.h"
#include "catalogue/tda.h"
#include "db/querymodel.h"
#include "maintenance/formhandlers.h"
#include "testsupport.h"
#include "ui/xlsprocfm.h"
#include "util/scriptedprompter.h"
#include "windowtest.h"
#include "workbench/browsetarget.h"
#include "workbench/commanddraft.h"
#include "workbench/demodb.h"

using namespace kvarta;

namespace {

QString fileText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

QStringList counters(const Tmain_kvarta &w)
{
    return {testsupport::windowControl<QLabel>(w, "l_actcommand")->text(), testsupport::windowControl<QLabel>(w, "l_allcommands")->text(),
            testsupport::windowControl<QLabel>(w, "l_success")->text(), testsupport::windowControl<QLabel>(w, "l_error")->text()};
}

} // namespace

class TstFirstHour : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_db;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<Tmain_kvarta> w;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        new Tda(this);   // the data module, as the program makes it after the window
        m_db = testsupport::newFirebirdFile(m_dir, QStringLiteral("first.fdb"));
        testsupport::runFirebird(m_db, {
            "CREATE TABLE ORDERS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))",
            "CREATE TABLE CITY (CODE VARCHAR(5) NOT NULL PRIMARY KEY, TITLE VARCHAR(30))",
            "CREATE TABLE BEOVEZ (MODUL VARCHAR(30), TABLANEV VARCHAR(30), TABLAMEZO VARCHAR(30), XLSOSZLOP VARCHAR(5),"
            " XLSROVATFEJ VARCHAR(50), TAROLHATO CHAR(1), TORZSTABLA VARCHAR(30), TORZSMEZO VARCHAR(30))",
            "CREATE PROCEDURE GEN (K INTEGER) RETURNS (N INTEGER) AS BEGIN N = 0;"
            " WHILE (N < K) DO BEGIN N = N + 1; SUSPEND; END END",
            "INSERT INTO ORDERS VALUES (1, 'first')",
            "INSERT INTO CITY VALUES ('BP', 'Budapest')",
            "INSERT INTO BEOVEZ (MODUL, TABLANEV, TABLAMEZO, XLSOSZLOP) VALUES ('RENDELESEK', 'ORDERS', 'ID', 'A')",
            "INSERT INTO BEOVEZ (MODUL, TABLANEV, TABLAMEZO, XLSOSZLOP) VALUES ('RENDELESEK', 'ORDERS', 'NAME', 'B')"});
    }

    void init()
    {
        m_prompter = std::make_unique<ScriptedPrompter>();
        w = testsupport::openTestWindow(*m_prompter, m_dir, m_db);
        QVERIFY(w->FDConnection1->connected());
    }

    void cleanup()
    {
        maintenanceHooks().showModal = nullptr;
        testsupport::closeTestWindow(w);
        m_prompter.reset();
    }

    // The command area's table at the cursor: the word under it, else the statement's table.
    void commandAreaTable_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("table");
        const QStringList two{"SELECT * FROM orders o JOIN city c ON c.code = o.name;", "", "UPDATE \"CITY\" SET TITLE = 'x'"};
        QTest::newRow("word under the cursor") << two << 0 << 29 << "CITY";
        QTest::newRow("right after the word") << two << 0 << 20 << "ORDERS";
        QTest::newRow("else the statement's first table") << two << 0 << 2 << "ORDERS";
        QTest::newRow("quoted name, another statement") << two << 2 << 25 << "CITY";
        QTest::newRow("blank line between statements") << two << 1 << 0 << "";
        QTest::newRow("no known table") << QStringList{"SELECT 1 FROM RDB$DATABASE"} << 0 << 3 << "";
        QTest::newRow("quoted lower case is another name") << QStringList{"SELECT * FROM \"city\""} << 0 << 3 << "";
        QTest::newRow("INSERT INTO") << QStringList{"insert into city values ('A', 'B')"} << 0 << 0 << "CITY";
        QTest::newRow("beyond the text") << QStringList{"SELECT * FROM CITY"} << 5 << 0 << "";
    }
    void commandAreaTable()
    {
        QFETCH(QStringList, lines);
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(QString, table);
        QCOMPARE(kvarta::commandAreaTable(lines, line, column, {"CITY", "ORDERS"}), table);
    }

    // Browse opens the table of the "Tables" list, else the Objects panel's, else the command
    // area's; with none of them it asks for one of the database's tables, never doing nothing
    // without a word.
    void browseTableChoice()
    {
        QStringList opened;
        maintenanceHooks().showModal = [&](QWidget *window) {
            opened << window->objectName();
            window->hide();
        };
        ObjectsPanel *panel = w->dock_objects;
        QTreeWidgetItem *orders = panel->objectItem(ObjectKind::Table, "ORDERS");
        QVERIFY(orders);
        panel->tree()->setCurrentItem(orders);
        w->setCommandLines({"SELECT * FROM CITY"});
        w->Browseallfields->trigger();
        QCOMPARE(opened, QStringList({"ORDERS_X_Torzsfm"}));

        // A column of a table stands for its table.
        panel->loadColumns(orders);
        QVERIFY(orders->childCount() == 2);
        panel->tree()->setCurrentItem(orders->child(1));
        QCOMPARE(panel->chosenTable(), QString("ORDERS"));

        // Nothing in the panel: the command area's statement.
        panel->tree()->setCurrentItem(nullptr);
        w->m_parancs->setCursorPosition(0, 2);
        w->Browseallfields->trigger();
        QCOMPARE(opened.last(), QString("CITY_X_Torzsfm"));

        // The "Tables" list wins over both.
        panel->tree()->setCurrentItem(orders);
        w->cb_tablak->setCurrentIndex(w->cb_tablak->findText("BEOVEZ"));
        w->Browseallfields->trigger();
        QCOMPARE(opened.last(), QString("BEOVEZ_X_Torzsfm"));

        // None of them: asked, with the database's tables; cancelling opens nothing.
        w->cb_tablak->setCurrentIndex(-1);
        panel->tree()->setCurrentItem(nullptr);
        w->setCommandLines({});
        m_prompter->pushItem("CITY");
        w->Browseallfields->trigger();
        QCOMPARE(m_prompter->itemRequests, QList<QStringList>({{"BEOVEZ", "CITY", "ORDERS"}}));
        QCOMPARE(opened.last(), QString("CITY_X_Torzsfm"));
        const int before = int(opened.size());
        w->Browseallfields->trigger();
        QCOMPARE(m_prompter->itemRequests.size(), 2);
        QCOMPARE(int(opened.size()), before);
    }

    // A table with import definitions has "Import spreadsheet…" in the Objects panel's menu; it
    // opens the import window for that table and module.
    void importFromObjectsPanel()
    {
        TXLSprocfm importWindow(nullptr, w.get());
        QStringList shown;
        maintenanceHooks().showModal = [&](QWidget *window) { shown << window->objectName(); };
        ObjectsPanel *panel = w->dock_objects;
        std::unique_ptr<QMenu> cityMenu(panel->contextMenu(panel->objectItem(ObjectKind::Table, "CITY")));
        QVERIFY(!cityMenu->findChild<QAction *>("a_import"));
        std::unique_ptr<QMenu> menu(panel->contextMenu(panel->objectItem(ObjectKind::Table, "ORDERS")));
        auto *import = menu->findChild<QAction *>("a_import");
        QVERIFY(import);
        QCOMPARE(import->text(), QString("Import spreadsheet…"));
        import->trigger();
        QCOMPARE(shown, QStringList({"XLSprocfm"}));
        QCOMPARE(importWindow.xlsbeoparams().beotabla, QString("ORDERS"));
        QCOMPARE(importWindow.xlsbeoparams().modul, QString("RENDELESEK"));
    }

    // The text is written a moment after typing stops (so a crash loses at most that moment),
    // at once on closing, and shown again by the next window; an old file is replaced only by a
    // complete new one.
    void commandAreaKept()
    {
        const QString path = m_dir.filePath("draft/command-area.sql");
        CommandDraft draft(path);
        QCOMPARE(draft.load(), QString());
        QVERIFY(draft.save(QStringLiteral("SELECT 'ő' FROM CITY;\n")));
        QCOMPARE(fileText(path), QStringLiteral("SELECT 'ő' FROM CITY;\n"));

        w->keepCommandDraft(path);
        QCOMPARE(w->m_parancs->text(), QStringLiteral("SELECT 'ő' FROM CITY;\n"));
        w->m_parancs->setText(QStringLiteral("SELECT * FROM ORDERS"));
        QCOMPARE(fileText(path), QStringLiteral("SELECT 'ő' FROM CITY;\n"));   // not yet: still typing
        QTRY_COMPARE_WITH_TIMEOUT(fileText(path), QStringLiteral("SELECT * FROM ORDERS"), 5000);
        w->m_parancs->setText(QStringLiteral("SELECT 2 FROM ORDERS"));
        w->close();
        QCOMPARE(fileText(path), QStringLiteral("SELECT 2 FROM ORDERS"));
        // No temporary file is left beside it.
        QCOMPARE(QDir(m_dir.filePath("draft")).entryList(QDir::Files), QStringList({"command-area.sql"}));

        // A window that already has text keeps it.
        w->m_parancs->setText(QStringLiteral("mine"));
        w->keepCommandDraft(path);
        QCOMPARE(w->m_parancs->text(), QStringLiteral("mine"));

        // A place that cannot be written: said in the status bar, the text stays in the area.
        QFile blocker(m_dir.filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        w->keepCommandDraft(m_dir.filePath("blocker/command-area.sql"));
        QVERIFY(!w->saveCommandDraft());
        QVERIFY2(w->statusBar()->currentMessage().startsWith("The command area's text could not be saved"),
                 qPrintable(w->statusBar()->currentMessage()));
        QCOMPARE(w->m_parancs->text(), QStringLiteral("mine"));
    }

    // "Prev." and "Next" walk the history: after A then B, "Actual:" is 2 (B, still in the
    // area); "Prev." shows A, once more does nothing; "Next" shows B, once more does nothing.
    void prevAndNext()
    {
        w->setCommandLines({"SELECT 1 FROM ORDERS"});
        w->sb_execute->click();
        w->setCommandLines({"SELECT 2 FROM ORDERS"});
        w->sb_execute->click();
        QCOMPARE(counters(*w), QStringList({"2", "2", "2", "0"}));
        struct Step {
            QToolButton *button;
            QString actual;
            QStringList area;
        };
        const QList<Step> steps = {{w->sb_nextsql, "2", {"SELECT 2 FROM ORDERS"}},
                                   {w->sb_prevsql, "1", {"SELECT 1 FROM ORDERS"}},
                                   {w->sb_prevsql, "1", {"SELECT 1 FROM ORDERS"}},
                                   {w->sb_nextsql, "2", {"SELECT 2 FROM ORDERS"}},
                                   {w->sb_nextsql, "2", {"SELECT 2 FROM ORDERS"}}};
        for (const Step &s : steps) {
            s.button->click();
            QCOMPARE(w->l_actcommand->text(), s.actual);
            QCOMPARE(w->commandLines(), s.area);
        }
    }

    // A failed statement's mark goes when that statement runs successfully, also when it alone
    // is run; running another statement alone leaves it.
    void failedMarkCleared()
    {
        w->setCommandLines({"SELECT ID FROM ORDERS;", "SELECT NOPE FROM ORDERS;"});
        w->sb_execute->click();
        QVERIFY(!w->m_parancs->isMarkedFailed(0));
        QVERIFY(w->m_parancs->isMarkedFailed(1));

        w->m_parancs->setCursorPosition(0, 3);
        w->runCurrentStatement(w->sb_execute);
        QVERIFY(w->m_parancs->isMarkedFailed(1));

        // Mended in place (the line's mark moves with its text), then run alone.
        w->m_parancs->setSelection(1, 7, 1, 11);
        w->m_parancs->replaceSelectedText("NAME");
        QCOMPARE(w->commandLines().value(1), QString("SELECT NAME FROM ORDERS;"));
        QVERIFY(w->m_parancs->isMarkedFailed(1));
        w->m_parancs->setCursorPosition(1, 3);
        w->runCurrentStatement(w->sb_execute);
        QCOMPARE(w->l_error->text(), QString("1"));
        QVERIFY(!w->m_parancs->isMarkedFailed(1));
    }

    // Without a database, "Connection" offers the demo and the files opened before, which open
    // from there.
    void connectionMenuWithoutDatabase()
    {
        w->Disconnect1->trigger();
        QVERIFY(!w->FDConnection1->connected());
        QVERIFY(w->Database1->isEnabled());
        QVERIFY(w->a_demodatabase->isEnabled());
        QVERIFY(w->recentDatabaseFiles().contains(QFileInfo(m_db).absoluteFilePath()));
        emit w->pm_recentdatabases->aboutToShow();
        QAction *recent = nullptr;
        for (QAction *a : w->pm_recentdatabases->actions())
            if (a->text() == QFileInfo(m_db).absoluteFilePath()) recent = a;
        QVERIFY(recent && recent->isEnabled());
        recent->trigger();
        QVERIFY(w->FDConnection1->connected());

        w->Disconnect1->trigger();
        w->a_demodatabase->trigger();
        QVERIFY2(w->FDConnection1->connected(), qPrintable(w->werrorstring.join(u'\n')));
        QVERIFY(w->cb_tablak->findText("VEZERLO") >= 0);
        QCOMPARE(w->recentDatabaseFiles().value(0), QFileInfo(demoDatabasePath()).absoluteFilePath());
    }

    // A result that takes a while to count says "Counting…" in the place of "Running…"; a big
    // result sorted in memory says "Sorting…" while its rows show as being read, and Esc leaves
    // them in the order they had.
    void countingAndSortingSaySo()
    {
        WindowStatus *status = w->statusView;
        QueryModel *grid = w->ds_grid;
        QStringList seen;
        bool loadingShown = false;
        bool pressEsc = false;
        QTimer watch;
        watch.setInterval(1);
        connect(&watch, &QTimer::timeout, this, [&] {
            if (grid->rowCount() > 0 && grid->data(grid->index(0, 0)).toString() == QueryModel::loadingText())
                loadingShown = true;
            if (!status->busyLabel()->isVisible()) return;
            const QString what = status->busyLabel()->text().section(u' ', 0, 0);
            if (seen.value(seen.size() - 1) != what) seen << what;
            if (pressEsc && what == QStringLiteral("Sorting…")) {
                pressEsc = false;
                QTest::keyClick(w.get(), Qt::Key_Escape);
            }
        });
        watch.start();
        // Read forward (a procedure with a parameter): counting reads every row.
        w->setCommandLines({"SELECT N FROM GEN(400000)"});
        w->sb_execute->click();
        QCOMPARE(grid->rowCount(), 400000);
        QVERIFY2(seen.contains("Counting…"), qPrintable(seen.join(" | ")));
        QVERIFY(!status->busyLabel()->isVisible());

        seen.clear();
        w->DBGrid1->sortByColumn(0, Qt::DescendingOrder);
        QCOMPARE(grid->data(grid->index(0, 0)).toString(), QString("400000"));
        QCOMPARE(seen, QStringList{"Sorting…"});
        QVERIFY(loadingShown);
        QVERIFY(!status->busyLabel()->isVisible());

        seen.clear();
        pressEsc = true;
        w->DBGrid1->sortByColumn(0, Qt::AscendingOrder);
        QCOMPARE(seen, QStringList{"Sorting…"});
        QVERIFY(!pressEsc);
        QCOMPARE(grid->data(grid->index(0, 0)).toString(), QString("400000"));
        QCOMPARE(grid->sortOrder().descending, true);
        QCOMPARE(w->DBGrid1->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        QVERIFY(!status->busyLabel()->isVisible());
        QVERIFY(m_prompter->messages.isEmpty());
    }

    // The status bar's busy text.
    void busyText()
    {
        QCOMPARE(kvarta::busyText("Sorting…", 3200, true), QString("Sorting… 3 s (Esc stops)"));
        QCOMPARE(kvarta::busyText("Saving the workbook…", 125000, false), QString("Saving the workbook… 2 min 05 s"));
        WindowStatus *status = w->statusView;
        status->startBusy("Sorting…", true);
        QVERIFY(status->busyLabel()->isVisible());
        QVERIFY(!status->runLabel()->isVisible());
        QCOMPARE(status->busyBar()->maximum(), 0);   // amount unknown: a moving bar
        status->setBusyProgress(250, 1000);
        QCOMPARE(status->busyBar()->value(), 250);
        // A named step in its place, with its own time, until it is over.
        status->setBusyStep("Counting…");
        QTRY_COMPARE(status->busyLabel()->text(), QString("Counting… 0 s (Esc stops)"));
        status->setBusyStep({});
        QTRY_COMPARE(status->busyLabel()->text(), QString("Sorting… 0 s (Esc stops)"));
        status->endBusy();
        QVERIFY(!status->busyLabel()->isVisible());
        QVERIFY(status->runLabel()->isVisible());
    }
};

QTEST_MAIN(TstFirstHour)
#include "tst_firsthour.moc"
