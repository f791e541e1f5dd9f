// The main window around its panels, on real embedded Firebird files and the MariaDB test
// server: the status bar, the "Objects" tree and its commands, the remembered layout, a narrow
// window, and a database file that another program holds.
#include <QAction>
#include <QLayout>
#include <QWindow>
#include <QScreen>
#include <QMenuBar>
#include <QStatusBar>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include "app/application.h"
#include "app/mainwindow.h"
#include "app/objectspanel.h"
#include "app/sqleditor.h"
#include "app/widecombobox.h"
#include "app/windowstatus.h"
#include "catalogue/tda.h"
#include "db/fbclient.h"
#include "maintenance/formhandlers.h"
#include "testsupport.h"
#include "util/scriptedprompter.h"
#include "windowtest.h"

using namespace kvarta;

namespace {

// Records what the status bar said each time the runner stopped for "Step by step".
class StepPrompter : public ScriptedPrompter {
public:
    std::function<void()> onMessage;
    void showMessage(const QString &text) override
    {
        if (onMessage) onMessage();
        ScriptedPrompter::showMessage(text);
    }
};

QStringList childTexts(const QTreeWidgetItem *item, int column = 0)
{
    QStringList out;
    for (int i = 0; item && i < item->childCount(); ++i) out << item->child(i)->text(column);
    return out;
}

QStringList actionNames(const QMenu *menu)
{
    QStringList out;
    for (const QAction *a : menu->actions())
        if (!a->isSeparator()) out << a->text();
    return out;
}

QAction *actionNamed(const QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

} // namespace

class TstWindowPanels : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_db;
    StepPrompter m_prompter;
    std::unique_ptr<Tmain_kvarta> w;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        new Tda(this);
        m_db = testsupport::newFirebirdFile(m_dir);
        testsupport::runFirebird(m_db, {
            "CREATE DOMAIN D_KOD AS VARCHAR(10) NOT NULL",
            "CREATE TABLE CUSTOMERS (ID INTEGER NOT NULL PRIMARY KEY, KOD D_KOD, NEV VARCHAR(40))",
            "CREATE TABLE \"kis tabla\" (A INTEGER)",
            "CREATE VIEW V_CUSTOMERS (ID) AS SELECT ID FROM CUSTOMERS",
            "CREATE GENERATOR G_CUSTOMERS",
            "CREATE PROCEDURE P_ONE RETURNS (N INTEGER) AS BEGIN N = 1; SUSPEND; END",
            "CREATE TRIGGER T_CUSTOMERS_BI FOR CUSTOMERS BEFORE INSERT AS BEGIN END",
            "INSERT INTO CUSTOMERS VALUES (1, 'A', 'Egy')",
            "INSERT INTO CUSTOMERS VALUES (2, 'B', 'Ketto')",
            "INSERT INTO CUSTOMERS VALUES (3, 'C', 'Harom')",
        });
    }

    void init()
    {
        m_prompter.messages.clear();
        m_prompter.onMessage = nullptr;
        w = testsupport::openTestWindow(m_prompter, m_dir, m_db);
        QVERIFY(w->FDConnection1->connected());
    }

    void cleanup() { testsupport::closeTestWindow(w); }

    // Connection, rows of the grid, time of the last statement and whether a run is going.
    void statusBar()
    {
        WindowStatus &bar = *w->statusView;
        QCOMPARE(bar.connectionLabel()->text(), "Firebird - local file " + m_db);
        QCOMPARE(bar.runLabel()->text(), QStringLiteral("Ready"));
        QVERIFY(bar.rowsLabel()->text().isEmpty());

        QString runningDuringRun, timeBefore = bar.timeLabel()->text();
        m_prompter.onMessage = [&] { runningDuringRun = bar.runLabel()->text(); };
        w->cb_step->setChecked(true);
        w->setCommandLines({"SELECT * FROM CUSTOMERS;"});
        w->sb_executeClick(w->sb_execute);
        w->cb_step->setChecked(false);
        QCOMPARE(runningDuringRun, QStringLiteral("Running..."));
        QCOMPARE(bar.runLabel()->text(), QStringLiteral("Ready"));
        QCOMPARE(bar.rowsLabel()->text(), QStringLiteral("3 rows"));
        QVERIFY2(bar.timeLabel()->text().contains(QRegularExpression("^Last statement: \\d+\\.\\d{3} s$")),
                 qPrintable(bar.timeLabel()->text()));
        QVERIFY(bar.timeLabel()->text() != timeBefore);

        w->setCommandLines({"SELECT * FROM NINCS_ILYEN;"});
        w->sb_executeClick(w->sb_execute);
        QVERIFY2(bar.timeLabel()->text().endsWith(" s (failed)"), qPrintable(bar.timeLabel()->text()));
        QCOMPARE(bar.runLabel()->text(), QStringLiteral("Ready"));
        QVERIFY(bar.rowsLabel()->text().isEmpty());   // the failed SELECT closed the grid

        w->Disconnect1->trigger();
        QCOMPARE(bar.connectionLabel()->text(), QStringLiteral("Not connected"));
        QCOMPARE(w->dock_objects->tree()->topLevelItemCount(), 0);
    }

    void statusTexts_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("more");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << 1 << false << true << "1 row";
        QTest::newRow("none") << 0 << false << true << "0 rows";
        QTest::newRow("more to read") << 1 << true << true << "1+ rows";
        QTest::newRow("closed") << 5 << false << false << "";
    }
    void statusTexts()
    {
        QFETCH(int, rows);
        QFETCH(bool, more);
        QFETCH(bool, open);
        QFETCH(QString, text);
        QCOMPARE(gridRowsText(rows, more, open), text);
        QCOMPARE(durationText(42), QStringLiteral("0.042 s"));
        QCOMPARE(durationText(125300), QStringLiteral("2 min 05.3 s"));
    }

    // The tree: every kind of object, columns read only when a table is opened.
    void objectsTree()
    {
        ObjectsPanel &panel = *w->dock_objects;
        QStringList groups;
        for (int i = 0; i < panel.tree()->topLevelItemCount(); ++i) groups << panel.tree()->topLevelItem(i)->text(0);
        QCOMPARE(groups, (QStringList{"Tables", "Views", "Procedures", "Triggers", "Generators", "Domains"}));
        QCOMPARE(childTexts(panel.groupItem(ObjectKind::Table)), (QStringList{"CUSTOMERS", "kis tabla"}));
        QCOMPARE(childTexts(panel.groupItem(ObjectKind::View)), QStringList{"V_CUSTOMERS"});
        QCOMPARE(childTexts(panel.groupItem(ObjectKind::Procedure)), QStringList{"P_ONE"});
        QCOMPARE(childTexts(panel.groupItem(ObjectKind::Trigger)), QStringList{"T_CUSTOMERS_BI"});
        QCOMPARE(childTexts(panel.groupItem(ObjectKind::Sequence)), QStringList{"G_CUSTOMERS"});
        QCOMPARE(childTexts(panel.groupItem(ObjectKind::Domain)), QStringList{"D_KOD"});

        QTreeWidgetItem *customers = panel.objectItem(ObjectKind::Table, "CUSTOMERS");
        QVERIFY(customers);
        QCOMPARE(customers->childCount(), 0);   // not read yet
        customers->setExpanded(true);
        QCOMPARE(childTexts(customers), (QStringList{"ID", "KOD", "NEV"}));
        QCOMPARE(childTexts(customers, 1), (QStringList{"INTEGER NOT NULL", "D_KOD (VARCHAR(10)) NOT NULL", "VARCHAR(40)"}));
        customers->setExpanded(false);
        customers->setExpanded(true);
        QCOMPARE(customers->childCount(), 3);   // read once

        // A table made by a script shows when the script ends - in the tree, both table lists
        // and completion alike, the chosen table and the check marks kept; a global temporary
        // table in a group of its own, in no table list; one made behind the window's back after
        // "Refresh".
        auto items = [](QComboBox *c) {
            QStringList t;
            for (int i = 0; i < c->count(); ++i) t << c->itemText(i);
            return t;
        };
        auto checkList = [this] {
            QStringList t;
            for (int i = 0; i < w->cb_selecttable->count(); ++i)
                t << w->cb_selecttable->item(i)->text() + (w->cb_selecttable->item(i)->checkState() == Qt::Checked ? "+" : "");
            return t;
        };
        w->cb_tablak->setCurrentIndex(w->cb_tablak->findText("CUSTOMERS"));
        w->cb_selecttable->item(0)->setCheckState(Qt::Checked);
        w->setCommandLines({"CREATE TABLE UJ2 (X INTEGER);", "CREATE GLOBAL TEMPORARY TABLE UJ_G (Y INTEGER);"});
        w->sb_executeClick(w->sb_execute);
        QCOMPARE(childTexts(panel.groupItem(ObjectKind::Table)), (QStringList{"CUSTOMERS", "kis tabla", "UJ2"}));
        QCOMPARE(childTexts(panel.groupItem(ObjectKind::TemporaryTable)), QStringList{"UJ_G"});
        QCOMPARE(items(w->cb_tablak), (QStringList{"CUSTOMERS", "kis tabla", "UJ2", "V_CUSTOMERS"}));
        QCOMPARE(w->cb_tablak->currentText(), QStringLiteral("CUSTOMERS"));
        QCOMPARE(checkList(), (QStringList{"CUSTOMERS+", "kis tabla", "UJ2", "V_CUSTOMERS"}));
        QCOMPARE(*w->m_parancs->catalogue().columnsOf("UJ2"), QStringList{"X"});
        QCOMPARE(*w->m_parancs->catalogue().columnsOf("UJ_G"), QStringList{"Y"});
        w->setCommandLines({"DROP TABLE UJ2;", "DROP TABLE UJ_G;"});
        w->sb_executeClick(w->sb_execute);
        QCOMPARE(childTexts(panel.groupItem(ObjectKind::Table)), (QStringList{"CUSTOMERS", "kis tabla"}));
        QVERIFY(!panel.groupItem(ObjectKind::TemporaryTable));
        QCOMPARE(items(w->cb_tablak), (QStringList{"CUSTOMERS", "kis tabla", "V_CUSTOMERS"}));
        QCOMPARE(checkList(), (QStringList{"CUSTOMERS+", "kis tabla", "V_CUSTOMERS"}));
        QVERIFY(!w->m_parancs->catalogue().columnsOf("UJ2"));
        w->FDConnection1->execute("CREATE TABLE UJ (X INTEGER)");
        QMenu *menu = panel.contextMenu(panel.groupItem(ObjectKind::Table));
        actionNamed(menu, "Refresh")->trigger();
        delete menu;
        QCOMPARE(childTexts(panel.groupItem(ObjectKind::Table)), (QStringList{"CUSTOMERS", "kis tabla", "UJ"}));
        w->FDConnection1->execute("DROP TABLE UJ");
    }

    // Double-click puts the name at the cursor of the command area (quoted when it must be).
    void doubleClickInsertsName()
    {
        ObjectsPanel &panel = *w->dock_objects;
        w->pc_command->setCurrentIndex(1);
        w->setCommandLines({"SELECT * FROM "});
        w->m_parancs->setCursorPosition(0, 14);   // the end of the line
        emit panel.tree()->itemDoubleClicked(panel.objectItem(ObjectKind::Table, "kis tabla"), 0);
        QCOMPARE(w->commandLines(), QStringList{"SELECT * FROM \"kis tabla\""});
        QCOMPARE(w->pc_command->currentIndex(), 0);
        emit panel.tree()->itemDoubleClicked(panel.groupItem(ObjectKind::Table), 0);   // a group: nothing
        QCOMPARE(w->commandLines(), QStringList{"SELECT * FROM \"kis tabla\""});
    }

    // The context menu reaches the window's own commands for the object.
    void contextMenuCommands()
    {
        ObjectsPanel &panel = *w->dock_objects;
        QTreeWidgetItem *customers = panel.objectItem(ObjectKind::Table, "CUSTOMERS");
        std::unique_ptr<QMenu> menu(panel.contextMenu(customers));
        QCOMPARE(actionNames(menu.get()),
                 (QStringList{"Insert name into command area", "Browse all fields", "Save tables", "Save structure",
                              "Save full structure…", "Refresh"}));
        std::unique_ptr<QMenu> procMenu(panel.contextMenu(panel.objectItem(ObjectKind::Procedure, "P_ONE")));
        QVERIFY(!actionNamed(procMenu.get(), "Browse all fields"));

        QStringList opened;
        maintenanceHooks().showModal = [&](QWidget *window) {
            opened << window->objectName();
            window->hide();
        };
        actionNamed(menu.get(), "Browse all fields")->trigger();
        maintenanceHooks().showModal = nullptr;
        QCOMPARE(opened, QStringList{"CUSTOMERS_X_Torzsfm"});

        // "Save tables": the page with this table alone marked.
        for (int i = 0; i < w->cb_selecttable->count(); ++i) w->cb_selecttable->item(i)->setCheckState(Qt::Checked);
        actionNamed(menu.get(), "Save tables")->trigger();
        QCOMPARE(w->pc_command->currentIndex(), 6);
        QVERIFY(w->p_saveall->isVisible());
        QStringList checked;
        for (int i = 0; i < w->cb_selecttable->count(); ++i)
            if (w->cb_selecttable->item(i)->checkState() == Qt::Checked) checked << w->cb_selecttable->item(i)->text();
        QCOMPARE(checked, QStringList{"CUSTOMERS"});

        // "Save structure": the script on "DB Structure", offered for saving.
        const QString file = m_dir.filePath("structure.sql");
        m_prompter.pushSaveFile(file);
        actionNamed(menu.get(), "Save structure")->trigger();
        QVERIFY(w->m_dbstru->toPlainText().contains("CREATE TABLE CUSTOMERS"));
        QVERIFY(QFile::exists(file));
        QVERIFY2(w->werrorstring.isEmpty(), qPrintable(w->werrorstring.join('\n')));

        // "Save full structure…": the script that re-creates the schema, on the same page and saved.
        const QString fullFile = m_dir.filePath("full.sql");
        m_prompter.pushSaveFile(fullFile);
        actionNamed(menu.get(), "Save full structure…")->trigger();
        QVERIFY(w->m_dbstru->toPlainText().startsWith("/* Full structure of database "));
        QVERIFY(w->m_dbstru->toPlainText().contains("CREATE TABLE CUSTOMERS"));
        QVERIFY(QFile::exists(fullFile));
        QVERIFY2(w->werrorstring.isEmpty(), qPrintable(w->werrorstring.join('\n')));
    }

    void mysqlObjects()
    {
        KVARTA_REQUIRE_SERVER(testsupport::mysqlVars());
        const QString t = QStringLiteral("kv_win_%1").arg(QCoreApplication::applicationPid());
        w->FDConnection1->close();
        w->FDConnection1->setParams(testsupport::mysqlParams());
        w->wdatabasedriver = QStringLiteral("MySQL");
        w->FDConnection1->open();
        w->FDConnection1->execute("DROP TABLE IF EXISTS " + t);
        w->FDConnection1->execute("CREATE TABLE " + t + " (id INT NOT NULL, nev VARCHAR(20))");
        auto drop = qScopeGuard([&] { w->FDConnection1->execute("DROP TABLE IF EXISTS " + t); });
        w->refreshObjects();

        QVERIFY2(w->statusView->connectionLabel()->text().startsWith("MySQL - "), qPrintable(w->statusView->connectionLabel()->text()));
        ObjectsPanel &panel = *w->dock_objects;
        QVERIFY(!panel.groupItem(ObjectKind::Domain));
        QCOMPARE(panel.groupItem(ObjectKind::Sequence)->text(0), QStringLiteral("Sequences"));
        QTreeWidgetItem *item = panel.objectItem(ObjectKind::Table, t);
        QVERIFY(item);
        panel.loadColumns(item);
        QCOMPARE(childTexts(item), (QStringList{"id", "nev"}));
        QCOMPARE(item->child(1)->text(1), QStringLiteral("varchar(20)"));
        std::unique_ptr<QMenu> menu(panel.contextMenu(item));
        QVERIFY(!actionNamed(menu.get(), "Save structure"));   // a Firebird tool
        QVERIFY(actionNamed(menu.get(), "Browse all fields"));
    }

    // Size, splitter and dock come back in the next window; the options do not.
    void layoutRemembered()
    {
        const QString recent = m_dir.filePath("last.sql");
        QFile f(recent);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("SELECT 1 FROM RDB$DATABASE;\r\n");
        f.close();
        m_prompter.pushOpenFile(recent);
        w->sb_opensql->click();
        QCOMPARE(w->recentCommandFiles().value(0), recent);

        // Within the offscreen screen (800 x 600), which a restored window is kept inside.
        // (setGeometry: the offscreen platform's resize() of a shown window keeps its width)
        w->setGeometry(QRect(10, 20, 790, 560));
        w->splitter->setSizes({200, 120, 150});
        const QList<int> sizes = w->splitter->sizes();
        auto *toggle = w->findChild<QToolButton *>("sb_objects");   // the status bar's switch
        QVERIFY(toggle);
        toggle->click();
        QVERIFY(w->dock_objects->isHidden());
        w->cb_step->setChecked(true);
        w->close();
        testsupport::closeTestWindow(w);

        w = testsupport::openTestWindow(m_prompter, m_dir, m_db);
        QCOMPARE(w->size(), QSize(790, 560));
        QCOMPARE(w->splitter->sizes(), sizes);
        QVERIFY(w->dock_objects->isHidden());
        QVERIFY(!w->cb_step->isChecked());
        QCOMPARE(w->recentCommandFiles().value(0), recent);

        // A recent file opens from the "&Open" button's menu.
        w->setCommandLines({});
        emit w->sb_opensql->menu()->aboutToShow();
        QAction *first = w->sb_opensql->menu()->actions().value(0);
        QVERIFY(first);
        QCOMPARE(first->text(), QStringLiteral("last.sql"));
        first->trigger();
        QCOMPARE(w->commandLines(), QStringList{"SELECT 1 FROM RDB$DATABASE;"});

        QSettings().remove("window");
        w->dock_objects->show();
    }

    // At 800 pixels the controls of the button row are all whole and none covers another; the
    // drop-downs open as wide as their items.
    void narrowWindow()
    {
        w->setGeometry(QRect(0, 0, 800, 600));
        // The command page, and a builder page with its field panel beside it.
        for (int page : {0, 1}) {
            w->pc_command->setCurrentIndex(page);
            QCOMPARE(w->p_fields->isVisible(), page == 1);
            QVERIFY2(w->minimumSizeHint().width() <= 800, qPrintable(QString::number(w->minimumSizeHint().width())));
            // The resize and the layouts it sets off settle over several passes of the event
            // loop (more of them on a loaded machine): the row is judged once they have.
            const auto rowFault = [&]() -> QString {
                for (QWidget *box : {w->p_buttons, w->p_command}) {
                    QList<QWidget *> row;
                    for (QWidget *c : box->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                        if (c->isVisible()) row << c;
                    if (row.size() < 2) return box->objectName() + ": fewer than two controls";
                    for (int i = 0; i < row.size(); ++i) {
                        const QRect a = row.at(i)->geometry();
                        if (!box->rect().contains(a)) return row.at(i)->objectName() + " outside its row";
                        // The least width the layout grants (an explicit minimum before the hint).
                        const int least = row.at(i)->minimumWidth() > 0 ? row.at(i)->minimumWidth()
                                                                         : row.at(i)->minimumSizeHint().width();
                        if (a.width() < least) return row.at(i)->objectName() + " narrower than its least width";
                        for (int j = i + 1; j < row.size(); ++j)
                            if (a.intersects(row.at(j)->geometry()))
                                return row.at(i)->objectName() + " / " + row.at(j)->objectName();
                    }
                }
                return {};
            };
            QTRY_VERIFY2_WITH_TIMEOUT(rowFault().isEmpty(), qPrintable(rowFault()), 5000);
        }
        // The page on show has the room it needs (the widest page is shown without the field
        // panel), also in height on a low window.
        w->setGeometry(QRect(0, 0, 800, 480));
        for (int page = 0; page < w->pc_command->count(); ++page) {
            w->pc_command->setCurrentIndex(page);
            QTest::qWait(20);
            QWidget *shown = w->pc_command->currentWidget();
            QVERIFY2(shown->width() >= shown->minimumSizeHint().width(), qPrintable(shown->objectName()));
            if (page <= 4)   // the command and builder pages; the others are cut on a very low window
                QVERIFY2(shown->height() >= shown->minimumSizeHint().height(), qPrintable(shown->objectName()));
        }
        w->pc_command->setCurrentIndex(0);

        auto *tables = qobject_cast<WideComboBox *>(w->cb_tablak);
        QVERIFY(tables);
        const int customers = tables->fontMetrics().horizontalAdvance("CUSTOMERS");
        QVERIFY(tables->sizeHint().width() > customers);
        auto *alter = qobject_cast<WideComboBox *>(w->cbx_alter);
        QVERIFY(alter);
        int widest = 0;
        for (int i = 0; i < alter->count(); ++i) widest = qMax(widest, alter->fontMetrics().horizontalAdvance(alter->itemText(i)));
        QVERIFY(alter->popupWidth() > widest);
        QVERIFY(w->m_select_where->minimumHeight() > 2 * w->m_select_where->fontMetrics().lineSpacing());
    }

    // A file that another program holds open: a message that says so and what to do.
    void lockedFile()
    {
        const QString held = testsupport::newFirebirdFile(m_dir, "held.fdb");
        QProcess holder;
        holder.setProgram(QCoreApplication::applicationFilePath());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KVARTA_TEST_HOLD_DATABASE", held);
        holder.setProcessEnvironment(env);
        holder.start();
        QVERIFY(holder.waitForReadyRead(20000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("holding"));

        w->cb_errormessage->setChecked(true);
        m_prompter.pushOpenFile(held);
        w->InterbaseDataBasefile1->trigger();
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(20000));

        QVERIFY(!w->FDConnection1->connected());
        QCOMPARE(m_prompter.messages, QStringList{lockedDatabaseMessage(held)});
        QVERIFY(m_prompter.messages.at(0).contains("in use by another program"));
        QCOMPARE(w->statusView->connectionLabel()->text(), QStringLiteral("Not connected"));

        // Once the other program let go, the same file opens.
        m_prompter.pushOpenFile(held);
        w->InterbaseDataBasefile1->trigger();
        QVERIFY(w->FDConnection1->connected());
    }
};

// Started with KVARTA_TEST_HOLD_DATABASE, the program is the "other program": it opens that
// file, says so, and holds it until its input ends.
int main(int argc, char **argv)
{
    const QString hold = qEnvironmentVariable("KVARTA_TEST_HOLD_DATABASE");
    if (!hold.isEmpty()) {
        QCoreApplication app(argc, argv);
        Connection c;
        c.setParams(testsupport::firebirdParams(hold));
        c.open();
        QFile out;
        out.open(stdout, QIODevice::WriteOnly);
        out.write("holding\n");
        out.flush();
        QFile in;
        in.open(stdin, QIODevice::ReadOnly);
        in.readAll();
        return 0;
    }
    KvartaApplication app(argc, argv);
    TstWindowPanels tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_windowpanels.moc"
