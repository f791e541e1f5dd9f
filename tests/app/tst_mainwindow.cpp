// The main window without a database: its start-up state, the enabled states, the error
// report, the options menu, the font rule, the connection menu and the saved connections.
// Runs under the program's own application object, so exceptions escaping handlers take the
// same way as in the program.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <stdexcept>

#include "app/application.h"
#include "app/mainwindow.h"
#include "app/sqleditor.h"
#include "db/connection.h"
#include "db/query.h"
#include "db/querymodel.h"
#include "util/errors.h"
#include "util/fileversion.h"
#include "util/prompt.h"
#include "util/scriptedprompter.h"
#include "windowtest.h"

using namespace kvarta;

namespace {

// An object whose event handler raises whatever it is told to.
class Thrower : public QObject {
public:
    // May be empty, which makes the object harmless. The test for this in event() is needed
    // because calling an empty std::function throws an exception of its own.
    std::function<void()> raise;
    bool event(QEvent *e) override
    {
        // Only User events raise, so other events sent to the object pass through normally. The
        // exception leaves event() unhandled and travels up into the application object's event
        // delivery, which is the path under test.
        if (e->type() == QEvent::User && raise) raise();
        return QObject::event(e);
    }
};

// One call of the application's error handler, kept for later checks. The sender is a plain
// pointer that is compared by address and not owned.
struct Reported {
    QObject *sender = nullptr;
    QString cls;
    QString msg;
};

} // namespace

// Qt Test runs the private slots in the order they are declared and feeds each test from its _data
// slot, if it has one. init() and shownWindow() stand outside the slots section, so Qt Test does
// not call them: a test that uses the prompter must call init() itself first. Tests that only look
// at the designed controls construct Tmain_kvarta directly and never show it. The temporary folder
// is shared by the whole run, so a file left by one test is seen by the next.
class TstMainWindow : public QObject {
    Q_OBJECT
    ScriptedPrompter *m_prompter = nullptr;
    QTemporaryDir m_dir;
    QString m_oldCurrent;

    // A fresh prompter for every test, so that messages of one test do not leak into another.
    void init()
    {
        delete m_prompter;
        m_prompter = new ScriptedPrompter;
        setPrompter(m_prompter);
    }

    // A window that has been shown once (FormShow ran); BELEP.INI read from the test's folder.
    std::unique_ptr<Tmain_kvarta> shownWindow() { return testsupport::showTestWindow(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // BELEP.INI is relative to the current folder.
        m_oldCurrent = QDir::currentPath();
        // From here on a relative file name such as BELEP.INI lands in the temporary folder, so a
        // run neither reads nor changes a file in the folder it was started from.
        QVERIFY(QDir::setCurrent(m_dir.path()));
        setLoginKeyFilePath(m_dir.filePath("secret.key"));
    }
    void cleanupTestCase()
    {
        // The global prompter is cleared before the object is deleted, so that it does not point
        // to freed memory.
        setPrompter(nullptr);
        delete m_prompter;
        // Leaves the temporary folder before m_dir is destroyed and removes it, since some
        // platforms refuse to delete the current folder.
        QDir::setCurrent(m_oldCurrent);
    }

    // Sends three kinds of exception through the application object and counts the reports.
    // DatabaseError gives the first, SilentAbort adds none, and std::runtime_error gives the
    // second, so the list goes 1, 1, 2. A last event without an exception leaves it at 2.
    void applicationCatchesEscapingExceptions()
    {
        init();
        auto *app = KvartaApplication::instance();
        QVERIFY(app);
        QCOMPARE(QCoreApplication::organizationName(), QString("kvarta"));
        QCOMPARE(QCoreApplication::applicationName(), QString("kvarta"));

        QList<Reported> got;
        app->setErrorHandler([&got](QObject *s, const QString &c, const QString &m) { got << Reported{s, c, m}; });
        Thrower t;
        t.setObjectName("thrower");

        t.raise = [] { throw DatabaseError("no such table"); };
        QEvent e1(QEvent::User);
        QCoreApplication::sendEvent(&t, &e1);
        QCOMPARE(got.size(), 1);
        QCOMPARE(got.at(0).sender, &t);
        // The reported class is the name the error type carries, not its C++ name: DatabaseError
        // arrives as EDatabaseError. A standard exception has no such name and arrives under its
        // C++ type name, as the last case shows.
        QCOMPARE(got.at(0).cls, QString("EDatabaseError"));
        QCOMPARE(got.at(0).msg, QString("no such table"));

        t.raise = [] { throw SilentAbort(); };
        QEvent e2(QEvent::User);
        QCoreApplication::sendEvent(&t, &e2);
        QCOMPARE(got.size(), 1);   // never reported

        t.raise = [] { throw std::runtime_error("plain C++"); };
        // Covers the queued route as well as the direct one above. postEvent takes ownership of
        // the event, so it must be on the heap, while sendEvent works with events on the stack.
        // Nothing is delivered until processEvents runs.
        QCoreApplication::postEvent(&t, new QEvent(QEvent::User));
        QCoreApplication::processEvents();
        QCOMPARE(got.size(), 2);
        QCOMPARE(got.at(1).sender, &t);
        QCOMPARE(got.at(1).cls, QString("std::runtime_error"));
        QCOMPARE(got.at(1).msg, QString("plain C++"));

        // The application still works afterwards.
        t.raise = nullptr;
        QEvent e3(QEvent::User);
        QCoreApplication::sendEvent(&t, &e3);
        QCOMPARE(got.size(), 2);
        // The handler refers to the local list, so it has to be removed before the list goes out
        // of scope.
        app->setErrorHandler({});
    }

    // Checks the window as the user first sees it, after it has been shown once but before any
    // connection. Other tests rely on what is fixed here, such as the order of the pages and the
    // disabled panels.
    void initialState()
    {
        init();
        auto w = shownWindow();
        QCOMPARE(w->objectName(), QString("main_kvarta"));
        const QString version = FileVersion(QCoreApplication::applicationFilePath());
        // An empty version would weaken the title check below, since any title ending in a space
        // would then pass.
        QVERIFY(!version.isEmpty());
        QVERIFY(!w->windowTitle().contains("xxx"));
        QVERIFY2(w->windowTitle().endsWith(" " + version), qPrintable(w->windowTitle()));

        // Not connected: only "Connection" and "Options" work.
        QVERIFY(!w->p_command->isEnabled());
        QVERIFY(!w->p_info->isEnabled());
        QVERIFY(!w->p_grid->isEnabled());
        // isEnabled also takes the parents into account. The button sits inside p_command, so
        // disabling that panel is enough to disable it.
        QVERIFY(!w->sb_execute->isEnabled());
        QVERIFY(!w->Database_menu->menuAction()->isEnabled());
        QVERIFY(!w->Result_menu->menuAction()->isEnabled());
        QVERIFY(!w->browse_menu->menuAction()->isEnabled());
        QVERIFY(w->Database1->menuAction()->isEnabled());
        QVERIFY(w->Options1->menuAction()->isEnabled());

        for (QLabel *l : {w->l_actcommand, w->l_allcommands, w->l_success, w->l_error}) QCOMPARE(l->text(), QString("0"));
        QCOMPARE(w->wcommandcount, 0);
        // isHidden asks whether the widget itself was hidden. isVisible would also be false for a
        // control on a page that is not in front, so it could not tell the two cases apart.
        QVERIFY(w->p_fields->isHidden());
        QCOMPARE(w->p_fields->width(), 360);
        QCOMPARE(w->pc_command->currentIndex(), 0);
        // An index of -1 means that no table is chosen.
        QCOMPARE(w->cb_tablak->currentIndex(), -1);
        QVERIFY(w->ProgressBar1->isHidden());
        QVERIFY(w->p_saveall->isHidden());
        QVERIFY(w->cb_mssql->isHidden());   // no BELEP.INI yet
        QVERIFY(!w->FDConnection1->connected());
        QVERIFY(w->werrorstring.isEmpty());

        QCOMPARE(w->cbx_select->currentText(), QString("SELECT COUNT(*)"));
        QCOMPARE(w->cbx_select->count(), 6);
        QCOMPARE(w->cbx_alter->currentText(), QString("ALTER TABLE akt_table ADD CONSTRAINT"));
        QCOMPARE(w->e_username->text(), QString("SYSDBA"));
        QCOMPARE(w->e_password->text(), defaultPassword());
        QCOMPARE(w->e_password->echoMode(), QLineEdit::Password);

        // The positions matter as well as the titles, because pages are selected by number
        // elsewhere: 0 is Command, 5 is Options and 7 is Open Database.
        QStringList pages;
        for (int i = 0; i < w->pc_command->count(); ++i) pages << w->pc_command->tabText(i);
        QCOMPARE(pages, (QStringList{"Command", "Select", "Insert", "Update", "Delete", "Options", "Save database",
                                     "Open Database"}));
        QStringList results;
        for (int i = 0; i < w->pc_result->count(); ++i) results << w->pc_result->tabText(i);
        QCOMPARE(results, (QStringList{"Executed", "Error", "Memó", "DB Info", "Table Info", "DB Structure"}));
        // Ties the page to its content: the tab titled "DB Info" at index 3 must hold m_info, so
        // swapping two pages without their titles would be noticed.
        QCOMPARE(w->pc_result->widget(3)->findChild<QPlainTextEdit *>(), w->m_info);
        for (QPlainTextEdit *m : {w->m_archiv, w->m_error, w->m_memo, w->m_info, w->MemoTInfo, w->m_dbstru})
            QVERIFY(m->isReadOnly());
        QVERIFY(w->MemoTInfo->font().fixedPitch());

        QCOMPARE(w->DBGrid1->editTriggers(), QAbstractItemView::NoEditTriggers);
        // These checks follow the chain that brings rows to the screen: the grid shows ds_grid,
        // ds_grid reads q_sql1, and q_sql1 runs on FDConnection1. A break in any link would leave
        // the grid without the results of an executed command.
        QCOMPARE(w->DBGrid1->model(), w->ds_grid);
        QCOMPARE(w->ds_grid->query(), w->q_sql1);
        QCOMPARE(w->q_sql1->connection(), w->FDConnection1);
        QCOMPARE(w->FDConnection1->objectName(), QString("FDConnection1"));
        QCOMPARE(w->q_sql1->objectName(), QString("q_sql1"));
        // As a child of the window, the connection is destroyed together with it.
        QCOMPARE(w->FDConnection1->parent(), w.get());
    }

    // Options page: captions and designed states.
    void optionStates_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("checked");
        QTest::newRow("cb_clearsql") << "cb_clearsql" << "Clear SQL text before edit a new command" << true;
        QTest::newRow("cb_qualified") << "cb_qualified" << "Use qualified names (Table.Field)" << false;
        QTest::newRow("cb_history") << "cb_history" << "History (Executed and error)" << true;
        QTest::newRow("cb_step") << "cb_step" << "Step by step" << false;
        QTest::newRow("cb_errormessage") << "cb_errormessage" << "Stop after error and show a message" << true;
        QTest::newRow("cb_aborterror") << "cb_aborterror" << "Abort after error" << false;
        QTest::newRow("cb_saveerror") << "cb_saveerror" << "Automatically save error to file " << false;
        QTest::newRow("cb_savehistory") << "cb_savehistory" << "Automatically save command history" << false;
        QTest::newRow("cb_justthesql") << "cb_justthesql" << "Report just the wrong SQL line(s)" << false;
        QTest::newRow("cb_unaffected") << "cb_unaffected" << "Report unaffected commands as error" << true;
        QTest::newRow("cb_noopentmp") << "cb_noopentmp" << "No table like  \"TMP%\"" << true;
        QTest::newRow("cb_system") << "cb_system" << "System tables too" << false;
        QTest::newRow("cb_perstar") << "cb_perstar" << "Enable /* */" << false;
        QTest::newRow("cb_clear") << "cb_clear" << "Clear command before" << true;
        QTest::newRow("cb_notmp") << "cb_notmp" << "ignore TMP* tables" << true;
    }
    void optionStates()
    {
        QFETCH(QString, name);
        // The window is constructed but not shown, so the start-up code that runs on showing
        // cannot alter the designed states.
        Tmain_kvarta w;
        auto *c = w.findChild<QCheckBox *>(name);
        QVERIFY(c);
        QTEST(c->text(), "caption");
        QTEST(c->isChecked(), "checked");
        // This check needs the window that was never shown. After start-up p_command is disabled
        // while there is no connection, and the boxes on its pages would then all read as
        // disabled. Here only cb_savehistory is off by itself.
        QCOMPARE(c->isEnabled(), name != "cb_savehistory");
        QCOMPARE(c->palette().color(QPalette::Window), c->palette().color(QPalette::ToolTipBase));
    }

    // The controls other code finds by name, with their captions and hints.
    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        // Each row holds the object name, the caption and the hint. The name also serves as the
        // test's tag, so a failure shows which control is wrong. An "&" in a caption marks the
        // shortcut letter and is part of the text that is compared; an empty hint means that the
        // control must have no tooltip.
        const QList<QStringList> rows = {
            {"sb_clear", "&Clear", "Clear command area"},        {"sb_build", "&Build", ""},
            {"sb_execute", "&Exec", "Open / Execute SQL"},       {"sb_opensql", "&Open", "Open SQL file"},
            {"sb_savesql", "&Save", "Save SQL file"},            {"sb_prevsql", "&Prev.", "Previous SQL from history"},
            {"sb_nextsql", "&Next", "Next SQL from history"},    {"sb_font", "&Font", ""},
            {"Label3", "Tables", ""},                            {"Label4", "SELECT", ""},
            {"LWhere", "WHERE", ""},                             {"LOrderBy", "ORDER BY", ""},
            {"LInsert", "INSERT", ""},                           {"LUpdate", "UPDATE", ""},
            {"LDelete", "DELETE", ""},                           {"l_select", " SELECT ", ""},
            {"l_groupby", "GROUP BY", ""},                       {"l_orderby", "ORDER BY", ""},
            {"l_dbserver", "server", ""},                        {"b_opendgb", "Connect", ""},
            {"b_saveconnect", "Save connection parameters", ""}, {"b_all", "All", "Select all fields"},
            {"b_none", "None", "Unselect all fields"},           {"b_go", "Go", ""},
            {"b_okfelt", "OK", "Feltétel elfogadása"},           {"b_nofelt", "X", "Feltétel törlése"},
            {"b_cancelfelt", "Cancel", "Feltétel törlése"},      {"sb_clearhistory", "Clear", "Clear history"},
            {"sb_savehistory", "Save", "Save history"},          {"sb_lista", "Preview", "List (Preview) table"},
            {"sb_savetable", "Save", "Save as a table"},         {"sb_saveexcel", "to XLS", "Save by Excel"},
            {"l_keres", "Locate:", ""},                          {"l_sqlname", "Insert Into:", ""},
            {"b_saveall", "Go", ""},                             {"b_savebrowse", "Script file name", ""},
        };
        for (const QStringList &r : rows) QTest::newRow(qPrintable(r.at(0))) << r.at(0) << r.at(1) << r.at(2);
    }
    void controls()
    {
        QFETCH(QString, name);
        Tmain_kvarta w;
        QWidget *c = w.findChild<QWidget *>(name);
        QVERIFY2(c, qPrintable(name));
        QString text;
        // QAbstractButton covers both tool buttons and push buttons. For a control that is neither
        // a button nor a label the text stays empty and the caption check fails.
        if (auto *b = qobject_cast<QAbstractButton *>(c)) text = b->text();
        else if (auto *l = qobject_cast<QLabel *>(c)) text = l->text();
        QTEST(text, "caption");
        QTEST(c->toolTip(), "hint");
    }

    void menu()
    {
        Tmain_kvarta w;
        // Turns a menu into "name=text" strings in display order, so that one comparison covers
        // names, captions and sequence. An entry with neither name nor text comes out as "=", and
        // one with only a caption as "=Recent databases".
        auto items = [&w](const char *menu) {
            QStringList out;
            for (QAction *a : w.findChild<QMenu *>(menu)->actions()) out << a->objectName() + "=" + a->text();
            return out;
        };
        QCOMPARE(w.almenu->objectName(), QString("almenu"));
        QStringList titles;
        for (QAction *a : w.almenu->actions()) titles << a->menu()->objectName() + "=" + a->text();
        QCOMPARE(titles, (QStringList{"Database1=Connection", "Options1=Options", "Database_menu=Database",
                                      "Result_menu=Result", "browse_menu=Browse"}));
        // The designed items, then (apart) the recent databases and the demo.
        QCOMPARE(items("Database1"),
                 (QStringList{"InterbaseDataBasefile1=Interbase DataBase file",
                              "RemoteInterbaseDataBasefile1=Remote Interbase DataBase file",
                              "MSSQLdatabase=MS SQL database ", "MySQLdatabase=MySQL database", "Disconnect1=Disconnect",
                              "=", "=Recent databases", "a_demodatabase=Open the demo database"}));
        QCOMPARE(items("Options1"), (QStringList{"ShowTMPtables1=Show TMP tables", "Showsystemtables1=Show system tables"}));
        QCOMPARE(items("Database_menu"),
                 (QStringList{"Savestructure=Save structure", "CheckStructure=Check Structure",
                              "Updatestructure=Update structure", "Savealltables=Save tables", "Compare=Compare databases"}));
        QCOMPARE(items("Result_menu"),
                 (QStringList{"List=List (Preview)", "SaveasTable=Save as Table or SQL Text ", "SaveforExcel=Save by Excel",
                              "SavetoCommandarea=Save to Command area"}));
        QCOMPARE(items("browse_menu"),
                 (QStringList{"Browseallfields=Browse all fields", "BrowsebyVEZERLO=Browse by \"VEZERLO\""}));
        // Both marks start off, which agrees with the designed check boxes: cb_noopentmp is on, so
        // TMP tables are not shown, and cb_system is off.
        QVERIFY(w.ShowTMPtables1->isCheckable() && !w.ShowTMPtables1->isChecked());
        QVERIFY(w.Showsystemtables1->isCheckable() && !w.Showsystemtables1->isChecked());
    }

    // Switches the window to its connected and disconnected states without a database. Going on
    // first and then off matters, because the window starts disabled and the off checks would
    // otherwise prove nothing.
    void toggleEnable()
    {
        init();
        auto w = shownWindow();
        w->ToggleEnable(true);
        for (QWidget *p : {static_cast<QWidget *>(w->p_command), static_cast<QWidget *>(w->p_info),
                           static_cast<QWidget *>(w->p_grid)})
            QVERIFY(p->isEnabled());
        QVERIFY(w->DBGrid1->isEnabled());
        for (QMenu *m : {w->Database_menu, w->Result_menu, w->browse_menu}) QVERIFY(m->menuAction()->isEnabled());
        w->ToggleEnable(false);
        QVERIFY(!w->p_command->isEnabled() && !w->p_info->isEnabled() && !w->p_grid->isEnabled());
        // The editor is not switched here on its own account: it lies inside p_command and follows
        // it.
        QVERIFY(!w->m_parancs->isEnabled());
        for (QMenu *m : {w->Database_menu, w->Result_menu, w->browse_menu}) QVERIFY(!m->menuAction()->isEnabled());
        // These two menus must survive the switch, since the user needs the connection menu to get
        // out of the disconnected state.
        QVERIFY(w->Database1->menuAction()->isEnabled());
        QVERIFY(w->Options1->menuAction()->isEnabled());
    }

    void errorReport_data()
    {
        QTest::addColumn<QString>("senderName");
        QTest::addColumn<QString>("firstLine");
        const QString tail = " raised a(n) EDatabaseError exception. Original message:";
        QTest::newRow("Exec button") << "sb_execute"
                                     << "The QToolButton named sb_execute on (p_buttons/p_command/main_kvarta)" + tail;
        // The path in brackets runs from the nearest parent out to the window. The container that
        // QTabWidget puts between itself and its pages does not appear: ts_command is followed
        // directly by pc_command.
        QTest::newRow("command area")
            << "m_parancs" << "The SqlEditor named m_parancs on (ts_command/pc_command/p_command/main_kvarta)" + tail;
        QTest::newRow("panel") << "p_command" << "The QFrame named p_command on (main_kvarta)" + tail;
        QTest::newRow("window") << "main_kvarta" << "The Tmain_kvarta named main_kvarta on ()" + tail;
        // Only widgets get a path. The query and the menu action below are found inside the
        // window, yet their brackets stay empty, just as for an object without a parent.
        QTest::newRow("query") << "q_sql1" << "The Query named q_sql1 on ()" + tail;
        QTest::newRow("menu item") << "Disconnect1" << "The QAction named Disconnect1 on ()" + tail;
        QTest::newRow("object without parent") << "lonely" << "The QTimer named lonely on ()" + tail;
        QTest::newRow("no sender") << "" << "The application" + tail;
    }
    void errorReport()
    {
        QFETCH(QString, senderName);
        QFETCH(QString, firstLine);
        init();
        auto w = shownWindow();
        QTimer lonely;
        lonely.setObjectName("lonely");
        // findChild looks only at descendants, so the window itself and the timer, which has no
        // parent, have to be picked by hand. An empty name stands for an error without a sender.
        QObject *sender = senderName.isEmpty() ? nullptr
                          : senderName == "lonely" ? static_cast<QObject *>(&lonely)
                          : senderName == "main_kvarta" ? static_cast<QObject *>(w.get())
                                                        : w->findChild<QObject *>(senderName);
        QVERIFY(senderName.isEmpty() || sender);
        w->Hiba_Kezelo(sender, "EDatabaseError", "lock conflict on no wait transaction");
        // The report has two entries, the description and the original message, but the user is
        // shown only the second.
        QCOMPARE(w->werrorstring, (QStringList{firstLine, "lock conflict on no wait transaction"}));
        QCOMPARE(m_prompter->messages, QStringList{"lock conflict on no wait transaction"});

        // Unchecked "Stop after error and show a message": recorded, not shown.
        w->cb_errormessage->setChecked(false);
        w->Hiba_Kezelo(sender, "EConvertError", "'x' is not a valid integer value");
        // Still two entries after the second error: each report replaces the one before it instead
        // of being added. The count of shown messages also stays at 1, because the box was
        // unchecked before the call.
        QCOMPARE(w->werrorstring.size(), 2);
        QVERIFY(w->werrorstring.at(0).endsWith(" raised a(n) EConvertError exception. Original message:"));
        QCOMPARE(w->werrorstring.at(1), QString("'x' is not a valid integer value"));
        QCOMPARE(m_prompter->messages.size(), 1);
    }

    // The two items work in opposite senses. Marking "Show TMP tables" clears cb_noopentmp, which
    // hides them, while marking "Show system tables" sets cb_system. Each call flips the item's
    // mark and then writes the matching value to the check box.
    void optionsMenu()
    {
        Tmain_kvarta w;
        w.ShowTMPtables1Click();
        QVERIFY(w.ShowTMPtables1->isChecked());
        QVERIFY(!w.cb_noopentmp->isChecked());
        w.ShowTMPtables1Click();
        QVERIFY(!w.ShowTMPtables1->isChecked());
        QVERIFY(w.cb_noopentmp->isChecked());

        w.Showsystemtables1Click();
        QVERIFY(w.Showsystemtables1->isChecked());
        QVERIFY(w.cb_system->isChecked());
        w.Showsystemtables1Click();
        QVERIFY(!w.Showsystemtables1->isChecked());
        QVERIFY(!w.cb_system->isChecked());

        // The item's new state decides, whatever the check box showed; changing the check box
        // directly leaves the mark alone.
        w.cb_noopentmp->setChecked(false);
        w.cb_system->setChecked(true);
        QVERIFY(!w.ShowTMPtables1->isChecked());
        QVERIFY(!w.Showsystemtables1->isChecked());
        // The mark goes from off to on, so the box must be off, which it already is. A handler
        // that simply flipped the box would turn it on here. The next call takes the mark off and
        // the box comes on.
        w.ShowTMPtables1Click();
        QVERIFY(!w.cb_noopentmp->isChecked());
        w.ShowTMPtables1Click();
        QVERIFY(w.cb_noopentmp->isChecked());
        w.Showsystemtables1Click();
        QVERIFY(w.cb_system->isChecked());
        w.Showsystemtables1Click();
        QVERIFY(!w.cb_system->isChecked());
    }

    void fontRule_data()
    {
        QTest::addColumn<int>("page");
        // The page is the index in pc_command, and the second column lists the editors whose font
        // must change there. Every other editor must keep its font, including those on the same
        // page that are not listed, such as m_select_having on page 1.
        QTest::addColumn<QStringList>("changed");
        QTest::newRow("Command") << 0 << QStringList{"m_parancs"};
        QTest::newRow("Select") << 1
                                << QStringList{"m_select_select", "m_select_from", "m_select_where", "m_select_groupby",
                                               "m_select_orderby"};
        QTest::newRow("Insert") << 2 << QStringList{"m_insert_fields", "m_insert_values", "e_insertinto"};
        QTest::newRow("Update") << 3 << QStringList{};
        QTest::newRow("Options") << 5 << QStringList{};
        QTest::newRow("Open Database") << 7 << QStringList{};
    }
    void fontRule()
    {
        QFETCH(int, page);
        QFETCH(QStringList, changed);
        init();
        Tmain_kvarta w;
        const QStringList editors = {"m_parancs",       "m_select_select", "m_select_from",   "m_select_where",
                                     "m_select_groupby", "m_select_having", "m_select_orderby", "m_insert_fields",
                                     "m_insert_values", "e_insertinto",    "e_update",         "m_update_set",
                                     "m_delete_where"};
        // The fonts are recorded before the first request, so that both the cancelled and the
        // accepted choice are compared with the same starting point.
        QMap<QString, QFont> before;
        for (const QString &n : editors) before[n] = w.findChild<QWidget *>(n)->font();
        QFont chosen("DejaVu Serif");
        chosen.setPointSize(23);
        w.pc_command->setCurrentIndex(page);

        m_prompter->pushFont(std::nullopt);   // cancelled: nothing changes
        w.sb_fontClick();
        for (const QString &n : editors) QCOMPARE(w.findChild<QWidget *>(n)->font(), before.value(n));

        m_prompter->pushFont(chosen);
        w.sb_fontClick();
        // The font is asked for on both clicks, even on pages such as Options where no editor
        // changes.
        QCOMPARE(m_prompter->fontRequests, 2);
        for (const QString &n : editors) {
            const QFont now = w.findChild<QWidget *>(n)->font();
            // A changed editor is recognised by its size of 23 points; for the others the whole
            // font must equal the recorded one.
            if (changed.contains(n))
                QCOMPARE(now.pointSize(), 23);
            else
                QVERIFY2(now == before.value(n), qPrintable(n));
        }
    }

    // The window stays unconnected throughout: a connection item only prepares the "Open Database"
    // page and notes the driver. The steps build on each other, since each one checks what it
    // changed from the state left by the one before.
    void connectionMenuItems()
    {
        init();
        auto w = shownWindow();
        w->RemoteInterbaseDataBasefile1Click();
        // The Interbase driver needs no separate server field, so its label and editor are hidden.
        // The MS SQL item below has to bring both back.
        QVERIFY(w->l_dbserver->isHidden() && w->e_dbserver->isHidden());
        QCOMPARE(w->pc_command->currentIndex(), 7);
        // The panel is disabled while there is no connection, but the user must be able to fill in
        // the connection page. The item therefore enables p_command alone; the grid and the info
        // panel stay off.
        QVERIFY(w->p_command->isEnabled());
        QVERIFY(!w->p_grid->isEnabled() && !w->p_info->isEnabled());
        QCOMPARE(w->wdatabasedriver, QString("IB"));

        w->MSSQLdatabaseClick();
        QVERIFY(!w->l_dbserver->isHidden() && !w->e_dbserver->isHidden());
        QCOMPARE(w->wdatabasedriver, QString("MSSQL"));
        // Moves away from page 7 first, so that the later check proves that the MySQL item brings
        // the page up itself.
        w->pc_command->setCurrentIndex(0);
        w->MySQLdatabase->trigger();
        QCOMPARE(w->wdatabasedriver, QString("MySQL"));
        QCOMPARE(w->pc_command->currentIndex(), 7);

        // "Interbase DataBase file" cancelled: no attempt, the driver stays.
        w->InterbaseDataBasefile1->trigger();
        // No file name was queued, so the dialog counts as cancelled. The request is recorded all
        // the same, which lets its title and filter be checked.
        QCOMPARE(m_prompter->openRequests.size(), 1);
        const FileDialogRequest r = m_prompter->openRequests.at(0);
        QCOMPARE(r.title, QString("Adja meg a megnyitandó Interbase database nevét!"));
        QCOMPARE(r.defaultSuffix, QString("GDB"));
        QVERIFY(r.filter.startsWith("Interbase database (*.GDB"));
        QVERIFY(r.filter.contains("*.fdb"));
        QCOMPARE(w->wdatabasedriver, QString("MySQL"));
        QVERIFY(!w->FDConnection1->connected());
        QVERIFY(w->werrorstring.isEmpty());
    }

    // Opening the connection menu refreshes the check marks in the table list. With cb_notmp on, a
    // name beginning with TMP is left out. The comparison is case-sensitive and looks at the start
    // of the whole text, so TMP_X is skipped while tmp_y and dbo.TMP_Z are checked. With the box
    // off, all four are checked.
    void connectionMenuChecksSaveList()
    {
        Tmain_kvarta w;
        for (const char *name : {"ORDERS", "TMP_X", "tmp_y", "dbo.TMP_Z"}) {
            auto *item = new QListWidgetItem(name, w.cb_selecttable);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // The items start unchecked, so every mark found later was set by the handler.
            item->setCheckState(Qt::Unchecked);
        }
        auto checked = [&w] {
            QStringList out;
            for (int i = 0; i < w.cb_selecttable->count(); ++i)
                if (w.cb_selecttable->item(i)->checkState() == Qt::Checked) out << w.cb_selecttable->item(i)->text();
            return out;
        };
        // Raises the menu's signal without popping it up, which also proves that the signal is
        // connected to the handler. The second round calls the handler directly.
        QMetaObject::invokeMethod(w.Database1, "aboutToShow");   // opening the menu
        QCOMPARE(checked(), (QStringList{"ORDERS", "tmp_y", "dbo.TMP_Z"}));
        w.cb_notmp->setChecked(false);
        w.Database1Click();
        QCOMPARE(checked(), (QStringList{"ORDERS", "TMP_X", "tmp_y", "dbo.TMP_Z"}));
    }

    // Saves connections in one window and reads them back in a second one. The first half covers
    // what is stored and what is refused, the second how a stored entry gets back into the edit
    // fields.
    void savedConnectionsInWindow()
    {
        init();
        // The folder is shared by all the tests, and a file left there would make cb_mssql visible
        // and fill its list from the start.
        QFile::remove("BELEP.INI");
        {
            // This window lives only inside the inner block. It is gone before the next one opens,
            // so what the second window shows must have come from the file.
            auto w = shownWindow();
            QVERIFY(w->cb_mssql->isHidden());
            QVERIFY(w->waMSSQL.isEmpty());
            w->MSSQLdatabaseClick();   // page 7 usable while not connected

            w->e_dbase->setText("   ");
            // Three spaces count as blank, so the check looks at the trimmed text. Without it the
            // click would have created the file.
            w->b_saveconnect->click();   // a blank database text saves nothing
            QVERIFY(!QFile::exists("BELEP.INI"));

            w->e_dbserver->setText("sql.example");
            w->e_dbase->setText("FIRM");
            w->e_username->setText("sa");
            w->e_password->setText("first");
            w->b_saveconnect->click();
            w->e_password->setText("second");
            // Only the password differs from the previous save, so the entry is updated instead of
            // added. With the third save below, three clicks leave two entries: FIRM and
            // /data/other.fdb.
            w->b_saveconnect->click();
            w->e_dbase->setText("/data/other.fdb");
            w->e_dbserver->setText("");
            w->e_password->setText("");
            w->b_saveconnect->click();
            QCOMPARE(w->waMSSQL.size(), 2);
            QCOMPARE(w->cb_mssql->count(), 2);
            QVERIFY(w->cb_mssql->isHidden());   // shown from the next start on
            QVERIFY(w->werrorstring.isEmpty());

            // A ";" is refused with a message; the file stays as it was.
            QFile f("BELEP.INI");
            QVERIFY(f.open(QIODevice::ReadOnly));
            // Keeps the content for the comparison after the refused save. It also shows that the
            // password is not written to the file as plain text, although it must be readable
            // again later.
            const QByteArray bytes = f.readAll();
            f.close();
            QVERIFY(!bytes.contains("second"));
            w->e_dbase->setText("A;B");
            w->b_saveconnect->click();
            QCOMPARE(m_prompter->messages.size(), 1);
            QVERIFY(m_prompter->messages.at(0).contains("(;)"));
            QVERIFY(f.open(QIODevice::ReadOnly));
            // Comparing every byte catches a partial or repeated write, which a count of entries
            // could miss. The list in memory must not have grown either.
            QCOMPARE(f.readAll(), bytes);
            f.close();
            QCOMPARE(w->waMSSQL.size(), 2);
        }
        auto w = shownWindow();
        QVERIFY(!w->cb_mssql->isHidden());
        QCOMPARE(w->cb_mssql->count(), 2);
        QCOMPARE(w->cb_mssql->currentIndex(), 0);
        QCOMPARE(w->cb_mssql->itemText(0), QString("FIRM"));
        // The first entry is selected at start-up, but the fields stay as they were until
        // cb_mssqlClick runs. Filling them is the job of the click and not of the selection.
        QCOMPARE(w->e_dbase->text(), QString());   // selecting the first item fills nothing
        w->cb_mssqlClick();
        QCOMPARE(w->e_dbserver->text(), QString("sql.example"));
        QCOMPARE(w->e_dbase->text(), QString("FIRM"));
        QCOMPARE(w->e_username->text(), QString("sa"));
        // The later of the two saved passwords comes back, so the update reached the file and not
        // just the list in memory.
        QCOMPARE(w->e_password->text(), QString("second"));
        w->cb_mssql->setCurrentIndex(1);
        w->cb_mssqlClick();
        QCOMPARE(w->e_dbase->text(), QString("/data/other.fdb"));
        // This entry was saved with an empty password. Choosing it must clear the field, otherwise
        // "second" from the entry before would stay and be used for the wrong database.
        QCOMPARE(w->e_password->text(), QString());
        QCOMPARE(w->wdatabasedriver, QString());   // choosing an entry does not pick a driver
    }

    // An error inside a handler reaches the error handler with the control as sender; the
    // window stays usable.
    void handlerErrorIsReported()
    {
        init();
        auto w = shownWindow();
        // A folder is created under the name that the settings file will get. It cannot be opened
        // as a file for writing, so the save fails in a predictable way without touching any
        // access rights.
        QDir(m_dir.path()).mkpath("ADIR");
        // Set after the window was shown, so that start-up is not affected and the first failure
        // comes from the save button.
        w->wbelepfile = m_dir.filePath("ADIR");
        w->MSSQLdatabaseClick();
        w->e_dbase->setText("FIRM");
        w->b_saveconnect->click();
        // Two entries mean one complete report: the description with the button's path, then the
        // message, which names the file that failed.
        QCOMPARE(w->werrorstring.size(), 2);
        QCOMPARE(w->werrorstring.at(0),
                 QString("The QPushButton named b_saveconnect on (ts_opendb/pc_command/p_command/main_kvarta) "
                         "raised a(n) EInOutError exception. Original message:"));
        QVERIFY(w->werrorstring.at(1).contains("ADIR"));
        // "Stop after error and show a message" is on by design, so the same text is also shown,
        // and exactly once.
        QCOMPARE(m_prompter->messages, QStringList{w->werrorstring.at(1)});
        QVERIFY(w->p_command->isEnabled());
    }
};

int main(int argc, char **argv)
{
    // The application object is created by hand because QTEST_MAIN would make a plain
    // QApplication, and the exception test needs KvartaApplication. It has to exist before any
    // widget and outlive the test object, which the order of these declarations ensures.
    KvartaApplication app(argc, argv);
    TstMainWindow tc;
    // The result is the number of failed tests, so the process ends with 0 only when none failed.
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_mainwindow.moc"
