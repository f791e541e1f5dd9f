// "&Exec" and the command-area tools of the main window on a real embedded Firebird database:
// logs, counters, grid, progress bar, re-entry, history stepping, Clear by page, command files
// in their encodings, and the result turned into INSERT statements.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <unistd.h>

#include "app/application.h"
#include "app/mainwindow.h"
#include "app/sqleditor.h"
#include "db/dataaccess.h"
#include "db/query.h"
#include "db/querymodel.h"
#include "testsupport.h"
#include "windowtest.h"
#include "util/errors.h"
#include "util/prompt.h"
#include "util/scriptedprompter.h"
#include "util/textfile.h"

using namespace kvarta;

namespace {

// Drives the main window's command area through its buttons, menu actions and handlers, and
// compares logs, counters, grid, editors and written files with exact expectations. initTestCase
// makes the database once; init then resets the changeable tables and opens a new window, so a
// test starts with no history and counters at zero. Most tests put a script in the editor with
// run, which also clicks the execute button, and then read the window's controls or ask the
// database through count. The last test connects the window to a private server instead and kills
// that server during a run.
QStringList lines(const QPlainTextEdit *m)
{
    const QString t = m->toPlainText();
    return t.isEmpty() ? QStringList() : t.split(u'\n');
}

// Time stamps of the logs replaced by "T".
QStringList unstamped(QStringList ls)
{
    // Matches four, two and two digits joined by dots, a blank, and three pairs joined by colons.
    // A stamp in any other form stays in the line and makes the comparison fail.
    static const QRegularExpression re(QStringLiteral("\\d{4}\\.\\d{2}\\.\\d{2} \\d{2}:\\d{2}:\\d{2}"));
    for (QString &l : ls) l.replace(re, QStringLiteral("T"));
    return ls;
}

// The label texts in a fixed order: position in the history, statements run, successes, errors.
// {"1", "2", "1", "1"} means position 1, two statements run, one good and one failed.
QStringList counters(const Tmain_kvarta &w)
{
    return {testsupport::windowControl<QLabel>(w, "l_actcommand")->text(), testsupport::windowControl<QLabel>(w, "l_allcommands")->text(),
            testsupport::windowControl<QLabel>(w, "l_success")->text(), testsupport::windowControl<QLabel>(w, "l_error")->text()};
}

// Gives the raw bytes without decoding, so that byte-order marks and line ends can be compared. A
// file that cannot be opened gives an empty array, just as an empty file does.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Looks in the current folder, which initTestCase has set to the temporary one. An empty list
// means that no temporary command file was left behind.
QStringList tmpSqlFiles()
{
    return QDir::current().entryList({QStringLiteral("TMP_SQL_*")}, QDir::Files);
}

} // namespace

class TstCommandArea : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_db;
    // The current folder belongs to the whole process, so the old one is kept here and restored at
    // the end, before the temporary folder is removed.
    QString m_oldCurrent;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<Tmain_kvarta> w;

    int count(const QString &sql) { return testsupport::firstValueOnWindow(*w, sql); }

    // Replaces the whole command area and clicks the button as a user would. An abort does not
    // come out of this call; tests that expect the exception call sb_executeClick themselves.
    void run(const QStringList &script)
    {
        w->setCommandLines(script);
        w->sb_execute->click();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_oldCurrent = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir.path()));   // TMP_SQL_ files go to the current folder
        new DataModule(this);
        m_db = testsupport::newFirebirdFile(m_dir);
        // The three rows of ORDERS hold a letter outside ASCII, a quote that has to be doubled in
        // a literal, and a NULL. The encoding test and the INSERT export depend on them.
        testsupport::runFirebird(m_db, {
            "CREATE TABLE ORDERS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30))",
            "CREATE TABLE ORDERS_COPY (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30))",
            "CREATE TABLE TMP_X (ID INTEGER)",
            "INSERT INTO ORDERS VALUES (1, 'béka')",
            "INSERT INTO ORDERS VALUES (2, 'it''s')",
            "INSERT INTO ORDERS VALUES (3, NULL)",
        });
    }

    void init()
    {
        // TMP_X gets exactly the rows 1 and 2 again, whatever the last test did to it, and the
        // copy table is emptied because its primary key would refuse the same rows twice.
        testsupport::runFirebird(m_db, {"DELETE FROM TMP_X", "INSERT INTO TMP_X VALUES (1)", "INSERT INTO TMP_X VALUES (2)",
                                        "DELETE FROM ORDERS_COPY"});
        // A new prompter starts with empty lists of messages and requests, so tests can compare
        // these lists as a whole.
        m_prompter = std::make_unique<ScriptedPrompter>();
        w = testsupport::openTestWindow(*m_prompter, m_dir, m_db);
        QVERIFY(w->FDConnection1->connected());
    }

    void cleanup()
    {
        // The window was opened with a reference to the prompter, so it has to be closed before
        // the prompter is destroyed.
        testsupport::closeTestWindow(w);
        m_prompter.reset();
    }

    void cleanupTestCase() { QDir::setCurrent(m_oldCurrent); }

    // The worked example through the button: two statements, logs, counters, "Waiting" steps.
    void execExample()
    {
        w->cb_step->setChecked(true);
        // Four lines but two statements. The comment line does not appear in the log of #2, which
        // begins with DELETE and keeps its two lines.
        run({"SELECT ID FROM ORDERS;", "/* orders first */", "DELETE FROM TMP_X", "WHERE ID = 1;"});
        // The comparison is exact down to the blanks: the line for selected rows has two before
        // the time stamp, the one for affected rows has one.
        QCOMPARE(unstamped(lines(w->m_archiv)),
                 QStringList({"/* #1. command, start: T */", "SELECT ID FROM ORDERS", "/* 3 rows selected, end:  T */",
                              "/* #2. command, start: T */", "DELETE FROM TMP_X", "WHERE ID = 1",
                              "/* 1 rows affected, end: T */"}));
        QVERIFY(w->m_error->toPlainText().isEmpty());
        QCOMPARE(counters(*w), QStringList({"2", "2", "2", "0"}));
        // The row count of the last statement: one row deleted here, 3 after the SELECT further
        // down, 0 after the failure in abortAfterError.
        QCOMPARE(w->l_db->text(), QString("1"));
        QCOMPARE(w->pc_result->currentIndex(), 0);
        // One message for each statement, not for each line of the script.
        QCOMPARE(m_prompter->messages, QStringList({"Waiting", "Waiting"}));
        QVERIFY(w->ProgressBar1->isHidden());
        // The maximum matches the four lines of the script, not its two statements.
        QCOMPARE(w->ProgressBar1->maximum(), 4);
        QVERIFY(!w->q_sql1->active());   // the last statement was not a SELECT
        QCOMPARE(w->ds_grid->rowCount(), 0);
        QVERIFY(!w->m_parancs->isReadOnly());
        QVERIFY(w->sb_execute->isEnabled());
        // Row 1 was deleted and row 2 is left.
        QCOMPARE(count("SELECT COUNT(*) FROM TMP_X"), 1);

        // A final SELECT stays open in the grid; the numbering goes on.
        w->cb_step->setChecked(false);
        run({"select id, name from orders order by id"});
        // The first run wrote seven log lines, which mid(7) skips. This script had no closing
        // semicolon and is logged with one, while the statements above, which had one, are logged
        // without it.
        QCOMPARE(unstamped(lines(w->m_archiv)).mid(7),
                 QStringList({"/* #3. command, start: T */", "select id, name from orders order by id;",
                              "/* 3 rows selected, end:  T */"}));
        QCOMPARE(counters(*w), QStringList({"3", "3", "3", "0"}));
        QCOMPARE(w->l_db->text(), QString("3"));
        QVERIFY(w->q_sql1->active());
        QCOMPARE(w->DBGrid1->model()->rowCount(), 3);
        QCOMPARE(w->DBGrid1->model()->data(w->DBGrid1->model()->index(0, 1)).toString(), QString("béka"));
        QCOMPARE(w->DBGrid1->currentIndex().row(), 0);
        // The history keeps the statement as it was typed, without the semicolon that the log
        // shows.
        QCOMPARE(w->wacommands.last(), QStringList({"select id, name from orders order by id"}));
    }

    // "Abort after error" ends the run and the caller; another caller's sender names the failure.
    void abortAfterError()
    {
        w->cb_aborterror->setChecked(true);
        // The second statement fails. The first has to stay stored and the third must not be sent,
        // which the two counts at the end of this block check.
        run({"INSERT INTO TMP_X VALUES (10);", "SELECT * FROM NO_SUCH;", "INSERT INTO TMP_X VALUES (11);"});
        // After a full run the bar is hidden; after an abort it stays in view at the place where
        // the run stopped, here 2.
        QVERIFY(w->ProgressBar1->isVisible());
        QCOMPARE(w->ProgressBar1->value(), 2);
        QCOMPARE(w->pc_result->currentIndex(), 1);
        QVERIFY(!w->m_parancs->isReadOnly());
        QVERIFY(w->sb_execute->isEnabled());
        // The position stays at 1 although two statements were run, because the second of them
        // failed and ended the run.
        QCOMPARE(counters(*w), QStringList({"1", "2", "1", "1"}));
        QCOMPARE(w->l_db->text(), QString("0"));
        // The names in parentheses lead from the button's parent outwards to the window. For a
        // menu action, as in the second half of this test, the parentheses are empty.
        QCOMPARE(w->werrorstring.value(0),
                 QString("The QToolButton named sb_execute on (p_buttons/p_command/main_kvarta) raised a(n) "
                         "EDatabaseError exception. Original message:"));
        // The error page holds the number and text of the failed statement, followed by the same
        // report lines that werrorstring keeps.
        QCOMPARE(lines(w->m_error), QStringList({"/* #2. command */", "SELECT * FROM NO_SUCH"}) + w->werrorstring);
        QCOMPARE(count("SELECT COUNT(*) FROM TMP_X WHERE ID = 10"), 1);
        QCOMPARE(count("SELECT COUNT(*) FROM TMP_X WHERE ID = 11"), 0);
        QVERIFY(m_prompter->messages.isEmpty());

        // Called by another operation: the abort reaches it, the report names its sender.
        w->setCommandLines({"UPDATE NO_SUCH SET A = 1;", "INSERT INTO TMP_X VALUES (12);"});
        // Called directly, the handler throws, so that an operation which uses it for its own
        // statements stops as well instead of going on after a failed one.
        QVERIFY_THROWS_EXCEPTION(SilentAbort, w->sb_executeClick(w->Savealltables));
        QVERIFY(w->werrorstring.value(0).startsWith("The QAction named Savealltables on () raised a(n) EDatabaseError"));
        QVERIFY(!w->m_parancs->isReadOnly());
        QVERIFY(w->sb_execute->isEnabled());
        QCOMPARE(count("SELECT COUNT(*) FROM TMP_X WHERE ID = 12"), 0);
        // The totals go on from the first run: three statements, still one success, and now two
        // errors.
        QCOMPARE(counters(*w), QStringList({"1", "3", "1", "2"}));
    }

    // Events processed during a run cannot start a second one.
    void reentryRefused()
    {
        QStringList script;
        // The IDs run from 100 to 124, clear of the rows 1 and 2 from init, so the count of IDs
        // from 100 up finds these rows only.
        for (int i = 0; i < 25; ++i) script << QStringLiteral("INSERT INTO TMP_X VALUES (%1);").arg(100 + i);
        w->setCommandLines(script);
        // Each start value is the opposite of what is expected, so a timer that does not fire
        // cannot pass for a success.
        bool fired = false, readOnly = false, enabled = true, refused = false, stillLocked = false;
        int countAtClick = -1;
        // A zero timer fires when events are next processed. The handler is called directly below,
        // without a return to the event loop, so this code runs in the middle of the run.
        QTimer::singleShot(0, w.get(), [&] {
            fired = true;
            readOnly = w->m_parancs->isReadOnly();
            enabled = w->sb_execute->isEnabled();
            countAtClick = w->wcommandcount;
            // A click on a disabled button does nothing. The direct call that follows goes past
            // the button and has to be refused by the handler itself.
            w->sb_execute->click();
            // The exception is caught here because it must not leave a slot that Qt's event
            // processing has called.
            try {
                w->sb_executeClick(w->sb_execute);
            } catch (const ProgramError &) {
                refused = true;
            }
            // The refused call must not unlock what the first run still holds.
            stillLocked = w->m_parancs->isReadOnly() && !w->sb_execute->isEnabled();
        });
        w->sb_executeClick(w->sb_execute);
        QVERIFY(fired);
        QVERIFY(readOnly);
        QVERIFY(!enabled);
        QVERIFY(refused);
        QVERIFY(stillLocked);
        // The click came while the run went on (its INSERTs are logged after the run of them
        // that was queued together, so none may be counted yet).
        QVERIFY(countAtClick >= 0 && countAtClick < 25);
        // Exactly the 25 statements of the first run are counted; neither the click nor the
        // refused call added one.
        QCOMPARE(w->wcommandcount, 25);
        QCOMPARE(count("SELECT COUNT(*) FROM TMP_X WHERE ID >= 100"), 25);
        QVERIFY(!w->m_parancs->isReadOnly());
        QVERIFY(w->sb_execute->isEnabled());
        QVERIFY(w->werrorstring.isEmpty());
    }

    // While a run lasts nothing can change its connection or the grid's query: connecting,
    // disconnecting, saved connections, the table choice, the database and result menus are locked,
    // and they come back afterwards, also when the run ends by an error and an abort.
    void runLocksConnection()
    {
        const QString other = testsupport::newFirebirdFile(m_dir, QStringLiteral("other.fdb"));
        // TMP_X exists in this database too, so a switch during the run would not show as failing
        // INSERTs. The database parameter and the row count tell it instead.
        testsupport::runFirebird(other, {"CREATE TABLE TMP_X (ID INTEGER)"});
        w->RemoteInterbaseDataBasefile1Click();   // "Open Database" page usable
        w->e_dbase->setText(other);
        w->pc_command->setCurrentIndex(0);
        const QList<QAction *> actions = {w->InterbaseDataBasefile1, w->RemoteInterbaseDataBasefile1, w->MSSQLdatabase,
                                          w->MySQLdatabase, w->Disconnect1, w->Savealltables, w->Updatestructure,
                                          w->SavetoCommandarea, w->SaveasTable, w->Database_menu->menuAction(),
                                          w->Result_menu->menuAction()};
        const QList<QWidget *> widgets = {w->b_opendgb, w->cb_mssql, w->cb_tablak, w->sb_execute, w->sb_clearhistory,
                                          w->b_saveall, w->cb_mezok, w->e_keres, w->nb_next, w->sb_savetable};
        // Lists the controls that are enabled at the moment of the call. An empty list means that
        // all are locked, and a difference from the list taken before shows by name which one did
        // not come back. The text is added for actions, so an action without an object name can
        // still be recognised.
        auto enabledOnes = [&] {
            QStringList on;
            for (QAction *a : actions)
                if (a->isEnabled()) on << a->objectName() + a->text();
            for (QWidget *x : widgets)
                if (x->isEnabled()) on << x->objectName();
            return on;
        };
        const QStringList before = enabledOnes();
        // Some controls have to be enabled before the run, or the empty list taken during it would
        // prove nothing.
        QVERIFY(before.contains("Disconnect1Disconnect") && before.contains("cb_tablak") && before.contains("b_opendgb"));

        QStringList script;
        for (int i = 0; i < 25; ++i) script << QStringLiteral("INSERT INTO TMP_X VALUES (%1);").arg(200 + i);
        bool fired = false;
        QStringList duringRun;
        bool connectedAfterTries = false;
        QString databaseAfterTries;
        QTimer::singleShot(0, w.get(), [&] {
            fired = true;
            duringRun = enabledOnes();
            // What a user could reach: each is refused while disabled.
            w->Disconnect1->trigger();
            // The answer is ready in advance, so the action would really open the other database
            // if it ran, instead of ending as a cancelled dialog.
            m_prompter->pushOpenFile(other);
            w->InterbaseDataBasefile1->trigger();
            w->b_opendgb->click();
            w->sb_clearhistory->click();
            connectedAfterTries = w->FDConnection1->connected();
            databaseAfterTries = w->FDConnection1->param("Database");
        });
        run(script);
        QVERIFY(fired);
        QCOMPARE(duringRun, QStringList());
        QVERIFY(connectedAfterTries);
        // The parameter is read while the run is going on and must still name the first database,
        // although the other was offered by the dialog and stands in the edit field.
        QCOMPARE(databaseAfterTries, m_db);
        QVERIFY(w->werrorstring.isEmpty());
        QCOMPARE(w->wcommandcount, 25);   // the history was not cleared under the run
        QCOMPARE(count("SELECT COUNT(*) FROM TMP_X WHERE ID >= 200"), 25);
        // Compared with the list from before the run, not with all controls, since some may have
        // been disabled already.
        QCOMPARE(enabledOnes(), before);
        QVERIFY(!w->m_parancs->isReadOnly());

        // A run that ends by an error and an abort gives everything back as well.
        w->cb_aborterror->setChecked(true);
        QStringList during;
        QTimer::singleShot(0, w.get(), [&] { during = enabledOnes(); });
        QStringList failing;
        for (int i = 0; i < 12; ++i) failing << QStringLiteral("INSERT INTO TMP_X VALUES (%1);").arg(300 + i);
        // Twelve good INSERTs, 300 to 311, come before the failing statement. The INSERT of 400
        // after it must not be run.
        failing << "INSERT INTO NO_SUCH VALUES (1);" << "INSERT INTO TMP_X VALUES (400);";
        run(failing);
        QCOMPARE(during, QStringList());
        QCOMPARE(w->wcommanderror, 1);
        QCOMPARE(count("SELECT COUNT(*) FROM TMP_X WHERE ID = 400"), 0);
        QCOMPARE(enabledOnes(), before);
        QVERIFY(w->FDConnection1->connected());
    }

    // Presses of "&Prev." (P) and "&Next" (N) after a run of three statements, the second failing.
    void history_data()
    {
        QTest::addColumn<QString>("presses");
        QTest::addColumn<int>("actual");
        QTest::addColumn<int>("entry");   // the entry in the command area; 0: the script is still there
        // After the run the position is already 3, the last entry, so the button has nowhere to go
        // and the command area is not rewritten.
        QTest::newRow("next after the run") << "N" << 3 << 0;
        QTest::newRow("prev") << "P" << 2 << 2;
        QTest::newRow("prev down to the first") << "PP" << 1 << 1;
        QTest::newRow("prev at the first") << "PPP" << 1 << 1;
        // The position goes from 3 to 2, 1, 2 and 3. It ends where the run left it, but the
        // command area now holds entry 3 instead of the whole script.
        QTest::newRow("back to the last") << "PPNN" << 3 << 3;
        // The first two presses give 2 and 3; the last two stay at 3 and do not wrap round to the
        // first entry.
        QTest::newRow("next beyond the last") << "PNNN" << 3 << 3;
    }
    void history()
    {
        QFETCH(QString, presses);
        QFETCH(int, actual);
        QFETCH(int, entry);
        // The statement in the middle fails on purpose: it has to get its own entry, or the
        // positions below would be one off.
        const QStringList script = {"SELECT ID FROM ORDERS;", "DELETE FROM NO_SUCH", "WHERE ID = 1;",
                                    "UPDATE TMP_X SET ID = 5 WHERE ID = 1;"};
        run(script);
        QCOMPARE(counters(*w), QStringList({"3", "3", "2", "1"}));
        // The entries as they are expected in the history: one list of lines for each statement,
        // without the closing semicolon.
        const QList<QStringList> sent = {{"SELECT ID FROM ORDERS"}, {"DELETE FROM NO_SUCH", "WHERE ID = 1"},
                                         {"UPDATE TMP_X SET ID = 5 WHERE ID = 1"}};
        for (QChar c : presses) (c == u'P' ? w->sb_prevsql : w->sb_nextsql)->click();
        QCOMPARE(w->l_actcommand->text(), QString::number(actual));
        // entry counts from 1 and the list from 0, so entry 2 is sent.at(1). For entry 0 the
        // command area must still hold the script.
        QCOMPARE(w->commandLines(), entry ? sent.at(entry - 1) : script);
        // Stepping through the history only shows entries; it runs nothing and adds nothing.
        QCOMPARE(w->wcommandcount, 3);
    }

    // After "Clear" of the history both buttons do nothing until a statement runs.
    void clearHistory()
    {
        // The UPDATE finds no row with ID 99. That alone puts text on the error page, so the
        // clearing below has something to remove.
        run({"SELECT ID FROM ORDERS;", "UPDATE TMP_X SET ID = 5 WHERE ID = 99;"});
        QVERIFY(!w->m_error->toPlainText().isEmpty());   // the unaffected UPDATE
        w->sb_clearhistory->click();
        QVERIFY(w->m_archiv->toPlainText().isEmpty());
        QVERIFY(w->m_error->toPlainText().isEmpty());
        QCOMPARE(counters(*w), QStringList({"0", "0", "0", "0"}));
        w->setCommandLines({"typed"});
        w->sb_prevsql->click();
        w->sb_nextsql->click();
        QCOMPARE(w->commandLines(), QStringList{"typed"});
        QCOMPARE(w->l_actcommand->text(), QString("0"));

        run({"SELECT ID FROM ORDERS WHERE ID = 2"});
        // The numbering starts again at 1 after the history was cleared, while without that it
        // goes on from one run to the next.
        QCOMPARE(unstamped(lines(w->m_archiv)).value(0), QString("/* #1. command, start: T */"));
        QCOMPARE(counters(*w), QStringList({"1", "1", "1", "0"}));
        w->sb_prevsql->click();
        QCOMPARE(w->commandLines(), QStringList{"SELECT ID FROM ORDERS WHERE ID = 2"});   // unchanged
    }

    // "&Clear" acts on the active page only.
    void clearByPage_data()
    {
        QTest::addColumn<int>("page");
        // The three bool columns name the group of inputs that must be empty afterwards: the
        // command area, the SELECT builder, or the INSERT page.
        QTest::addColumn<bool>("command");
        QTest::addColumn<bool>("select");
        QTest::addColumn<bool>("insert");
        QTest::newRow("Command") << 0 << true << false << false;
        QTest::newRow("Select") << 1 << false << true << false;
        QTest::newRow("Insert") << 2 << false << false << true;
        // On the pages 3 to 5 all three are false, so everything has to keep its text, the fields
        // of the Update and Delete pages included.
        QTest::newRow("Update") << 3 << false << false << false;
        QTest::newRow("Delete") << 4 << false << false << false;
        QTest::newRow("Options") << 5 << false << false << false;
        // Here the button clears the command area, just as it does on page 0.
        QTest::newRow("Open Database") << 7 << true << false << false;
    }
    void clearByPage()
    {
        QFETCH(int, page);
        QFETCH(bool, command);
        QFETCH(bool, select);
        QFETCH(bool, insert);
        const QList<QPlainTextEdit *> selectEditors = {w->m_select_select, w->m_select_from, w->m_select_where,
                                                       w->m_select_groupby, w->m_select_having, w->m_select_orderby};
        // No row expects these editors to be emptied; they show that the button does not reach
        // further than it should.
        const QList<QPlainTextEdit *> others = {w->m_update_set, w->m_update_where, w->m_delete_where};
        w->m_parancs->setPlainText("x");
        for (QPlainTextEdit *m : selectEditors + others + QList<QPlainTextEdit *>{w->m_insert_fields, w->m_insert_values})
            m->setPlainText("x");
        for (QLineEdit *e : {w->e_insertinto, w->e_update, w->e_deletefrom, w->e_ertek1, w->e_ertek2}) e->setText("x");
        w->cb_expression->addItems({"A", "B"});
        // With the second item selected, both the list and the text on show have to be emptied to
        // pass.
        w->cb_expression->setCurrentIndex(1);
        for (const char *name : {"ID", "NAME"}) {
            // Giving the list as parent puts the item into it and makes the list its owner.
            auto *item = new QListWidgetItem(name, w->cb_mezok);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }

        // The inputs are filled before the page changes. FROM is then not empty, so the window
        // does not fill it with the chosen table.
        w->pc_command->setCurrentIndex(page);
        w->sb_clear->click();
        QCOMPARE(w->pc_command->currentIndex(), page);
        QCOMPARE(w->m_parancs->toPlainText().isEmpty(), command);
        for (QPlainTextEdit *m : selectEditors) QCOMPARE(m->toPlainText().isEmpty(), select);
        QCOMPARE(w->cb_expression->count() == 0 && w->cb_expression->currentText().isEmpty(), select);
        for (int i = 0; i < w->cb_mezok->count(); ++i)
            QCOMPARE(w->cb_mezok->item(i)->checkState(), select ? Qt::Unchecked : Qt::Checked);
        // Clearing takes the check marks away but leaves the fields in the list.
        QCOMPARE(w->cb_mezok->count(), 2);
        QCOMPARE(w->e_ertek1->text().isEmpty() && w->e_ertek2->text().isEmpty(), select);
        QCOMPARE(w->m_insert_fields->toPlainText().isEmpty(), insert);
        QCOMPARE(w->m_insert_values->toPlainText().isEmpty(), insert);
        QCOMPARE(w->e_insertinto->text().isEmpty(), insert);
        for (QPlainTextEdit *m : others) QCOMPARE(m->toPlainText(), QString("x"));
        QCOMPARE(w->e_update->text(), QString("x"));
        QCOMPARE(w->e_deletefrom->text(), QString("x"));
    }

    // A UTF-16 file opened on the Select page, run, and saved back in its own encoding; the
    // log panel's "Save" writes the "Executed" log.
    void openAndSaveInTheFilesEncoding()
    {
        const QStringList script = {"SELECT NAME FROM ORDERS WHERE NAME = 'béka';", "-- ő",
                                    "UPDATE TMP_X SET ID = 3 WHERE ID = 2;"};
        const QString in = m_dir.filePath("in16.sql");
        {
            QFile f(in);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The last line gets no line end, which explains the extra bytes expected when the
            // file is saved below.
            QString text = script.join("\r\n");
            // The byte-order mark of UTF-16 with the low byte first.
            f.write("\xFF\xFE");
            // Each unit takes two bytes, hence the size times 2. They are written in the byte
            // order of the machine, which fits the mark on a little-endian one.
            f.write(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        }
        w->pc_command->setCurrentIndex(1);
        // Given a text so that the check after loading can show that opening a file empties the
        // SELECT builder while its page stays in front.
        w->m_select_from->setPlainText("ORDERS");
        w->setCommandLines({"old"});

        m_prompter->pushOpenFile(in);
        w->sb_opensqlClick(w->sb_clear);   // only "&Open" itself loads
        QCOMPARE(w->commandLines(), QStringList{"old"});
        m_prompter->pushOpenFile(in);
        w->sb_opensql->click();
        // Two requests in all: the first call asked for a file too, though its sender kept it from
        // being loaded. The request made by the real button is at index 1.
        QCOMPARE(m_prompter->openRequests.size(), 2);
        QCOMPARE(m_prompter->openRequests.at(1).title, QString("Adja meg a megnyitandó SQL parancsfile nevét!"));
        QCOMPARE(m_prompter->openRequests.at(1).defaultSuffix, QString("SQL"));
        QVERIFY(m_prompter->openRequests.at(1).filter.contains("*.sql"));
        // Both spellings are needed because file names are case-sensitive on Linux.
        QVERIFY(m_prompter->openRequests.at(1).filter.contains("*.SQL"));
        QCOMPARE(w->commandLines(), script);
        QCOMPARE(w->pc_command->currentIndex(), 1);
        QVERIFY(w->m_select_from->toPlainText().isEmpty());

        const QString out = m_dir.filePath("out16.sql");
        m_prompter->pushSaveFile(out);
        w->sb_savesql->click();
        QCOMPARE(m_prompter->saveRequests.value(0).title, QString("Adja meg az SQL parancsfile nevét!"));
        // The saved file equals the opened one, mark included, plus a line end after the last
        // line: CR and LF of two bytes each. The length 4 is given because the bytes contain
        // zeros, at which a plain string would stop.
        QCOMPARE(fileBytes(out), fileBytes(in) + QByteArray("\r\0\n\0", 4));
        QCOMPARE(m_prompter->messages, QStringList{"A parancs mentve a " + out + " file-ba"});

        // On the Select page the execute button first joins the builder's parts into the command
        // area, so the page is changed to run the loaded text itself.
        w->pc_command->setCurrentIndex(0);
        w->sb_execute->click();
        // Three lines but two statements; the line with only a comment is not counted.
        QCOMPARE(w->wcommandsuccess, 2);
        const QString log = m_dir.filePath("log.sql");
        m_prompter->pushSaveFile(log);
        w->sb_savehistory->click();
        const TextFileContent saved = readTextFile(log);
        // The log follows the encoding of the file opened before, although it is a new file of its
        // own.
        QCOMPARE(saved.encoding, TextEncoding::Utf16LE);
        QCOMPARE(saved.lines, lines(w->m_archiv));
        QCOMPARE(unstamped(saved.lines).value(1), QString("SELECT NAME FROM ORDERS WHERE NAME = 'béka'"));
        // readTextFile has already split the lines, so the line ends can be checked only in the
        // raw bytes.
        QVERIFY(fileBytes(log).contains(QByteArray("\r\0\n\0", 4)));
        QCOMPARE(m_prompter->messages.size(), 2);
    }

    // A file that cannot be written: reported as the button's error, no file, no message.
    void saveToReadOnlyFolder()
    {
        const QString folder = m_dir.filePath("locked");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup));
        bool immutable = false;
        if (geteuid() == 0)   // root writes through permissions; the immutable flag stops it
            immutable = QProcess::execute("chattr", {"+i", folder}) == 0;
        // The guard runs on every way out, also when a check fails or the test is skipped, since
        // these macros return. Without it the temporary folder could not be removed.
        auto unlock = qScopeGuard([&] {
            // The flag has to go first: an immutable folder refuses the change of its permissions
            // as well.
            if (immutable) QProcess::execute("chattr", {"-i", folder});
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        {
            // Tries a real write, because the permissions alone do not tell, for example for root
            // on a file system without the immutable flag. If it succeeds, the failure under test
            // cannot be produced here.
            QFile probe(folder + "/probe");
            if (probe.open(QIODevice::WriteOnly)) {
                probe.remove();
                QSKIP("this folder cannot be made read-only here");
            }
        }
        // With this option the error text is also shown as a message, which is why exactly one is
        // expected below, equal to the second report line.
        w->cb_errormessage->setChecked(true);
        w->setCommandLines({"SELECT 1 FROM RDB$DATABASE"});
        m_prompter->pushSaveFile(folder + "/cmd.sql");
        w->sb_savesql->click();
        QCOMPARE(w->werrorstring.value(0), QString("The QToolButton named sb_savesql on (p_buttons/p_command/main_kvarta) "
                                                   "raised a(n) EInOutError exception. Original message:"));
        QCOMPARE(m_prompter->messages, QStringList{w->werrorstring.value(1)});
        // Hidden files are listed too, so a partly written or temporary file would be noticed.
        QVERIFY(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
    }

    // The result as INSERT statements in the command area; they run back into a copy.
    void saveToCommandArea()
    {
        run({"SELECT ID, NAME FROM ORDERS ORDER BY ID"});
        // The name typed here becomes the target of the INSERT statements; the query itself reads
        // from ORDERS.
        w->e_sqlname->setText("ORDERS_COPY");
        w->pc_command->setCurrentIndex(0);
        w->SavetoCommandarea->trigger();
        QVERIFY2(w->werrorstring.isEmpty(), qPrintable(w->werrorstring.join('\n')));
        // The number stands without quotes, the texts within them with the inner quote doubled,
        // and the missing value as a bare NULL, so that the lines can be run as they are.
        QCOMPARE(w->commandLines(), QStringList({"Insert Into ORDERS_COPY (ID,NAME) Values (1,'béka');",
                                                 "Insert Into ORDERS_COPY (ID,NAME) Values (2,'it''s');",
                                                 "Insert Into ORDERS_COPY (ID,NAME) Values (3,NULL);"}));
        // The statements pass through a file in the current folder, which has to be gone once it
        // is loaded.
        QVERIFY(tmpSqlFiles().isEmpty());
        w->sb_execute->click();
        QCOMPARE(w->wcommanderror, 0);
        QCOMPARE(count("SELECT COUNT(*) FROM ORDERS_COPY"), 3);
        // Shows that the doubled quote arrives in the table as a single one.
        QCOMPARE(count("SELECT COUNT(*) FROM ORDERS_COPY WHERE NAME = 'it''s'"), 1);

        // No open result set: nothing happens.
        w->setCommandLines({"kept"});
        w->SavetoCommandarea->trigger();
        QCOMPARE(w->commandLines(), QStringList{"kept"});
        QVERIFY(w->werrorstring.isEmpty());

        // An empty result set writes no file: loading it fails after the page was cleared.
        run({"SELECT ID FROM ORDERS WHERE ID < 0"});
        // The query is open but has no rows, which differs from the case above, where no query was
        // open and the command area was left alone.
        QVERIFY(w->q_sql1->active());
        w->SavetoCommandarea->trigger();
        QVERIFY(w->commandLines().isEmpty());
        QVERIFY(w->werrorstring.value(0).startsWith(
            "The QAction named SavetoCommandarea on () raised a(n) EInOutError exception."));
        QVERIFY(w->werrorstring.value(1).contains("TMP_SQL_"));
        QVERIFY(tmpSqlFiles().isEmpty());
    }

    // The window's run meets a server that died (a private server, killed once statement #1500
    // has run): the run ends at once, the "Error" page says what the server kept, the statements
    // after the last commit are marked rolled back, and the window goes on.
    void lostServerEndsTheRun()
    {
        QTemporaryDir dir;
        testsupport::PrivateServer server(QStringLiteral("firebird"), dir.filePath(QStringLiteral("server")));
        KVARTA_PRIVATE_SERVER(server);
        const QString db = testsupport::newFirebirdFile(dir, QStringLiteral("remote.fdb"));
        // The table is made by opening the file directly, while the window reaches the same file
        // through the server's port. The final count is read after the server has been killed.
        testsupport::runFirebird(db, {"CREATE TABLE LOST_T (ID INTEGER)"});
        w->connectToDatabaseFile(QStringLiteral("127.0.0.1/%1:%2").arg(server.port()).arg(db));
        QVERIFY(w->FDConnection1->connected());
        QStringList script;
        // The COMMIT after the first 1000 INSERTs is statement 1001, so from there on a
        // statement's number is one higher than the value it inserts: value 1500 is statement
        // 1501.
        for (int i = 1; i <= 3000; ++i) {
            script << QStringLiteral("INSERT INTO LOST_T VALUES (%1);").arg(i);
            if (i == 1000) script << QStringLiteral("COMMIT;");
        }
        QTimer killer;
        QObject::connect(&killer, &QTimer::timeout, [&] {
            if (w->wcommandcount >= 1500) server.kill();
        });
        // With an interval of zero the timer fires each time the run processes events, so the
        // server dies soon after the count reaches 1500, though not at an exact statement.
        killer.start(0);
        w->setCommandLines(script);
        QVERIFY_THROWS_EXCEPTION(SilentAbort, w->sb_executeClick(w->sb_execute));
        killer.stop();

        const QString errors = w->m_error->toPlainText();
        static const QRegularExpression message(QStringLiteral(
            "The connection to the database server was lost at statement #(\\d+)\\. The last statement committed "
            "was #(\\d+); the server rolled back the changes of the statements after it\\."));
        const QRegularExpressionMatch m = message.match(errors);
        QVERIFY2(m.hasMatch(), qPrintable(errors));
        const int at = m.captured(1).toInt(), last = m.captured(2).toInt();
        // The next statements, not all 3001 (through a server they go in blocks of up to 200).
        QVERIFY2(at > 1500 && at < 1800, qPrintable(errors));
        QCOMPARE(w->wcommandcount, at);
        // The COMMIT at 1001 is the lowest possible answer; a later number is accepted too, as
        // long as it lies before the statement that met the loss.
        QVERIFY(last >= 1001 && last < at);
        // The marked range starts after the last committed statement and ends before the failing
        // one: with a loss at 1601 and a commit at 1001 it reads #1002 to #1600.
        QCOMPARE(lines(w->m_archiv).last(),
                 QStringLiteral("/* #%1 to #%2: rolled back by the server when the connection was lost; their "
                                "changes are not stored */").arg(last + 1).arg(at - 1));
        // Statements that ran but were rolled back no longer count as successes, so the counter
        // falls back to the last committed one.
        QCOMPARE(w->wcommandsuccess, last);
        // One of the committed statements is the COMMIT itself, which stores no row: with last at
        // 1001 the table holds 1000.
        QCOMPARE(testsupport::firebirdValue(db, QStringLiteral("SELECT COUNT(*) FROM LOST_T")).toInt(), last - 1);
        QVERIFY(w->sb_execute->isEnabled());
    }
};

int main(int argc, char **argv)
{
    // Stands in for QTEST_MAIN, which would create one of Qt's own application objects. It has to
    // exist before the first widget is made.
    KvartaApplication app(argc, argv);
    TstCommandArea tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_commandarea.moc"
