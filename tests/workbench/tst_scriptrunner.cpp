// The script runner on a real embedded Firebird database: what it sends, what it logs, how it
// counts, when it stops, and what it commits.
#include <QRegularExpression>
#include <QtTest>
#include <functional>
#include <memory>

#include "db/dataaccess.h"
#include "db/statementbatch.h"
#include "testsupport.h"
#include "util/errors.h"
#include "workbench/scriptrunner.h"

using namespace kvarta;

namespace {

// Records what the window would show; the logs behave like the text pages (clear empties them).
struct RecordingView : ScriptRunView {
    // Appending the lists line by line gives the tests the whole log as one flat list, so an entry
    // of three lines adds three elements.
    QStringList executed, error;
    QList<int> pages;
    // Starts at -1 so that a run which never reports a row count can be told from one that reports
    // 0.
    qint64 rows = -1;
    int countersShown = 0, waits = 0, selects = 0, eventBreaks = 0;
    int progressMin = -1, progressMax = -1, position = -1;
    bool progressVisible = false;
    QStringList messages;                    // messages of the errors reported
    // Tests put here what a user could do in the middle of a run, such as pressing "Stop" or
    // closing the connection. It usually captures local variables by reference, so it is cleared
    // once the run is over.
    std::function<void()> onPendingEvents;   // runs where the window would process events

    std::function<void(const QStringList &)> onExecuted;   // runs after each "Executed" entry
    void appendExecuted(const QStringList &lines) override
    {
        // The lines are stored before the hook runs, so a hook that stops the server finds the
        // entry already in the log.
        executed << lines;
        if (onExecuted) onExecuted(lines);
    }
    void clearExecuted() override { executed.clear(); }
    void appendError(const QStringList &lines) override { error << lines; }
    void clearError() override { error.clear(); }
    void showPage(int index) override { pages << index; }
    void setRowsAffected(qint64 r) override { rows = r; }
    void countersChanged() override { ++countersShown; }
    void progressStart(int minimum, int maximum) override
    {
        progressMin = minimum;
        progressMax = maximum;
        // The position starts at the minimum, as a progress bar would, so a run that never steps
        // is still seen at its first line.
        position = minimum;
        progressVisible = true;
    }
    void progressStep(int p) override { position = p; }
    // Only the visibility changes. The last position stays readable, so tests can check how far a
    // run got after it has ended.
    void progressEnd() override { progressVisible = false; }
    void processPendingEvents() override
    {
        // Counted before the hook, so the number is right even when the hook throws.
        ++eventBreaks;
        if (onPendingEvents) onPendingEvents();
    }
    QStringList reportFailure(const Error &e) override
    {
        // The real message goes into a list of its own, while the log gets two fixed lines.
        // Expected logs then do not depend on the wording of the server's messages.
        messages << e.message();
        return {QStringLiteral("report: ") + e.className(), QStringLiteral("message")};
    }
    void waitStep() override { ++waits; }
    void selectOpened() override { ++selects; }
    void statementFailed(int firstLine) override { failedLines << firstLine; }
    QList<int> failedLines;   // command-area lines of the failed statements
};

const QRegularExpression &stampPattern()
{
    // Compiled once and reused. The pattern matches the digits and separators only; whether a
    // stamp is a possible date and time is checked separately in example().
    static const QRegularExpression re(QStringLiteral("\\d{4}\\.\\d{2}\\.\\d{2} \\d{2}:\\d{2}:\\d{2}"));
    return re;
}

// Log lines with every time stamp replaced by "T".
QStringList unstamped(QStringList lines)
{
    // The list came in by value, so the view's own log keeps its real time stamps.
    for (QString &l : lines) l.replace(stampPattern(), QStringLiteral("T"));
    return lines;
}

// The values are separate bits and can be combined: StepByStep | Abort is 12. The two names
// beginning with No switch off options that are otherwise on, so 0 stands for history kept and
// unaffected statements reported.
enum Flag { KeepComments = 1, NoHistory = 2, StepByStep = 4, Abort = 8, JustSql = 16, NoUnaffected = 32 };

ScriptRunOptions optionsOf(int flags)
{
    ScriptRunOptions o;
    o.enableComments = flags & KeepComments;
    o.history = !(flags & NoHistory);
    o.stepByStep = flags & StepByStep;
    o.abortOnError = flags & Abort;
    o.justTheSql = flags & JustSql;
    o.unaffectedAsError = !(flags & NoUnaffected);
    return o;
}

} // namespace

// The connection and the query live for the whole test case, while state, view and runner are made
// new before every test function and data row. The runner holds on to the query, the state and the
// view and is declared last, so it is destroyed first.
class TstScriptRunner : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<Connection> m_conn;
    std::unique_ptr<Query> m_q;
    std::unique_ptr<ScriptRunState> m_state;
    std::unique_ptr<RecordingView> m_view;
    std::unique_ptr<ScriptRunner> m_runner;

    // Asked on a connection of its own, so only committed rows count.
    int committedCount(const QString &sql)
    {
        const QVariant v = testsupport::firebirdValue(m_path, sql);
        // -1 cannot be a real count, so a query without a result is not mistaken for an empty
        // table.
        return v.isValid() ? v.toInt() : -1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_path = testsupport::newFirebirdFile(m_dir);
        QStringList setup = {"CREATE TABLE ORDERS (ID INTEGER)", "CREATE TABLE TMP_X (ID INTEGER NOT NULL PRIMARY KEY)",
                             "CREATE TABLE BIG (ID INTEGER)", "CREATE TABLE TRG_T (ID INTEGER)",
                             "CREATE TABLE TXT (ID INTEGER, T VARCHAR(200))",
                             "INSERT INTO ORDERS VALUES (1)", "INSERT INTO ORDERS VALUES (2)",
                             "INSERT INTO ORDERS VALUES (3)"};
        // The IDs run from 0 to 199, so the first row in ID order has the value 0.
        for (int i = 0; i < 200; ++i) setup << QStringLiteral("INSERT INTO BIG VALUES (%1)").arg(i);
        // The tables are created through a connection of the helper before the shared one is
        // opened, so that one sees them from the start.
        testsupport::runFirebird(m_path, setup);
        m_conn = std::make_unique<Connection>();
        QVERIFY(FDKonnekt(*m_conn, m_path, "IB"));
        m_q = std::make_unique<Query>(nullptr, "q_sql1");
        m_q->setConnection(m_conn.get());
    }

    void init()
    {
        // A test may leave its SELECT open. It is closed before another connection resets the
        // table.
        m_q->close();
        // Tests can rely on TMP_X holding the IDs 1 and 2. The other tables are not reset, so a
        // test that changes ORDERS has to undo it, and rows written to TXT use IDs of their own.
        testsupport::runFirebird(m_path, {"DELETE FROM TMP_X", "INSERT INTO TMP_X VALUES (1)", "INSERT INTO TMP_X VALUES (2)"});
        // A new state begins its numbering at #1 again, which the expected logs depend on.
        m_state = std::make_unique<ScriptRunState>();
        m_view = std::make_unique<RecordingView>();
        m_runner = std::make_unique<ScriptRunner>(*m_q, *m_state, *m_view);
    }

    void cleanupTestCase()
    {
        // The order follows the dependencies: the runner uses the query, and the query uses the
        // connection.
        m_runner.reset();
        m_q.reset();
        m_conn.reset();
    }

    // The worked example: a SELECT, a comment line and a two-line DELETE.
    void example()
    {
        // A stamp has whole seconds and may therefore read up to a second earlier than the moment
        // it was taken. The margin of one second on each side absorbs that.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        m_runner->run({"SELECT ID FROM ORDERS;", "/* orders first */", "DELETE FROM TMP_X", "WHERE ID = 1;"},
                      optionsOf(StepByStep));
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);

        // The closing semicolon is not logged, and the comment line disappears because comments
        // are not enabled. The expected SELECT line has two blanks after "end:", the line for
        // affected rows only one.
        QCOMPARE(unstamped(m_view->executed),
                 QStringList({"/* #1. command, start: T */", "SELECT ID FROM ORDERS", "/* 3 rows selected, end:  T */",
                              "/* #2. command, start: T */", "DELETE FROM TMP_X", "WHERE ID = 1",
                              "/* 1 rows affected, end: T */"}));
        // Every time stamp is a real 24-hour time of this run.
        const QString joined = m_view->executed.join(u'\n');
        auto it = stampPattern().globalMatch(joined);
        int stamps = 0;
        while (it.hasNext()) {
            const QDateTime t = QDateTime::fromString(it.next().captured(), "yyyy.MM.dd hh:mm:ss");
            QVERIFY(t.isValid());
            QVERIFY(t >= before && t <= after);
            ++stamps;
        }
        // Two statements with a start and an end each give four stamps. The count also guards
        // against a pattern that matches nothing and leaves the loop unused.
        QCOMPARE(stamps, 4);

        QVERIFY(m_view->error.isEmpty());
        QCOMPARE(m_state->wacommands, QList<QStringList>({{"SELECT ID FROM ORDERS"}, {"DELETE FROM TMP_X", "WHERE ID = 1"}}));
        QCOMPARE(m_state->wcommandcount, 2);
        QCOMPARE(m_state->wactcommand, 2);
        QCOMPARE(m_state->wcommandsuccess, 2);
        QCOMPARE(m_state->wcommanderror, 0);
        QCOMPARE(m_view->rows, 1);
        // With step-by-step on, the runner waits after each of the two statements.
        QCOMPARE(m_view->waits, 2);
        QCOMPARE(m_view->selects, 1);
        QCOMPARE(m_view->pages, QList<int>({0, 0}));
        QVERIFY(!m_q->active());   // the last statement was no SELECT
        QCOMPARE(m_view->progressMin, 1);
        // The progress counts lines of the script and not statements: four lines, two statements.
        QCOMPARE(m_view->progressMax, 4);
        QCOMPARE(m_view->position, 4);
        QVERIFY(!m_view->progressVisible);
        QVERIFY(!m_conn->inBatch());
        // One of the two rows is gone as seen from another connection, so the run has committed
        // its work by the time it returns.
        QCOMPARE(committedCount("SELECT COUNT(*) FROM TMP_X"), 1);

        // A second run goes on numbering and appends to the logs.
        m_runner->run({"SELECT ID FROM ORDERS WHERE ID > 1"}, {});
        // The first run left three lines for the SELECT and four for the DELETE, so the new entry
        // begins at index 7.
        QCOMPARE(unstamped(m_view->executed.mid(7)),
                 QStringList({"/* #3. command, start: T */", "SELECT ID FROM ORDERS WHERE ID > 1;",
                              "/* 2 rows selected, end:  T */"}));
        // The history keeps the statement without the semicolon that the log adds when the script
        // did not end with one.
        QCOMPARE(m_state->wacommands.last(), QStringList({"SELECT ID FROM ORDERS WHERE ID > 1"}));
        QVERIFY(m_q->active());
    }

    void logs_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QStringList>("executed");
        QTest::addColumn<QStringList>("error");
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("failed");
        // The row count shown last: rows selected or affected by the final statement, and 0 when
        // that statement failed or has no count.
        QTest::addColumn<qint64>("rows");

        const QString failing = "INSERT INTO NOSUCH VALUES (1)";
        QTest::newRow("no final ; is logged with one")
            << QStringList{"DELETE FROM TMP_X WHERE ID = 2"} << 0
            << QStringList{"/* #1. command, start: T */", "DELETE FROM TMP_X WHERE ID = 2;", "/* 1 rows affected, end: T */"}
            << QStringList{} << 1 << 0 << qint64(1);
        // Closing semicolons and the blanks around the statement are removed before it is logged,
        // and the doubled semicolon does not create a second, empty statement.
        QTest::newRow(";; stripped")
            << QStringList{"  DELETE FROM TMP_X WHERE ID = 2;;  "} << 0
            << QStringList{"/* #1. command, start: T */", "DELETE FROM TMP_X WHERE ID = 2", "/* 1 rows affected, end: T */"}
            << QStringList{} << 1 << 0 << qint64(1);
        // A statement that affects no rows still counts as done. It is copied to the error log
        // without a report, and the failure counter stays at 0.
        QTest::newRow("unaffected reported in both logs")
            << QStringList{"UPDATE TMP_X SET ID = 5 WHERE 1 = 0"} << 0
            << QStringList{"/* #1. command, start: T */", "UPDATE TMP_X SET ID = 5 WHERE 1 = 0;", "/* 0 rows affected, end: T */"}
            << QStringList{"/* #1. command */", "UPDATE TMP_X SET ID = 5 WHERE 1 = 0;"} << 1 << 0 << qint64(0);
        // "Just the SQL" shortens the entries of failures only; the header of an unaffected
        // statement stays in the error log.
        QTest::newRow("unaffected, just the sql has no say")
            << QStringList{"delete from TMP_X where ID = 7;"} << int(JustSql)
            << QStringList{"/* #1. command, start: T */", "delete from TMP_X where ID = 7", "/* 0 rows affected, end: T */"}
            << QStringList{"/* #1. command */", "delete from TMP_X where ID = 7"} << 1 << 0 << qint64(0);
        QTest::newRow("unaffected not reported")
            << QStringList{"UPDATE TMP_X SET ID = 5 WHERE 1 = 0;"} << int(NoUnaffected)
            << QStringList{"/* #1. command, start: T */", "UPDATE TMP_X SET ID = 5 WHERE 1 = 0", "/* 0 rows affected, end: T */"}
            << QStringList{} << 1 << 0 << qint64(0);
        // Without history the log is emptied for each new entry, but the numbering and the
        // counters go on, so the one entry left is #3 while three statements are counted.
        QTest::newRow("no history keeps the third")
            << QStringList{"SELECT 1 FROM RDB$DATABASE;", "SELECT 2 FROM RDB$DATABASE;", "SELECT 3 FROM RDB$DATABASE;"}
            << int(NoHistory)
            << QStringList{"/* #3. command, start: T */", "SELECT 3 FROM RDB$DATABASE", "/* 1 rows selected, end:  T */"}
            << QStringList{} << 3 << 0 << qint64(1);
        // The two logs are emptied independently of each other. Success #2 stays in the first log
        // although #3 failed later, and error #3 replaces error #1 in the second.
        QTest::newRow("no history keeps the last error")
            << QStringList{failing + ";", "SELECT 1 FROM RDB$DATABASE;", "DELETE FROM NOSUCH2;"} << int(NoHistory)
            << QStringList{"/* #2. command, start: T */", "SELECT 1 FROM RDB$DATABASE", "/* 1 rows selected, end:  T */"}
            << QStringList{"/* #3. command */", "DELETE FROM NOSUCH2", "report: EDatabaseError", "message"} << 1 << 2
            << qint64(0);
        // A failed statement leaves nothing in the "Executed" log, not even its start line.
        QTest::newRow("failure with header and report")
            << QStringList{failing + ";"} << 0 << QStringList{}
            << QStringList{"/* #1. command */", failing, "report: EDatabaseError", "message"} << 0 << 1 << qint64(0);
        QTest::newRow("failure, just the sql")
            << QStringList{failing} << int(JustSql) << QStringList{} << QStringList{failing + ";"} << 0 << 1 << qint64(0);
        QTest::newRow("lower-case select is opened")
            << QStringList{"select id from orders where id < 3;"} << 0
            << QStringList{"/* #1. command, start: T */", "select id from orders where id < 3", "/* 2 rows selected, end:  T */"}
            << QStringList{} << 1 << 0 << qint64(2);
        // A statement beginning with WITH is not recognised as a SELECT, so it is logged as "Done"
        // without a row count although the query would return rows.
        QTest::newRow("WITH is executed")
            << QStringList{"WITH X AS (SELECT ID FROM ORDERS)", "SELECT ID FROM X;"} << 0
            << QStringList{"/* #1. command, start: T */", "WITH X AS (SELECT ID FROM ORDERS)", "SELECT ID FROM X", "/* Done, end: T */"}
            << QStringList{} << 1 << 0 << qint64(0);
        // Blank lines and comments after the last semicolon must not be taken for another
        // statement; the counters would show it.
        QTest::newRow("trailing blanks and comment run nothing")
            << QStringList{"DELETE FROM TMP_X WHERE ID = 2;", "", "/* the end */", "   "} << 0
            << QStringList{"/* #1. command, start: T */", "DELETE FROM TMP_X WHERE ID = 2", "/* 1 rows affected, end: T */"}
            << QStringList{} << 1 << 0 << qint64(1);
        QTest::newRow("comments kept reach the server")
            << QStringList{"SELECT ID /* all */ FROM ORDERS;"} << int(KeepComments)
            << QStringList{"/* #1. command, start: T */", "SELECT ID /* all */ FROM ORDERS", "/* 3 rows selected, end:  T */"}
            << QStringList{} << 1 << 0 << qint64(3);
        // The semicolons inside the body do not end the statement, only the one after END does.
        // The log shows lines without their indentation, so "  NEW.ID" appears as "NEW.ID".
        QTest::newRow("trigger at the end")
            << QStringList{"CREATE TRIGGER TR_A FOR TRG_T", "ACTIVE BEFORE INSERT POSITION 0", "AS", "BEGIN",
                           "  NEW.ID = NEW.ID + 100;", "END;"}
            << 0
            << QStringList{"/* #1. command, start: T */", "CREATE TRIGGER TR_A FOR TRG_T", "ACTIVE BEFORE INSERT POSITION 0",
                           "AS", "BEGIN", "NEW.ID = NEW.ID + 100;", "END", "/* Done, end: T */"}
            << QStringList{} << 1 << 0 << qint64(0);
        // Everything from the trigger on is one statement, which the server refuses.
        QTest::newRow("trigger swallows the next statement")
            << QStringList{"CREATE TRIGGER TR_B FOR TRG_T", "ACTIVE BEFORE INSERT POSITION 1", "AS", "BEGIN",
                           "  NEW.ID = NEW.ID + 1;", "END;", "INSERT INTO TRG_T VALUES (1);"}
            << int(JustSql) << QStringList{}
            << QStringList{"CREATE TRIGGER TR_B FOR TRG_T", "ACTIVE BEFORE INSERT POSITION 1", "AS", "BEGIN",
                           "NEW.ID = NEW.ID + 1;", "END;", "INSERT INTO TRG_T VALUES (1)"}
            << 0 << 1 << qint64(0);
    }

    void logs()
    {
        QFETCH(QStringList, script);
        QFETCH(int, flags);
        QFETCH(QStringList, executed);
        QFETCH(QStringList, error);
        QFETCH(int, done);
        QFETCH(int, failed);
        QFETCH(qint64, rows);

        // The script runs on the shared connection with a fresh state, so the numbers in the
        // expected logs begin at #1 for every row.
        m_runner->run(script, optionsOf(flags));
        QCOMPARE(unstamped(m_view->executed), executed);
        QCOMPARE(m_view->error, error);
        QCOMPARE(m_state->wcommandsuccess, done);
        QCOMPARE(m_state->wcommanderror, failed);
        // A statement ends as either done or failed, and both kinds enter the history, so the two
        // counters must add up to the total.
        QCOMPARE(m_state->wcommandcount, done + failed);
        QCOMPARE(m_state->wacommands.size(), done + failed);
        QCOMPARE(m_view->rows, rows);
        // One reported error per failure: an unaffected statement in the error log must not lead
        // to a report.
        QCOMPARE(m_view->messages.size(), failed);
        // An unaffected statement does not bring the "Error" page forward; a failure does.
        QCOMPARE(m_view->pages.count(1), failed);
        QVERIFY(!m_view->progressVisible);
        QVERIFY(!m_conn->inBatch());
    }

    // How statements are cut from the text and what reaches the server: literals and comments
    // over several lines, lines as typed, comments before and inside, SET TERM, several
    // statements on one line, and what is left open at the end.
    void scriptText_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QStringList>("executed");
        QTest::addColumn<QStringList>("error");
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("failed");
        QTest::addColumn<QString>("message");   // part of the failure's message
        QTest::addColumn<QString>("check");     // asked afterwards on a connection of its own
        QTest::addColumn<QString>("expected");

        // The semicolon at the line end lies inside a literal and must not cut the statement. The
        // check reads the value back to show that the line break was stored too.
        QTest::newRow("literal with ; at a line end")
            << QStringList{"INSERT INTO TXT VALUES (1, 'első sor;", "második sor');"} << 0
            << QStringList{"/* #1. command, start: T */", "INSERT INTO TXT VALUES (1, 'első sor;", "második sor')",
                           "/* 1 rows affected, end: T */"}
            << QStringList{} << 1 << 0 << "" << "SELECT T FROM TXT WHERE ID = 1" << "első sor;\nmásodik sor";
        // The log and the server get different texts: the log drops indentation and blank lines,
        // while the stored value proves that the server received the literal exactly as typed.
        QTest::newRow("literal keeps its blanks and blank lines")
            << QStringList{"INSERT INTO TXT", "  VALUES (2, '  a", "", "   b  ');"} << 0
            << QStringList{"/* #1. command, start: T */", "INSERT INTO TXT", "VALUES (2, '  a", "b  ')",
                           "/* 1 rows affected, end: T */"}
            << QStringList{} << 1 << 0 << "" << "SELECT T FROM TXT WHERE ID = 2" << "  a\n\n   b  ";
        // Firebird keeps the source of a view as it was sent, so reading it back shows that blank
        // lines and indentation survived. The comment after the semicolon is not part of the
        // statement.
        QTest::newRow("view source as typed")
            << QStringList{"CREATE VIEW V_IND AS", "  SELECT ID", "", "    FROM ORDERS; -- three rows"} << 0
            << QStringList{"/* #1. command, start: T */", "CREATE VIEW V_IND AS", "SELECT ID", "FROM ORDERS",
                           "/* Done, end: T */"}
            << QStringList{} << 1 << 0 << ""
            << "SELECT '[' || CAST(RDB$VIEW_SOURCE AS VARCHAR(200)) || ']' FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'V_IND'"
            << "[SELECT ID\n\n    FROM ORDERS]";
        // Removing the comment must leave a single blank in the log and must not cut off the rest
        // of the line.
        QTest::newRow("text after a closed comment")
            << QStringList{"SELECT ID /* note */ FROM ORDERS WHERE ID = 2;"} << 0
            << QStringList{"/* #1. command, start: T */", "SELECT ID FROM ORDERS WHERE ID = 2", "/* 1 rows selected, end:  T */"}
            << QStringList{} << 1 << 0 << "" << "" << "";
        // The comment line beginning with two dashes stays in the log, while the one in slashes
        // and stars is removed. Neither may hide the SELECT behind it, which is still opened and
        // its rows counted.
        QTest::newRow("select after a comment line is opened")
            << QStringList{"-- totals", "SELECT COUNT(*) FROM ORDERS;", "/* all */ select ID from ORDERS;"} << 0
            << QStringList{"/* #1. command, start: T */", "-- totals", "SELECT COUNT(*) FROM ORDERS", "/* 1 rows selected, end:  T */",
                           "/* #2. command, start: T */", "select ID from ORDERS", "/* 3 rows selected, end:  T */"}
            << QStringList{} << 2 << 0 << "" << "" << "";
        // The SET TERM lines change the terminator and are not sent or counted, so the script has
        // two statements. While "^" is in force, the semicolons in the procedure body cut nothing.
        QTest::newRow("set term around a procedure")
            << QStringList{"SET TERM ^ ;", "CREATE PROCEDURE P_ST RETURNS (N INTEGER) AS", "BEGIN",
                           "  SELECT COUNT(*) FROM ORDERS INTO :N;", "  SUSPEND;", "END^", "SET TERM ; ^",
                           "SELECT N FROM P_ST;"}
            << 0
            << QStringList{"/* #1. command, start: T */", "CREATE PROCEDURE P_ST RETURNS (N INTEGER) AS", "BEGIN",
                           "SELECT COUNT(*) FROM ORDERS INTO :N;", "SUSPEND;", "END", "/* Done, end: T */",
                           "/* #2. command, start: T */", "SELECT N FROM P_ST", "/* 1 rows selected, end:  T */"}
            << QStringList{} << 2 << 0 << "" << "SELECT N FROM P_ST" << "3";
        // Each statement on the line gets its own number. #2 fails and is missing from the
        // "Executed" log, which therefore goes from #1 to #3; the COMMIT is counted like the
        // others.
        QTest::newRow("three statements on one line")
            << QStringList{"INSERT INTO TXT VALUES (7, 'x'); INSERT INTO NOSUCH VALUES (1);  commit;"} << int(JustSql)
            << QStringList{"/* #1. command, start: T */", "INSERT INTO TXT VALUES (7, 'x')", "/* 1 rows affected, end: T */",
                           "/* #3. command, start: T */", "commit", "/* Done, end: T */"}
            << QStringList{"INSERT INTO NOSUCH VALUES (1)"} << 2 << 1 << "NOSUCH"
            << "SELECT COUNT(*) FROM TXT WHERE ID = 7" << "1";
        QTest::newRow("unterminated string: its real place")
            << QStringList{"SELECT ID FROM ORDERS WHERE ID = 1;", "", "UPDATE ORDERS SET ID = 'x", "WHERE ID = 1;"} << 0
            << QStringList{"/* #1. command, start: T */", "SELECT ID FROM ORDERS WHERE ID = 1", "/* 1 rows selected, end:  T */"}
            << QStringList{"/* #2. command */", "UPDATE ORDERS SET ID = 'x", "WHERE ID = 1;", "report: ESQLScriptError", "message"}
            << 1 << 1 << "line 3, column 24" << "SELECT COUNT(*) FROM ORDERS WHERE ID = 1" << "1";
        // The open comment begins after the ten characters of "SELECT ID " and so is reported at
        // column 11. It swallows the final DELETE, which is why TMP_X still holds one of its two
        // rows.
        QTest::newRow("unterminated comment is the statement's error")
            << QStringList{"DELETE FROM TMP_X WHERE ID = 1;", "SELECT ID /* open", "FROM ORDERS;", "DELETE FROM TMP_X;"} << 0
            << QStringList{"/* #1. command, start: T */", "DELETE FROM TMP_X WHERE ID = 1", "/* 1 rows affected, end: T */"}
            << QStringList{"/* #2. command */", "SELECT ID /* open", "FROM ORDERS;", "DELETE FROM TMP_X;",
                           "report: ESQLScriptError", "message"}
            << 1 << 1 << "line 2, column 11" << "SELECT COUNT(*) FROM TMP_X" << "1";
    }
    void scriptText()
    {
        QFETCH(QStringList, script);
        QFETCH(int, flags);
        QFETCH(QStringList, executed);
        QFETCH(QStringList, error);
        QFETCH(int, done);
        QFETCH(int, failed);
        QFETCH(QString, message);
        QFETCH(QString, check);
        QFETCH(QString, expected);

        m_runner->run(script, optionsOf(flags));
        QCOMPARE(unstamped(m_view->executed), executed);
        QCOMPARE(m_view->error, error);
        QCOMPARE(m_state->wcommandsuccess, done);
        QCOMPARE(m_state->wcommanderror, failed);
        QCOMPARE(m_state->wcommandcount, done + failed);
        // Rows that expect no failure leave the column empty and skip the check. value(0) gives an
        // empty string when no message was recorded, so the test fails cleanly instead of reading
        // outside the list.
        if (!message.isEmpty()) QVERIFY2(m_view->messages.value(0).contains(message), qPrintable(m_view->messages.value(0)));
        // The check is asked through another connection, so it sees what was committed and not
        // what the run's own transaction could see.
        if (!check.isEmpty()) QCOMPARE(testsupport::firebirdValue(m_path, check).toString(), expected);
    }

    // A large result is counted in full (read to its end, not run a second time) and stays open on row 1.
    void largeSelectCountsAllRows()
    {
        m_runner->run({"select *", "from big order by id"}, {});
        QCOMPARE(unstamped(m_view->executed),
                 QStringList({"/* #1. command, start: T */", "select *", "from big order by id;",
                              "/* 200 rows selected, end:  T */"}));
        QCOMPARE(m_view->rows, 200);
        QVERIFY(m_q->active());
        // All 200 rows have been fetched by the time the count is logged, yet the query stands on
        // record 0 again, ready to be shown from the top.
        QCOMPARE(m_q->fetchedCount(), 200);
        QCOMPARE(m_q->recNo(), 0);
        QCOMPARE(m_q->value(0).toInt(), 0);
        QCOMPARE(m_view->selects, 1);
    }

    void failureAndCommit_data()
    {
        QTest::addColumn<bool>("abort");
        QTest::newRow("run goes on") << false;
        QTest::newRow("abort after error") << true;
    }

    // What ran before a failure is committed; with "Abort after error" nothing after it runs.
    void failureAndCommit()
    {
        QFETCH(bool, abort);
        // The middle INSERT repeats ID 1, which init() has put into the table, so it violates the
        // primary key between two valid statements.
        const QStringList script = {"INSERT INTO TMP_X VALUES (10);", "INSERT INTO TMP_X VALUES (1);",
                                    "INSERT INTO TMP_X VALUES (11);"};
        const ScriptRunOptions o = optionsOf(StepByStep | (abort ? Abort : 0));
        // An aborted run ends in SilentAbort, which callers have to expect, whereas a run that
        // goes on after the error returns normally.
        if (abort)
            QVERIFY_THROWS_EXCEPTION(SilentAbort, m_runner->run(script, o));
        else
            m_runner->run(script, o);

        QCOMPARE(m_state->wcommandcount, abort ? 2 : 3);
        QCOMPARE(m_state->wcommandsuccess, abort ? 1 : 2);
        QCOMPARE(m_state->wcommanderror, 1);
        // On abort the current statement stays at 1, the last one completed. Without abort the
        // failed statement is passed over and the value reaches 3.
        QCOMPARE(m_state->wactcommand, abort ? 1 : 3);
        // The failed statement does not wait for the user, so there is one pause fewer than
        // statements run.
        QCOMPARE(m_view->waits, abort ? 1 : 2);
        QCOMPARE(m_view->pages.last(), abort ? 1 : 0);
        QCOMPARE(m_view->error, QStringList({"/* #2. command */", "INSERT INTO TMP_X VALUES (1)", "report: EDatabaseError", "message"}));
        QVERIFY2(m_view->messages.value(0).contains("PRIMARY", Qt::CaseInsensitive), qPrintable(m_view->messages.value(0)));
        // The failure sets the row count to 0; in the run that goes on, the third statement
        // replaces it with 1.
        QCOMPARE(m_view->rows, abort ? 0 : 1);
        QVERIFY(!m_q->active());
        // Aborted: the bar stays where the run stopped.
        QCOMPARE(m_view->progressVisible, abort);
        QCOMPARE(m_view->position, abort ? 2 : 3);
        QVERIFY(!m_conn->inBatch());
        // The row inserted before the failure is stored in both cases. Stopping at an error does
        // not undo earlier statements.
        QCOMPARE(committedCount("SELECT COUNT(*) FROM TMP_X WHERE ID = 10"), 1);
        QCOMPARE(committedCount("SELECT COUNT(*) FROM TMP_X WHERE ID = 11"), abort ? 0 : 1);
        QVERIFY(!m_runner->running());
    }

    // Firebird has no statement that starts with "(", MariaDB has: it is executed, not opened.
    void parenthesisedStatementOnMySql()
    {
        KVARTA_REQUIRE_SERVER(testsupport::mysqlVars());
        Connection my(nullptr, "runner_mysql");
        my.setParams(testsupport::mysqlParams());
        my.open();
        Query q(nullptr, "q_sql1");
        q.setConnection(&my);
        // This runner uses the MariaDB query but shares the state and view that init() made, so
        // the checks read the same members as in the Firebird tests.
        ScriptRunner runner(q, *m_state, *m_view);
        runner.run({"(SELECT 1 UNION SELECT 2);", "with x as (select 1 as a) select a from x;"}, {});
        QCOMPARE(unstamped(m_view->executed),
                 QStringList({"/* #1. command, start: T */", "(SELECT 1 UNION SELECT 2)", "/* Done, end: T */",
                              "/* #2. command, start: T */", "with x as (select 1 as a) select a from x",
                              "/* Done, end: T */"}));
        QVERIFY(m_view->error.isEmpty());
        // Neither statement begins with SELECT, so the view is never told of an opened result,
        // although both return rows.
        QCOMPARE(m_view->selects, 0);
        // Their rows stay readable (the runner did not open them as a SELECT for the grid).
        QVERIFY(q.active());
        QCOMPARE(q.value(0).toInt(), 1);
    }

    // A connection closed in the middle of a run (while the window processed events) fails the
    // rest of the run instead of silently connecting again.
    void connectionClosedDuringRun()
    {
        // Events are processed once every ten lines. Nine empty lines put the first DELETE on the
        // tenth, so the connection is closed before anything has been sent.
        QStringList script(9, QString());
        script << "DELETE FROM TMP_X;" << "DELETE FROM TMP_X;";
        m_view->onPendingEvents = [&] { m_conn->close(); };
        m_runner->run(script, {});
        // The hook is removed before the checks, as any later run on this view would close the
        // connection again.
        m_view->onPendingEvents = nullptr;
        QCOMPARE(m_state->wcommandcount, 2);
        // Both statements fail. Had the runner connected again by itself, the second one would
        // have succeeded.
        QCOMPARE(m_state->wcommanderror, 2);
        QVERIFY(!m_conn->connected());
        QVERIFY2(m_view->messages.value(0).contains(QStringLiteral("closed")), qPrintable(m_view->messages.join(u'\n')));
        // The connection is shared with the tests that follow, so it also has to be open again for
        // them.
        m_conn->open();   // an explicit connect afterwards works as always
        QVERIFY(m_conn->connected());
    }

    // MariaDB: "\'" inside a literal does not end it (as mysqldump writes quotes).
    void backslashLiteralOnMySql()
    {
        KVARTA_REQUIRE_SERVER(testsupport::mysqlVars());
        Connection my(nullptr, "runner_mysql_bs");
        my.setParams(testsupport::mysqlParams());
        my.open();
        Query q(nullptr, "q_sql1");
        q.setConnection(&my);
        ScriptRunner runner(q, *m_state, *m_view);
        // After C++ has read the escapes, the SQL literal contains a backslash before the quote,
        // then a semicolon, then two backslashes. Taking that quote as the end of the literal
        // would cut the statement at the semicolon inside it.
        runner.run({"CREATE TEMPORARY TABLE kv_bs (t VARCHAR(40)); INSERT INTO kv_bs VALUES ('it\\'s; \\\\ fine');",
                    "SELECT t FROM kv_bs;"},
                   {});
        QVERIFY2(m_view->error.isEmpty(), qPrintable(m_view->error.join(u'\n')));
        // CREATE, INSERT and SELECT make three; a wrong cut inside the literal would change the
        // number or leave an error.
        QCOMPARE(m_state->wcommandsuccess, 3);
        QVERIFY(q.active());
        // The server resolves the escapes: the quote stays without its backslash, and the two
        // backslashes become one.
        QCOMPARE(q.value(0).toString(), QStringLiteral("it's; \\ fine"));
    }

    // Events processed during a run cannot start a second one.
    void reentryRefused()
    {
        // Nine empty lines move the statement to the tenth line, where the runner lets events
        // through once, before the DELETE is sent.
        QStringList script(9, QString());
        script << "DELETE FROM TMP_X;";
        bool refused = false, wasRunning = false;
        m_view->onPendingEvents = [&] {
            wasRunning = m_runner->running();
            try {
                // The inner run must be refused before it changes anything; the counters, the
                // history and the row count below would all show a statement that slipped through.
                m_runner->run({"DELETE FROM TMP_X WHERE ID = 1;"}, {});
            } catch (const ProgramError &) {
                refused = true;
            }
        };
        m_runner->run(script, {});
        // A script of ten lines has exactly one break. Other tests rely on this interval to place
        // their hooks.
        QCOMPARE(m_view->eventBreaks, 1);
        QVERIFY(wasRunning);
        QVERIFY(refused);
        QCOMPARE(m_state->wcommandcount, 1);
        QCOMPARE(m_state->wacommands.value(0), QStringList({"DELETE FROM TMP_X"}));
        QCOMPARE(m_view->rows, 2);   // both rows were still there: the refused run did nothing
        QVERIFY(!m_runner->running());
        // The hook refers to local variables and would try to start a run again, so it is removed
        // before the runner is used once more.
        m_view->onPendingEvents = nullptr;
        m_runner->run({"SELECT 1 FROM RDB$DATABASE"}, {});
        // The refusal leaves the runner usable: the next run is accepted and the numbering goes
        // on.
        QCOMPARE(m_state->wcommandcount, 2);
    }

    // "Stop" pressed while the run lets events through (between statements): the run ends
    // before its next statement as "Abort after error" ends it; what ran is committed. A stop
    // asked for when no run is going does not touch the next run.
    void stopBetweenStatements()
    {
        // Requested while nothing is running. The nine statements counted below show that this
        // request did not stop the run that follows.
        m_runner->requestStop();
        QStringList script;
        // The nine INSERTs fill the lines before the first break, so "Stop" arrives after all of
        // them and before the DELETE on line ten.
        for (int i = 0; i < 9; ++i) script << QStringLiteral("INSERT INTO ORDERS VALUES (%1);").arg(100 + i);
        script << "DELETE FROM TMP_X WHERE ID = 1;" << "DELETE FROM TMP_X WHERE ID = 2;";
        m_view->onPendingEvents = [&] { m_runner->requestStop(); };
        QVERIFY_THROWS_EXCEPTION(SilentAbort, m_runner->run(script, {}));
        m_view->onPendingEvents = nullptr;
        QVERIFY(!m_runner->running());
        QCOMPARE(m_state->wcommandcount, 9);   // the tenth line's statement was not run
        // As after an abort, the progress stays visible where the run stopped.
        QVERIFY(m_view->progressVisible);
        QCOMPARE(committedCount("SELECT COUNT(*) FROM ORDERS WHERE ID >= 100"), 9);
        QCOMPARE(committedCount("SELECT COUNT(*) FROM TMP_X"), 2);
        // init() does not restore ORDERS, and other tests expect its three original rows.
        testsupport::runFirebird(m_path, {"DELETE FROM ORDERS WHERE ID >= 100"});
        // The next run starts afresh.
        m_runner->run({"DELETE FROM TMP_X WHERE ID = 1;"}, {});
        QCOMPARE(m_state->wcommandcount, 10);
        QCOMPARE(committedCount("SELECT COUNT(*) FROM TMP_X"), 1);
    }

    // Data changes sent in blocks and sent one by one give the same logs, counters, history and
    // tables: a failing statement in the middle of a block, a trigger that counts, unaffected
    // UPDATEs, statements that are never batched in between, the options, and "Stop".
    void batchedSameAsOneByOne_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("stopAtBreak");   // "Stop" at this processing of events (0: never)
        QTest::addColumn<int>("extra");         // INSERTs added at the end: a script read far ahead of its run
        QTest::newRow("defaults") << 0 << 0 << 0;
        QTest::newRow("abort after error") << int(Abort) << 0 << 0;
        QTest::newRow("just the sql, no history, no unaffected") << int(JustSql | NoHistory | NoUnaffected) << 0 << 0;
        QTest::newRow("stop") << 0 << 3 << 0;
        QTest::newRow("long") << 0 << 0 << 6000;
        QTest::newRow("long, abort after error") << int(Abort) << 0 << 6000;
        QTest::newRow("long, stop half-way") << 0 << 300 << 6000;
    }

    void batchedSameAsOneByOne()
    {
        QFETCH(int, flags);
        QFETCH(int, stopAtBreak);
        QFETCH(int, extra);
        QStringList script;
        // arg() replaces every %1 at once. For i = 7 the row gets the key 7, the text row '7' with
        // its quotes, and the number 7.25.
        for (int i = 1; i <= 25; ++i)
            script << QStringLiteral("INSERT INTO T (K, S, N) VALUES (%1, 'row ''%1''', %1.25);").arg(i);
        // Inserted at index 12, this becomes statement #13. Key 5 already exists by then, so it
        // fails on the primary key between statements that succeed, and a run with "Abort after
        // error" ends with a count of 13.
        script.insert(12, "INSERT INTO T (K, S) VALUES (5, 'duplicate');");
        // One statement over two lines. Row 7 already exists, and -1 breaks the CHECK on N, so the
        // failure comes from an UPDATE this time.
        script.insert(18, "UPDATE T SET N = -1");
        script.insert(19, "WHERE K = 7;");
        // The tail mixes changes with a SELECT and a CREATE TABLE, repeats a DELETE that then
        // finds nothing, and inserts a NULL key, which fails. The last statement has no semicolon,
        // so the end of the script has to close it.
        script << "UPDATE T SET S = 'none' WHERE K > 1000;" << "SELECT COUNT(*) FROM T;"
               << "UPDATE T SET N = N * 2 WHERE K <= 10;" << "CREATE TABLE LATER (A INTEGER);"
               << "INSERT INTO LATER VALUES (1);" << "DELETE FROM T WHERE K > 20;" << "DELETE FROM T WHERE K > 20;"
               << "INSERT INTO T (K) VALUES (NULL);" << "UPDATE OR INSERT INTO T (K, S) VALUES (1, 'again') MATCHING (K);"
               << "INSERT INTO T (K, S) VALUES (99, 'last')";
        // With more statements to follow, the last one needs its semicolon; otherwise the first
        // added INSERT would become part of it.
        if (extra > 0) script.last() += u';';
        for (int i = 0; i < extra; ++i) script << QStringLiteral("INSERT INTO T (K, S) VALUES (%1, 'more');").arg(1000 + i);

        // Holds what a run leaves behind once its database, view and runner are gone, so that the
        // three runs can be compared side by side.
        struct Run {
            QStringList executed, error, messages, tables;
            QList<int> failedLines;
            int position = 0;   // where the progress ended
            ScriptRunState state;
            bool aborted = false;
            int blocks = 0;
        };
        auto runOnce = [&](Batching mode, Run &r) {
            // Each mode and data row gets its own file, because a run changes the tables and would
            // spoil the starting point of the next.
            const QString path = testsupport::newFirebirdFile(
                m_dir, QStringLiteral("batch_%1_%2.fdb").arg(QTest::currentDataTag()).arg(int(mode)).replace(u' ', u'_'));
            // The trigger counts every row change in HITS. If a block were repeated after a
            // failure without undoing its first attempt, the number would differ even where the
            // rows in T look the same.
            testsupport::runFirebird(path, {"CREATE TABLE T (K INTEGER NOT NULL PRIMARY KEY, S VARCHAR(20), "
                                            "N NUMERIC(9,2) CHECK (N IS NULL OR N >= 0))",
                                            "CREATE TABLE HITS (C INTEGER)", "INSERT INTO HITS VALUES (0)",
                                            "CREATE TRIGGER T_COUNT FOR T AFTER INSERT OR UPDATE OR DELETE AS "
                                            "BEGIN UPDATE HITS SET C = C + 1; END"});
            Connection conn;
            QVERIFY(FDKonnekt(conn, path, "IB"));
            Query q(nullptr, "q_sql1");
            q.setConnection(&conn);
            RecordingView view;
            ScriptRunner runner(q, r.state, view);
            int breaks = 0;
            view.onPendingEvents = [&] {
                // The counter is raised before the comparison and so starts at 1; a stopAtBreak of
                // 0 never matches.
                if (++breaks == stopAtBreak) runner.requestStop();
            };
            // The mode is a global setting, so it is put back to ServersOnly after the run to keep
            // other tests unaffected.
            setStatementBatching(mode);
            try {
                runner.run(script, optionsOf(flags));
            } catch (const SilentAbort &) {
                r.aborted = true;
            }
            setStatementBatching(Batching::ServersOnly);
            r.blocks = runner.blocksSent();
            r.executed = unstamped(view.executed);
            r.error = unstamped(view.error);
            r.messages = view.messages;
            r.failedLines = view.failedLines;
            r.position = view.position;
            // Query and connection are closed first, so the tables are read as they were left on
            // disk, through a new connection.
            q.close();
            conn.close();
            // The rows are joined in key order into one string, so two tables can be compared in a
            // single check. COALESCE is needed because a single NULL would turn the text of the
            // whole row into NULL.
            for (const QString &sql : {QStringLiteral("SELECT LIST(K || ':' || COALESCE(S, '-') || ':' || "
                                                      "COALESCE(N, -9), ' ') FROM (SELECT * FROM T ORDER BY K)"),
                                       QStringLiteral("SELECT C FROM HITS")})
                r.tables << testsupport::firebirdValue(path, sql).toString();
        };
        // As they stand one by one; in blocks; as a local file gets them by default (one by one,
        // literals as parameters).
        Run one, blocks, shaped;
        runOnce(Batching::Off, one);
        runOnce(Batching::Always, blocks);
        runOnce(Batching::ServersOnly, shaped);
        // The number of blocks proves that the modes really differ; otherwise the comparison could
        // pass by running the same way three times. A local file gets no blocks in the default
        // mode.
        QCOMPARE(one.blocks, 0);
        QVERIFY(blocks.blocks >= 1);
        QCOMPARE(shaped.blocks, 0);
        // The run one by one is the reference, and both other modes must match it in logs,
        // messages, counters, history and stored data.
        for (const Run *other : {&blocks, &shaped}) {
            QCOMPARE(other->executed, one.executed);
            QCOMPARE(other->error, one.error);
            QCOMPARE(other->messages, one.messages);
            QCOMPARE(other->failedLines, one.failedLines);
            // (A run that ends early leaves its progress where its reading got: queued statements
            // advance it before they are sent.)
            if (!one.aborted) QCOMPARE(other->position, one.position);
            QCOMPARE(other->state.wcommandcount, one.state.wcommandcount);
            QCOMPARE(other->state.wcommandsuccess, one.state.wcommandsuccess);
            QCOMPARE(other->state.wcommanderror, one.state.wcommanderror);
            QCOMPARE(other->state.wactcommand, one.state.wactcommand);
            QCOMPARE(other->state.wacommands, one.state.wacommands);
            QCOMPARE(other->aborted, one.aborted);
            QCOMPARE(other->tables, one.tables);
        }
        // The script did what it says: the failures are there to be compared.
        QVERIFY(one.state.wcommanderror >= 1);
        QCOMPARE(one.aborted, bool(flags & Abort) || stopAtBreak > 0);
        // A long script ran to its end, or stopped where it was told to, not where its reading got.
        const int statements = 37 + extra;
        // The 25 INSERTs, the duplicate, the two-line UPDATE and the ten statements of the tail
        // make 37. An abort ends at #13. For the long script that is stopped, only a range is
        // checked, because the count depends on where the breaks fall.
        if (flags & Abort) QCOMPARE(one.state.wcommandcount, 13);
        else if (stopAtBreak > 0 && extra > 0) QVERIFY(one.state.wcommandcount > 2000 && one.state.wcommandcount < statements);
        else if (stopAtBreak == 0) QCOMPARE(one.state.wcommandcount, statements);
    }

    // A run of part of the command area: only the chosen statement is run and counted, and
    // failures are reported at command-area lines.
    void scope()
    {
        const QStringList script = {"DELETE FROM NO_SUCH;", "", "SELECT ID", "FROM NO_SUCH_EITHER;", "DELETE FROM TMP_X;"};
        m_runner->run(script, {}, ScriptRunScope{10, -1});
        QCOMPARE(m_view->failedLines, QList<int>({10, 12}));
        m_view->failedLines.clear();
        // The second number picks one statement, counted from 0, so 1 is the SELECT. Its first
        // line in the script has index 2, counted across the blank line.
        m_runner->run(script, {}, ScriptRunScope{0, 1});
        QCOMPARE(m_view->failedLines, QList<int>({2}));
        // Three statements from the first run and one from the second; those left out by the scope
        // are not counted.
        QCOMPARE(m_state->wcommandcount, 4);
        QCOMPARE(m_state->wacommands.last(), QStringList({"SELECT ID", "FROM NO_SUCH_EITHER"}));
    }

    // The server dies in the middle of a script (a private server, killed after statement #1500
    // was logged): the run ends at the next statement sent with one message naming the statement
    // committed last; the statements logged as done after it are marked rolled back and counted
    // as failed, and what the server kept is exactly what the message says. Sent in blocks, the
    // statements of #1500's block were done before the kill, so the run ends after that block.
    void lostServerEndsTheRun_data()
    {
        QTest::addColumn<QString>("kind");
        // Decides between Batching::Always and Batching::Off, and with it how exactly the place
        // where the run ends can be predicted.
        QTest::addColumn<bool>("batched");
        QTest::newRow("Firebird server") << "firebird" << true;
        QTest::newRow("Firebird server, one by one") << "firebird" << false;
        QTest::newRow("MariaDB") << "mariadb" << false;
    }
    void lostServerEndsTheRun()
    {
        QFETCH(QString, kind);
        QFETCH(bool, batched);
        setStatementBatching(batched ? Batching::Always : Batching::Off);
        struct Restore {
            // A failed check returns from the function at once, so the global mode is restored by
            // a destructor and not by a line at the end.
            ~Restore() { setStatementBatching(Batching::ServersOnly); }
        } restore;
        // Declared before the server, so the folder is deleted only after the server that works in
        // it is gone.
        QTemporaryDir dir;
        auto server = std::make_unique<testsupport::PrivateServer>(kind, dir.filePath(QStringLiteral("server")));
        KVARTA_PRIVATE_SERVER(*server);
        const bool fb = kind == QLatin1String("firebird");
        // The Firebird server needs a database file to serve; for MariaDB the name stays empty.
        const QString file = fb ? testsupport::newFirebirdFile(dir, QStringLiteral("lost.fdb")) : QString();
        const QStringList params = server->params(file);
        Connection conn;
        conn.setParams(params);
        try {
            conn.open();
        } catch (const Error &e) {
            QFAIL(qPrintable(e.message()));
        }
        Query q(nullptr, QStringLiteral("q_sql1"));
        q.setConnection(&conn);
        ScriptRunner runner(q, *m_state, *m_view);

        // #1 creates the table, #2 to #1001 insert, #1002 commits, #1003 on insert.
        QStringList script{QStringLiteral("CREATE TABLE FAILURES_LOST (ID INTEGER);")};
        for (int i = 1; i <= 3000; ++i) {
            script << QStringLiteral("INSERT INTO FAILURES_LOST VALUES (%1);").arg(i);
            if (i == 1000) script << QStringLiteral("COMMIT;");
        }
        m_view->onExecuted = [&](const QStringList &lines) {
            // value(0) is safe for an empty entry. The header line of #1500 is matched, so the
            // server dies once that entry has been logged and the next thing sent finds it gone.
            if (lines.value(0).startsWith(QLatin1String("/* #1500. command"))) server->kill();
        };
        bool aborted = false;
        try {
            runner.run(script, optionsOf(0));
        } catch (const SilentAbort &) {
            aborted = true;
        }
        // The view belongs to the fixture and outlives this function, while the hook refers to the
        // local server.
        m_view->onExecuted = nullptr;
        QVERIFY(aborted);

        // Nothing after the statement that met the dead server was tried.
        const int n = m_state->wcommandcount;
        // One by one, #1501 is the statement that meets the dead server. In a block, the rest of
        // the block of #1500 is already done and logged, so the run ends later, by at most one
        // block.
        if (batched) QVERIFY2(n > 1501 && n <= 1501 + StatementBatch::DefaultSize, qPrintable(QString::number(n)));
        else QCOMPARE(n, 1501);
        const QString errors = m_view->error.join(u'\n');
        // The pattern is filled with the number of the failing statement and captures the number
        // of the last committed one, on which all further checks are based.
        const QRegularExpression message(QStringLiteral(
            "The connection to the database server was lost at statement #%1\\. The last statement committed was "
            "#(\\d+); the server rolled back the changes of the statements after it\\. Nothing after it was run\\.").arg(n));
        const QRegularExpressionMatch m = message.match(errors);
        QVERIFY2(m.hasMatch(), qPrintable(errors));
        // The script's COMMIT at the latest (the connection may commit on its own in between).
        const int last = m.captured(1).toInt();
        // #1 creates the table and #2 to #1001 insert, which makes the COMMIT #1002. Nothing
        // earlier can be the last commit, and #1500 cannot have been committed yet.
        QVERIFY2(last >= 1002 && last < 1500, qPrintable(errors));
        // The closing note covers the statements logged as done but not kept: from the one after
        // the last commit to the one before the failure.
        QCOMPARE(m_view->executed.last(),
                 QStringLiteral("/* #%1 to #%2: rolled back by the server when the connection was lost; their "
                                "changes are not stored */").arg(last + 1).arg(n - 1));
        QCOMPARE(m_state->wcommandsuccess, last);
        // Statements rolled back are moved from done to failed, and the failing one is added. With
        // the last commit at #1002 and the failure at #1501, these are 498 + 1 = 499.
        QCOMPARE(m_state->wcommanderror, n - last);
        QCOMPARE(runner.failures(), n - last);

        // What the server kept: the rows of the statements up to the last commit.
        const int expected = last - 2;   // #2..#1001 and #1003..last insert one row each
        // Detaches the query from the dead connection before the stored rows are read by other
        // means.
        q.setConnection(nullptr);
        if (fb) {
            QCOMPARE(testsupport::firebirdValue(file, QStringLiteral("SELECT COUNT(*) FROM FAILURES_LOST")).toInt(),
                     expected);
        } else {
            // The same data folder served again after the crash.
            server = std::make_unique<testsupport::PrivateServer>(kind, dir.filePath(QStringLiteral("server")));
            KVARTA_PRIVATE_SERVER(*server);
            Connection again;
            again.setParams(server->params());
            try {
                again.open();
                Execution e = again.execute(QStringLiteral("SELECT COUNT(*) FROM FAILURES_LOST"));
                QVector<QVariant> row;
                // The cursor is checked before it is used, so a statement that returned no result
                // set fails the test instead of crashing it.
                QVERIFY(e.cursor && e.cursor->fetch(row));
                QCOMPARE(row.value(0).toInt(), expected);
            } catch (const Error &e) {
                QFAIL(qPrintable(e.message()));
            }
        }
    }
};

// The runner reports through the view interface and needs no widgets, so a QCoreApplication is
// enough. The moc include below is required because the test class is declared in this source
// file.
QTEST_GUILESS_MAIN(TstScriptRunner)
#include "tst_scriptrunner.moc"
