// The command area as an SQL editor on a real embedded Firebird database: its run keys
// (Ctrl+Enter, Ctrl+Shift+Enter on the statement under the cursor or the selection), find and
// replace, completion from the catalogue read after connecting, the mark of a failed statement
// and the "Error" log's way back to it, and "Stop" / Esc ending a run while its statement runs.
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <atomic>
#include <thread>

#include "app/mainwindow.h"
#include "app/objectspanel.h"
#include "app/windowstatus.h"
#include "app/sqleditor.h"
#include "db/dataaccess.h"
#include "db/query.h"
#include "testsupport.h"
#include "windowtest.h"
#include "util/scriptedprompter.h"

using namespace kvarta;

namespace {

QStringList lines(const QPlainTextEdit *m)
{
    const QString t = m->toPlainText();
    return t.isEmpty() ? QStringList() : t.split(u'\n');
}

// The statements of the "Executed" log, without headers and closing lines.
QStringList executedStatements(const QPlainTextEdit *log)
{
    QStringList out;
    for (const QString &l : lines(log))
        if (!l.startsWith("/*")) out << l;
    return out;
}

QStringList counters(const Tmain_kvarta &w)
{
    return {testsupport::windowControl<QLabel>(w, "l_actcommand")->text(), testsupport::windowControl<QLabel>(w, "l_allcommands")->text(),
            testsupport::windowControl<QLabel>(w, "l_success")->text(), testsupport::windowControl<QLabel>(w, "l_error")->text()};
}

void doubleClickLogLine(QPlainTextEdit *log, int block)
{
    const QTextBlock b = log->document()->findBlockByNumber(block);
    QTextCursor c(b);
    const QRect r = log->cursorRect(c);
    QTest::mouseDClick(log->viewport(), Qt::LeftButton, Qt::NoModifier, r.center() + QPoint(2, 0));
}

int cursorLine(const SqlEditor *e)
{
    int line = 0, index = 0;
    e->getCursorPosition(&line, &index);
    return line;
}

// A statement that keeps Firebird busy for a long while (counting a cross join of a system table).
const char *const kLongStatement = "SELECT COUNT(*) FROM RDB$TYPES A, RDB$TYPES B, RDB$TYPES C, RDB$TYPES D";

} // namespace

class TstSqlEditor : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_db;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<Tmain_kvarta> w;

    int count(const QString &sql) { return testsupport::firstValueOnWindow(*w, sql); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        new DataModule(this);
        m_db = testsupport::newFirebirdFile(m_dir);
        testsupport::runFirebird(m_db, {
            "CREATE TABLE ORDERS (ID INTEGER NOT NULL PRIMARY KEY, CUSTOMER_ID INTEGER, NOTE VARCHAR(30))",
            "CREATE TABLE CUSTOMERS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30), CITY VARCHAR(30))",
            "CREATE VIEW V_CITIES (CITY, N) AS SELECT CITY, COUNT(*) FROM CUSTOMERS GROUP BY CITY",
            "CREATE TABLE T (A INTEGER)",
        });
    }

    void init()
    {
        testsupport::runFirebird(m_db, {"DELETE FROM T"});
        m_prompter = std::make_unique<ScriptedPrompter>();
        w = testsupport::openTestWindow(*m_prompter, m_dir, m_db);
        QVERIFY(w->FDConnection1->connected());
        w->m_parancs->setFocus();
    }

    void cleanup()
    {
        testsupport::closeTestWindow(w);
        m_prompter.reset();
    }

    // Ctrl+Enter runs everything as "&Exec"; Ctrl+Shift+Enter the statement under the cursor, or
    // the selected lines; on a line between statements it runs nothing.
    void runKeys_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("selectTo");   // > line: lines line..selectTo-1 selected
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QStringList>("executed");
        // The last statement has no terminator: the log shows it with one, as for "&Exec".
        QTest::newRow("Ctrl+Enter: all") << 0 << 0 << -1 << false
                                         << QStringList{"INSERT INTO T VALUES (1)", "INSERT INTO T VALUES (2)",
                                                        "INSERT INTO T", "VALUES (3)", "INSERT INTO T VALUES (4);"};
        QTest::newRow("second of a line") << 0 << 30 << -1 << true << QStringList{"INSERT INTO T VALUES (2)"};
        QTest::newRow("first of a line") << 0 << 3 << -1 << true << QStringList{"INSERT INTO T VALUES (1)"};
        QTest::newRow("second line of a statement") << 3 << 4 << -1 << true << QStringList{"INSERT INTO T", "VALUES (3)"};
        QTest::newRow("blank line between") << 1 << 0 << -1 << true << QStringList{};
        QTest::newRow("selection") << 2 << 0 << 5 << true
                                   << QStringList{"INSERT INTO T", "VALUES (3)", "INSERT INTO T VALUES (4);"};
    }
    void runKeys()
    {
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(int, selectTo);
        QFETCH(bool, shift);
        QFETCH(QStringList, executed);
        w->setCommandLines({"INSERT INTO T VALUES (1); INSERT INTO T VALUES (2);", "", "INSERT INTO T", "VALUES (3);",
                            "INSERT INTO T VALUES (4)"});
        if (selectTo > line) w->m_parancs->setSelection(line, 0, selectTo, 0);
        else w->m_parancs->setCursorPosition(line, column);
        QTest::keyClick(w->m_parancs, Qt::Key_Return, shift ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
        QCOMPARE(executedStatements(w->m_archiv), executed);
        QCOMPARE(count("SELECT COUNT(*) FROM T"), int(executed.filter("VALUES").size()));
        QCOMPARE(w->wcommandcount, int(executed.filter("INSERT").size()));
        // The text is left as it was.
        QCOMPARE(w->commandLines().size(), 5);
    }

    // A failed statement is marked at its first line; double-clicking its entry in the "Error"
    // log brings the cursor there, also after the text above it was edited away from the log.
    void failedStatementMarked()
    {
        w->setCommandLines({"INSERT INTO T VALUES (1);", "", "  INSERT INTO NO_SUCH_TABLE", "  VALUES (2);",
                            "INSERT INTO T VALUES (3);", "-- note", "SELECT NOPE FROM T;"});
        w->sb_execute->click();
        QCOMPARE(counters(*w), QStringList({"3", "4", "2", "2"}));
        for (int l = 0; l < 7; ++l) QCOMPARE(w->m_parancs->isMarkedFailed(l), l == 2 || l == 6);

        const QStringList log = lines(w->m_error);
        const int second = int(log.indexOf("/* #4. command */"));
        QVERIFY(second > 0);
        w->m_parancs->setCursorPosition(4, 3);
        doubleClickLogLine(w->m_error, second + 2);   // inside the entry: its report line
        QCOMPARE(cursorLine(w->m_parancs), 6);
        doubleClickLogLine(w->m_error, 1);            // the first entry's statement
        QCOMPARE(cursorLine(w->m_parancs), 2);
        QCOMPARE(w->pc_command->currentIndex(), 0);

        // The next run starts without the old marks; "Clear" of the history forgets the links.
        w->setCommandLines({"INSERT INTO T VALUES (9);"});
        w->sb_execute->click();
        QVERIFY(!w->m_parancs->isMarkedFailed(0));
        w->sb_clearhistory->click();
        w->m_error->setPlainText("/* #1. command */\nx\ny\nz");
        w->setCommandLines({"a", "b", "c", "d", "e", "f", "g"});
        w->m_parancs->setCursorPosition(5, 0);
        doubleClickLogLine(w->m_error, 1);
        QCOMPARE(cursorLine(w->m_parancs), 5);
    }

    // "Stop" and Esc end the run while its statement is running on the server: the statement is
    // cancelled and logged as failed, nothing after it runs, the window stays usable.
    void stopRunningStatement_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Stop button") << false;
        QTest::newRow("Esc") << true;
    }
    void stopRunningStatement()
    {
        QFETCH(bool, escape);
        w->setCommandLines({"INSERT INTO T VALUES (1);", QString::fromLatin1(kLongStatement) + ";",
                            "INSERT INTO T VALUES (2);"});
        bool enabledDuringRun = false;
        // Pressed once the long statement (the second) has been on the server for a while.
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            if (w->wcommandcount < 2) return;
            poll.stop();
            QTimer::singleShot(200, this, [&] {
                enabledDuringRun = w->sb_stop->isEnabled();
                if (escape) QTest::keyClick(w->m_parancs, Qt::Key_Escape);
                else w->sb_stop->click();
            });
        });
        poll.start();
        QVERIFY(!w->sb_stop->isEnabled());
        QElapsedTimer t;
        t.start();
        w->sb_execute->click();
        QVERIFY(enabledDuringRun);
        QVERIFY(!w->sb_stop->isEnabled());
        QCOMPARE(counters(*w), QStringList({"1", "2", "1", "1"}));
        QVERIFY2(w->m_error->toPlainText().contains("cancelled"), qPrintable(w->m_error->toPlainText()));
        QVERIFY(w->m_parancs->isMarkedFailed(1));
        QVERIFY(!w->ProgressBar1->isHidden());   // as "Abort after error" leaves it
        QVERIFY(!w->m_parancs->isReadOnly());
        // What ran before the stop is kept, what follows never ran.
        QCOMPARE(count("SELECT COUNT(*) FROM T"), 1);
        QCOMPARE(count("SELECT MAX(A) FROM T"), 1);
        // The connection runs the next script as usual.
        w->setCommandLines({"SELECT A FROM T"});
        w->sb_execute->click();
        QCOMPARE(w->l_db->text(), QString("1"));
    }

    // Opening a table in the Objects panel, or refreshing it, while a long statement runs: the
    // panel waits for the connection the statement holds, with the window handling events (a
    // timer goes on firing); "Stop" ends the statement meanwhile, and the panel reads once it has
    // ended.
    void objectsPanelWaitsForRunningStatement_data()
    {
        QTest::addColumn<bool>("refresh");
        QTest::newRow("open a table") << false;
        QTest::newRow("refresh") << true;
    }
    void objectsPanelWaitsForRunningStatement()
    {
        QFETCH(bool, refresh);
        QTreeWidgetItem *orders = w->dock_objects->objectItem(ObjectKind::Table, "ORDERS");
        QVERIFY(orders);
        QVERIFY(!orders->isExpanded());
        w->setCommandLines({QString::fromLatin1(kLongStatement) + ";"});
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(10);
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        ticker.start();
        int ticksAtOpening = -1, ticksAtStop = -1;
        bool opened = false, openedAtStop = true, waitShownAtStop = false;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            if (w->wcommandcount < 1 || !w->sb_stop->isEnabled()) return;
            poll.stop();
            QTimer::singleShot(200, this, [&] {
                QTimer::singleShot(500, this, [&] {
                    ticksAtStop = ticks;
                    openedAtStop = opened;
                    waitShownAtStop = !w->statusView->waitLabel()->isHidden();
                    w->sb_stop->click();
                });
                ticksAtOpening = ticks;
                if (refresh) w->refreshObjects();
                else orders->setExpanded(true);   // reads the columns
                opened = true;
            });
        });
        poll.start();
        // A window's thread stuck in the client library would only come back when the statement
        // ends: the watchdog cancels it after a while, so that the test fails instead of hanging.
        std::atomic<bool> runEnded{false};
        Connection *conn = w->FDConnection1;
        std::thread watchdog([&] {
            for (int i = 0; i < 300 && !runEnded; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!runEnded) conn->cancelOperation();
        });
        w->sb_execute->click();
        runEnded = true;
        watchdog.join();
        QVERIFY(opened);
        QVERIFY2(!openedAtStop, "the Objects panel held the window until the statement ended");
        QVERIFY2(ticksAtStop - ticksAtOpening >= 10, qPrintable(QString("%1 ticks").arg(ticksAtStop - ticksAtOpening)));
        // The status bar said what the window waited for, while it waited.
        QVERIFY(waitShownAtStop);
        QVERIFY(w->statusView->waitLabel()->isHidden());
        QVERIFY2(w->m_error->toPlainText().contains("cancelled"), qPrintable(w->m_error->toPlainText()));
        QCOMPARE(counters(*w).mid(1), QStringList({"1", "0", "1"}));
        if (refresh) {
            QTreeWidgetItem *tables = w->dock_objects->groupItem(ObjectKind::Table);
            QVERIFY(tables);
            QStringList names;
            for (int i = 0; i < tables->childCount(); ++i) names << tables->child(i)->text(0);
            QCOMPARE(names, QStringList({"CUSTOMERS", "ORDERS", "T"}));
            QVERIFY(w->dock_objects->objectItem(ObjectKind::View, "V_CITIES"));
            return;
        }
        QStringList columns;
        for (int i = 0; i < orders->childCount(); ++i) columns << orders->child(i)->text(0);
        QCOMPARE(columns, QStringList({"ID", "CUSTOMER_ID", "NOTE"}));
    }

    // The completion list: keywords, tables and views, the columns of the tables the statement
    // names, only an alias's columns after "ALIAS.", read once after connecting.
    void completion()
    {
        const CompletionCatalogue &cat = w->m_parancs->catalogue();
        QVERIFY(cat.tables.contains("ORDERS") && cat.tables.contains("V_CITIES"));
        QVERIFY(!cat.tables.contains("RDB$RELATIONS"));
        QCOMPARE(*cat.columnsOf("customers"), QStringList({"ID", "NAME", "CITY"}));

        SqlEditor *e = w->m_parancs;
        e->setPlainText("SELECT 1 FROM T;\nSELECT c. FROM CUSTOMERS c JOIN ORDERS o ON o.CUSTOMER_ID = c.ID;\nSELECT ");
        e->setCursorPosition(1, 9);
        QCOMPARE(e->completionsAtCursor(), QStringList({"ID", "NAME", "CITY"}));
        e->setCursorPosition(2, 7);
        const QStringList all = e->completionsAtCursor();
        QVERIFY(all.contains("ORDERS") && all.contains("V_CITIES") && all.contains("SELECT"));
        QVERIFY(!all.contains("CITY"));   // no table named in that statement

        // Typed in the editor: the list opens after "c." and takes the chosen column.
        e->setPlainText("SELECT  FROM CUSTOMERS c");
        e->setCursorPosition(0, 7);
        QTest::keyClicks(e, "c.");
        QVERIFY(e->isListActive());
        QTest::keyClicks(e, "ci");
        QTest::keyClick(e, Qt::Key_Return);
        QCOMPARE(e->text(), QString("SELECT c.CITY FROM CUSTOMERS c"));

        // Nothing is offered inside a comment or a literal; Return after a word typed in full
        // (the list showing it) starts a new line.
        e->setPlainText("");
        QTest::keyClicks(e, "SELECT 1 -- ord");
        QVERIFY(!e->isListActive());
        QVERIFY(e->completionsAtCursor().isEmpty());
        e->setPlainText("");
        QTest::keyClicks(e, "SELECT * FROM orders");
        QVERIFY(e->isListActive());
        QTest::keyClick(e, Qt::Key_Return);
        QCOMPARE(e->text(), QString("SELECT * FROM orders\n"));
        // Running with the list open closes it (it would stay over the text run).
        e->setPlainText("");
        QTest::keyClicks(e, "SELECT * FROM orders");
        QVERIFY(e->isListActive());
        QSignalSpy runs(e, &SqlEditor::runAllRequested);
        QTest::keyClick(e, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(runs.count(), 1);
        QVERIFY(!e->isListActive());

        // A run that creates or drops tables brings completion up to date.
        w->setCommandLines({"RECREATE TABLE ED_NEW (X_ONE INTEGER, X_TWO INTEGER);"});
        w->sb_execute->click();
        QCOMPARE(*w->m_parancs->catalogue().columnsOf("ED_NEW"), QStringList({"X_ONE", "X_TWO"}));
        w->setCommandLines({"DROP TABLE ED_NEW;"});
        w->sb_execute->click();
        QVERIFY(!w->m_parancs->catalogue().columnsOf("ED_NEW"));

        // After disconnecting nothing of the database is offered.
        w->Disconnect1Click();
        QVERIFY(w->m_parancs->catalogue().isEmpty());
    }

    // On MariaDB: the catalogue from its information schema (this database's tables only), and
    // the statement under the cursor found with MySQL's backslash escapes in literals.
    void mysql()
    {
        KVARTA_REQUIRE_SERVER(testsupport::mysqlVars());
        const QString host = qEnvironmentVariable("KVARTA_TEST_MYSQL_HOST");
        const QString port = qEnvironmentVariable("KVARTA_TEST_MYSQL_PORT", "3306");
        const QString user = qEnvironmentVariable("KVARTA_TEST_MYSQL_USER");
        const QString password = qEnvironmentVariable("KVARTA_TEST_MYSQL_PASSWORD");
        const QString database = qEnvironmentVariable("KVARTA_TEST_MYSQL_DATABASE");
        testsupport::runPlain("QMYSQL", database,
                              {"DROP TABLE IF EXISTS ED_ITEMS", "CREATE TABLE ED_ITEMS (ITEM_ID INTEGER, `Label` VARCHAR(20))",
                               "CREATE OR REPLACE VIEW ed_view AS SELECT ITEM_ID FROM ED_ITEMS"},
                              host, port.toInt(), user, password);
        w->MySQLdatabase->trigger();
        w->e_dbserver->setText(port == "3306" ? host : host + ":" + port);
        w->e_dbase->setText(database);
        w->e_username->setText(user);
        w->e_password->setText(password);
        w->b_opendgb->click();
        QVERIFY(w->FDConnection1->connected());
        const CompletionCatalogue &cat = w->m_parancs->catalogue();
        QVERIFY(cat.tables.contains("ED_ITEMS") && cat.tables.contains("ed_view"));
        QVERIFY(!cat.tables.contains("COLUMNS"));   // nothing of information_schema
        QCOMPARE(*cat.columnsOf("ed_items"), QStringList({"ITEM_ID", "Label"}));

        w->setCommandLines({"INSERT INTO ED_ITEMS VALUES (1, 'it\\'s; one'); INSERT INTO ED_ITEMS VALUES (2, 'two');"});
        w->m_parancs->setCursorPosition(0, 10);
        QTest::keyClick(w->m_parancs, Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(executedStatements(w->m_archiv), QStringList({"INSERT INTO ED_ITEMS VALUES (1, 'it\\'s; one')"}));
        QCOMPARE(count("SELECT COUNT(*) FROM ED_ITEMS"), 1);
    }

    // Find (Ctrl+F, F3, Shift+F3), replace one and all (Ctrl+H) as one undo step.
    void findAndReplace()
    {
        SqlEditor *e = w->m_parancs;
        e->setPlainText("select a from t;\nSELECT b from T;\nselect c from t;");
        e->setCursorPosition(0, 0);
        QTest::keyClick(e, Qt::Key_F, Qt::ControlModifier);
        SqlFindBar *bar = e->findBar();
        QVERIFY(bar->isVisible());
        QVERIFY(!bar->replaceText()->isVisible());
        QTest::keyClicks(bar->findText(), "select");
        QTest::keyClick(bar->findText(), Qt::Key_Return);
        int l1, i1, l2, i2;
        e->getSelection(&l1, &i1, &l2, &i2);
        QCOMPARE(QList<int>({l1, i1, l2, i2}), QList<int>({0, 0, 0, 6}));
        QTest::keyClick(e, Qt::Key_F3);
        e->getSelection(&l1, &i1, &l2, &i2);
        QCOMPARE(l1, 1);   // case-insensitive by default
        QTest::keyClick(e, Qt::Key_F3, Qt::ShiftModifier);
        e->getSelection(&l1, &i1, &l2, &i2);
        QCOMPARE(l1, 0);
        bar->matchCase()->setChecked(true);
        QTest::keyClick(e, Qt::Key_F3);
        e->getSelection(&l1, &i1, &l2, &i2);
        QCOMPARE(l1, 2);   // "SELECT" skipped
        QTest::keyClick(bar->findText(), Qt::Key_Escape);
        QVERIFY(!bar->isVisible());

        QTest::keyClick(e, Qt::Key_H, Qt::ControlModifier);
        QVERIFY(bar->replaceText()->isVisible());
        bar->matchCase()->setChecked(false);
        bar->findText()->setText("from t");
        bar->replaceText()->setText("FROM \"from t\"");
        QCOMPARE(bar->replaceAll(), 3);
        QCOMPARE(e->text(), QString("select a FROM \"from t\";\nSELECT b FROM \"from t\";\nselect c FROM \"from t\";"));
        e->undo();
        QCOMPARE(e->text(), QString("select a from t;\nSELECT b from T;\nselect c from t;"));
        e->redo();
        QVERIFY(e->text().startsWith("select a FROM \"from t\";"));
    }
};

QTEST_MAIN(TstSqlEditor)
#include "tst_sqleditor.moc"
