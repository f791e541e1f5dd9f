// The query layer against real databases: an embedded Firebird file for most cases, the test
// servers for the MySQL and remote Firebird paths.
#include <QSignalSpy>
#include <QtTest>

#include <charconv>
#include <cstring>

#include "db/dataaccess.h"
#include "db/qtcursor.h"
#include "db/querymodel.h"
#include "testsupport.h"
#include "util/errors.h"
#include "util/prompt.h"
#include "util/scriptedprompter.h"

using namespace kvarta;

// Checks reading, navigating, parameter binding, batching and error reporting in the query layer
// by running real SQL and comparing what comes back. initTestCase builds one temporary Firebird
// file and opens one connection on it, which the local cases share while setting up their own
// Query objects. The shared tables have fixed contents that several cases count or look up, so a
// case that changes such a row has to put it back. Cases that need a server open a connection of
// their own and depend on environment settings. TableExists and StoredTableName take no
// connection, so the data module must be bound to the right one first.
class TstQuery : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_db;
    // Both objects get the test object as parent, which owns and deletes them; the cases use them
    // without taking ownership.
    Connection *m_conn = nullptr;
    DataModule *m_da = nullptr;

private slots:
    // QtTest calls this once before the cases. A failed check here means the cases do not run, so
    // none of them has to test again whether the file and the connection exist.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_db = testsupport::newFirebirdFile(m_dir);
        // TYPES has one row with a value in each column and one with NULL in all but I. BIG holds
        // the IDs 0 to 4999, so ordered by ID a row's value equals its position, which the
        // navigation checks rely on. The loop runs inside the server as one statement instead of
        // 5000 round trips.
        testsupport::runFirebird(m_db, {
            "CREATE TABLE TYPES (I INTEGER, BI BIGINT, N NUMERIC(18,4), N2 NUMERIC(9,2), D DOUBLE PRECISION,"
            " F FLOAT, C CHAR(5), V VARCHAR(10), BT BLOB SUB_TYPE 1, BB BLOB SUB_TYPE 0, DT DATE, TM TIME,"
            " TS TIMESTAMP, BO BOOLEAN, S SMALLINT)",
            "INSERT INTO TYPES VALUES (1, 9223372036854775807, 1234.5678, 12.34, 1.5, 2.5, 'ő', 'x''y',"
            " 'szöveg blob', x'0102', '2000-02-29', '12:00:00', '2024-01-01 12:00:00', TRUE, 7)",
            "INSERT INTO TYPES (I) VALUES (2)",
            "CREATE TABLE NAMES (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), CITY VARCHAR(20))",
            "INSERT INTO NAMES VALUES (1, 'alma', 'Pécs')",
            "INSERT INTO NAMES VALUES (2, 'Alfa', 'Győr')",
            "INSERT INTO NAMES VALUES (3, 'béka', 'Pécs')",
            "CREATE TABLE BIG (ID INTEGER NOT NULL PRIMARY KEY)",
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 5000) DO BEGIN INSERT INTO BIG VALUES (:I); I = I + 1; END END",
            "CREATE VIEW V_NAMES AS SELECT NAME FROM NAMES",
        });
        // The data module has to exist before FDKonnekt runs, because connecting also attaches its
        // q_sql to the connection, as the last check here shows.
        m_da = new DataModule(this);
        m_conn = new Connection(this);
        QVERIFY(FDKonnekt(*m_conn, m_db, "IB"));
        QVERIFY(m_conn->connected());
        QCOMPARE(m_da->q_sql->connection(), m_conn);   // SetAllConnection bound the data module
    }

    // Reads the two TYPES rows in order of I: the first for field descriptions and values, the
    // second for NULLs. Later the same Query is given other statements, to check column names and
    // padded text.
    void fieldTypesAndValues()
    {
        Query q(this, "q_types");
        q.setConnection(m_conn);
        q.setSql({"SELECT * FROM TYPES", "ORDER BY I"});
        q.open();
        // The order must follow the columns of CREATE TABLE TYPES, since SELECT * is compared by
        // position. Both NUMERIC columns are expected as ftBCD, while FLOAT and DOUBLE PRECISION
        // stay two different types.
        const QList<QPair<QString, FieldType>> expected = {
            {"I", FieldType::ftInteger}, {"BI", FieldType::ftLargeint}, {"N", FieldType::ftBCD},
            {"N2", FieldType::ftBCD}, {"D", FieldType::ftFloat}, {"F", FieldType::ftSingle},
            {"C", FieldType::ftFixedChar}, {"V", FieldType::ftString}, {"BT", FieldType::ftMemo},
            {"BB", FieldType::ftBlob}, {"DT", FieldType::ftDate}, {"TM", FieldType::ftTime},
            {"TS", FieldType::ftTimeStamp}, {"BO", FieldType::ftBoolean}, {"S", FieldType::ftSmallint}};
        // Comparing the counts first keeps the index in the loop below within both lists.
        QCOMPARE(q.fieldCount(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(q.fields().at(i).name, expected.at(i).first);
            // Comparing the names of the types makes a failure print readable text in place of
            // bare enum values.
            QCOMPARE(fieldTypeName(q.fields().at(i).dataType), fieldTypeName(expected.at(i).second));
        }
        QCOMPARE(q.fields().at(q.fieldIndex("V")).size, 10);
        QCOMPARE(q.fields().at(q.fieldIndex("N")).scale, 4);
        // The largest signed 64-bit integer. A detour through double would round it to
        // 9223372036854775808, so this shows that the value stays an integer all the way.
        QCOMPARE(q.value("BI").toLongLong(), Q_INT64_C(9223372036854775807));
        QCOMPARE(q.value("C").toString(), QStringLiteral("ő"));   // CHAR padding removed
        QCOMPARE(q.asString("V"), QStringLiteral("x'y"));
        QCOMPARE(q.asString("BT"), QStringLiteral("szöveg blob"));
        // The length is given explicitly and the expected bytes are compared as binary data, not
        // as text.
        QCOMPARE(q.value("BB").toByteArray(), QByteArray("\x01\x02", 2));
        // asString writes dates with dots, so the stored 2000-02-29 reads 2000.02.29; the
        // timestamp below gets the same form followed by its time.
        QCOMPARE(q.asString("DT"), QStringLiteral("2000.02.29"));
        QCOMPARE(q.asString("TS"), QStringLiteral("2024.01.01 12:00:00"));
        QCOMPARE(q.value("N2").toString(), QStringLiteral("12.34"));
        QCOMPARE(q.value("BO").toBool(), true);
        // Moves to the row with I = 2, where the other columns are NULL. isNull accepts a name or
        // an index, and asString turns NULL into an empty string, so only isNull can tell NULL
        // from empty text.
        q.next();
        QVERIFY(q.isNull("BI"));
        QVERIFY(q.isNull(q.fieldIndex("BT")));
        QVERIFY(q.asString("V").isEmpty());
        // An unknown column name is a programming error and throws; it does not pass as a NULL
        // value.
        QVERIFY_THROWS_EXCEPTION(ProgramError, q.value("NOPE"));

        q.setSql({"SELECT I AS \"Név\" FROM TYPES"});
        q.open();
        QCOMPARE(q.fields().at(0).name, QStringLiteral("Név"));   // accented column names survive

        // Fixed-length text in other character sets keeps all its characters.
        q.setSql({"SELECT CAST('CASCADE' AS CHAR(11) CHARACTER SET NONE) R,",
                  "       CAST('árvíz' AS CHAR(7) CHARACTER SET UTF8) U FROM RDB$DATABASE"});
        // R holds 7 letters in 11 places and U holds 5 in 7. Both must lose just the filling
        // blanks; the two accented letters take two bytes each in UTF8, so U has 7 bytes for 5
        // characters and a mix-up of the two lengths would show.
        q.open();
        QCOMPARE(q.asString("R"), QStringLiteral("CASCADE"));
        QCOMPARE(q.asString("U"), QStringLiteral("árvíz"));
    }

    // Follows one Query through its navigation rules: a large result in both directions, a short
    // one walked to its end, a forward-only pass and an empty result. The statement is replaced
    // each time and the query opened again.
    void cursorAndCounts()
    {
        Query q(this, "q_big");
        q.setConnection(m_conn);
        q.setSql({"SELECT ID FROM BIG ORDER BY ID"});
        q.open();
        QVERIFY(q.fetchedCount() < 5000);           // lazily fetched
        QCOMPARE(q.recordCount(), 5000);            // counted by reading on: the statement runs once
        QCOMPARE(q.fetchedCount(), 5000);
        // Counting read all the rows into memory but did not move the current row, which is still
        // the first.
        QVERIFY(q.bof());
        QCOMPARE(q.value(0).toInt(), 0);
        q.next();
        QCOMPARE(q.value(0).toInt(), 1);
        q.prior();
        QCOMPARE(q.value(0).toInt(), 0);
        // Stepping back from the first row stays there and leaves bof set; it does not throw.
        q.prior();
        QVERIFY(q.bof());
        q.last();
        QCOMPARE(q.value(0).toInt(), 4999);
        // After last() the query is on row 4999 with eof already set, although that row can still
        // be read. Reaching the last row with next() behaves differently, as the loop further down
        // shows.
        QVERIFY(q.eof());
        q.first();
        QVERIFY(!q.eof());
        QVERIFY(q.moveTo(4000));
        QCOMPARE(q.value(0).toInt(), 4000);
        // Positions count from 0, so 4999 is the last valid one and 5000 is refused with false.
        QVERIFY(!q.moveTo(5000));

        // Walking to the end: eof only after next() on the last row.
        q.setSql({"SELECT ID FROM BIG WHERE ID < 3 ORDER BY ID"});
        q.open();
        int seen = 0;
        // The rows 0, 1 and 2 each enter the body; the next() made on row 2 sets eof. If eof were
        // set on arriving at the last row, the loop would count 2.
        while (!q.eof()) {
            ++seen;
            q.next();
        }
        QCOMPARE(seen, 3);
        QCOMPARE(q.recordCount(), 3);

        // Unidirectional: one pass over everything, keeping only the rows near the current one.
        q.setUnidirectional(true);
        q.setSql({"SELECT ID FROM BIG ORDER BY ID"});
        q.open();
        qint64 sum = 0;
        int rows = 0;
        for (; !q.eof(); q.next()) {
            sum += q.value(0).toInt();
            ++rows;
        }
        QCOMPARE(rows, 5000);
        // The sum of 0 to 4999 is 12497500. Together with the row count it shows that no row was
        // skipped or delivered twice while passed rows were being released.
        QCOMPARE(sum, qint64(4999) * 5000 / 2);
        QVERIFY(!q.valueAt(0, 0).isValid());       // the passed rows were let go
        // Going back would need a row that is no longer held, so prior() throws in this mode.
        // recordCount still answers 5000 after the pass.
        QVERIFY_THROWS_EXCEPTION(ProgramError, q.prior());
        QCOMPARE(q.recordCount(), 5000);
        q.setUnidirectional(false);

        q.setSql({"SELECT ID FROM BIG WHERE ID < 0"});
        q.open();
        // With no rows, eof is set straight after open(), so a loop of the form used above never
        // enters its body.
        QVERIFY(q.eof());
        QVERIFY(q.isEmpty());
        QCOMPARE(q.recordCount(), 0);
        q.close();
        // Reading from a closed query throws, so it cannot be mistaken for reading a NULL.
        QVERIFY_THROWS_EXCEPTION(ProgramError, q.value(0));
    }

    // QParamOpen takes parameter names and values side by side. The last argument is 0 for the
    // SELECT here, which is opened, and 1 for the UPDATE, where the result is the number of rows
    // changed; -1 reports arrays of different length.
    void paramsAndQParamOpen()
    {
        Query q(this, "q_p");
        q.setConnection(m_conn);
        q.setSql({"SELECT ID, NAME FROM NAMES", " WHERE CITY = :city", "   AND NAME = :name"});
        QCOMPARE(q.params().size(), 2);
        // NAME = NULL is never true in SQL, so a null parameter finds nothing and the result is 0,
        // without an error.
        QCOMPARE(QParamOpen(q, {"city", "name"}, {QStringLiteral("Pécs"), QVariant()}, 0), 0);
        QCOMPARE(q.paramByName("name").dataType, FieldType::ftString);   // a null goes as a null string
        QVERIFY(q.paramByName("name").isNull);
        // The names are given in capitals while the statement has them in small letters:
        // parameters are matched without regard to case.
        QCOMPARE(QParamOpen(q, {"CITY", "NAME"}, {QStringLiteral("Pécs"), QStringLiteral("béka")}, 0), 1);
        QCOMPARE(q.value("ID").toInt(), 3);
        // A changed line keeps the values of parameters that stay.
        q.setSqlLine(2, "   AND NAME <> :name");
        QCOMPARE(q.paramByName("name").value.toString(), QStringLiteral("béka"));
        QVERIFY_THROWS_EXCEPTION(ProgramError, QParamOpen(q, {"nosuch"}, {1}, 0));

        // Parameter values are bound, never spliced into the text.
        Query u(this, "q_u");
        u.setConnection(m_conn);
        u.setSql({"UPDATE NAMES SET CITY = :c WHERE NAME = :n"});
        // The whole string is compared with NAME as one value. No row has that name, so 0 rows
        // change; had it become part of the SQL, the condition would have been true for all the
        // rows.
        QCOMPARE(QParamOpen(u, {"c", "n"}, {QStringLiteral("x"), QStringLiteral("' OR '1'='1")}, 1), 0);
        QCOMPARE(QParamOpen(u, {"c", "n"}, {QStringLiteral("Győr"), QStringLiteral("Alfa")}, 1), 1);
        // Writes a real NULL into CITY, which the IS NULL count below confirms with 1. The city of
        // alma is set back to Pécs afterwards, because locate() searches these rows by city.
        QCOMPARE(QParamOpen(u, {"c", "n"}, {QVariant(), QStringLiteral("alma")}, 1), 1);
        Query n(this, "q_null");
        n.setConnection(m_conn);
        n.setSql({"SELECT COUNT(*) FROM NAMES WHERE CITY IS NULL"});
        n.open();
        QCOMPARE(n.value(0).toInt(), 1);
        QCOMPARE(QParamOpen(u, {"c", "n"}, {QStringLiteral("Pécs"), QStringLiteral("alma")}, 1), 1);

        ScriptedPrompter sp;
        // setPrompter hands back the previous prompter. The scripted one is a local variable, so
        // the old one has to be in place again before it goes out of scope.
        Prompter *old = setPrompter(&sp);
        QCOMPARE(QParamOpen(u, {"c", "n"}, {QStringLiteral("x")}, 1), -1);
        setPrompter(old);
        QCOMPARE(sp.messages.size(), 1);
        // The message names the query and both lengths, here two names against one value, with a
        // carriage return between its two parts.
        QCOMPARE(sp.messages.at(0), QStringLiteral("QparamOpen error, parameter arrays have different size") + QChar(13)
                                        + "Query=q_u, parameter array:2, value array:1");
    }

    // The two flags are, in order, ignore case and accept a partial value. The rows by ID are
    // alma, Alfa and béka, so which row is found also shows which flag took effect.
    void locate()
    {
        Query q(this, "q_l");
        q.setConnection(m_conn);
        q.setSql({"SELECT * FROM NAMES ORDER BY ID"});
        q.open();
        // Both alma and Alfa begin with these letters once case is ignored; the first in row order
        // wins.
        QVERIFY(q.locate({"NAME"}, {QStringLiteral("al")}, {true, true}));
        QCOMPARE(q.value("ID").toInt(), 1);
        QVERIFY(!q.locate({"NAME"}, {QStringLiteral("AL")}, {false, true}));   // case-sensitive
        QCOMPARE(q.value("ID").toInt(), 1);                                    // stays
        QVERIFY(!q.locate({"NAME"}, {QStringLiteral("alm")}, {true, false}));  // whole value needed
        // Several columns must all match in the same row. Alma also has the city Pécs, so only the
        // name decides for row 3, and the ignored case covers the accented letter as well.
        QVERIFY(q.locate({"CITY", "NAME"}, {QStringLiteral("Pécs"), QStringLiteral("BÉKA")}, {true, false}));
        QCOMPARE(q.value("ID").toInt(), 3);
        QVERIFY(q.locate({"ID"}, {2}));
        QCOMPARE(q.asString("NAME"), QStringLiteral("Alfa"));
    }

    void notifications()
    {
        Query q(this, "q_n");
        q.setConnection(m_conn);
        q.setSql({"SELECT ID FROM BIG WHERE ID < 10 ORDER BY ID"});
        // The spies have to be attached before open(), otherwise the signals sent while opening
        // would be missed.
        QSignalSpy opened(&q, &Query::afterOpen);
        QSignalSpy scrolled(&q, &Query::afterScroll);
        q.open();
        QCOMPARE(opened.count(), 1);
        // Opening may already send scroll signals, so their number is kept as a base and only the
        // difference is checked.
        const int afterOpenScrolls = scrolled.count();
        q.next();
        QCOMPARE(scrolled.count(), afterOpenScrolls + 1);
        q.disableControls();
        q.next();
        q.next();
        QCOMPARE(scrolled.count(), afterOpenScrolls + 1);   // quiet while disabled
        QSignalSpy enabled(&q, &Query::controlsEnabled);
        // The two silent moves did change the row: one next() before and two while disabled lead
        // from ID 0 to 3. Listeners get a single controlsEnabled signal to catch up with, in place
        // of the scroll signals they missed.
        q.enableControls();
        QCOMPARE(enabled.count(), 1);
        QCOMPARE(q.value(0).toInt(), 3);
    }

    // The model shows as many rows as the query has fetched so far. It grows through its own
    // fetchMore and also when the query's cursor moves ahead, and it becomes empty when the query
    // closes.
    void lazyModel()
    {
        Query q(this, "q_sql1");
        q.setConnection(m_conn);
        q.setSql({"SELECT ID FROM BIG ORDER BY ID"});
        QueryModel model;
        model.setQuery(&q);
        QCOMPARE(model.rowCount(), 0);
        q.open();
        const int first = model.rowCount();
        // A view must see some rows after opening, but not the whole table, or nothing would be
        // left for fetchMore to bring.
        QVERIFY(first > 0 && first < 5000);
        QVERIFY(model.canFetchMore({}));
        model.fetchMore({});
        QVERIFY(model.rowCount() > first);
        QCOMPARE(model.data(model.index(10, 0)).toString(), QStringLiteral("10"));
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("ID"));
        q.moveTo(4999);   // fetching by the cursor reaches the model as inserted rows
        QCOMPARE(model.rowCount(), q.fetchedCount());
        // Holding row 4999 does not by itself tell that no row follows, so one more fetch is asked
        // for before the end is checked.
        model.fetchMore({});
        QVERIFY(!model.canFetchMore({}));
        QCOMPARE(model.rowCount(), 5000);
        q.close();
        QCOMPARE(model.rowCount(), 0);
    }

    void tableExists()
    {
        // Stored in capitals as NAMES, the table is found from small letters too.
        QVERIFY(TableExists("names"));
        QVERIFY(TableExists("V_NAMES"));       // views count
        QVERIFY(!TableExists("NOPE"));
        // The quote in the name must stay part of the looked-up value. If it ended the SQL string,
        // the condition would be true and the answer wrong.
        QVERIFY(!TableExists("NAMES' OR '1'='1"));
        QVERIFY(m_da->q_sql->active());       // left open
        const QStringList user = m_conn->tableNames(false);
        QVERIFY(user.contains("NAMES") && user.contains("V_NAMES") && !user.contains("RDB$RELATIONS"));
        QVERIFY(m_conn->tableNames(true).contains("RDB$RELATIONS"));
    }

    // Runs DDL, inserts, a failing statement and a SELECT in one batch. The failure must undo just
    // itself, and endBatch must leave the rest committed.
    void batchKeepsWorkAndDdlIsUsable()
    {
        Query q(this, "q_b");
        q.setConnection(m_conn);
        m_conn->beginBatch();
        q.setSql({"CREATE TABLE BATCHED (A INTEGER)"});
        q.execSql();
        q.setSql({"INSERT INTO BATCHED VALUES (1)"});   // the new table is usable at once
        q.execSql();
        QCOMPARE(q.rowsAffected(), 1);
        q.setSql({"INSERT INTO BATCHED VALUES ('not a number')"});
        QVERIFY_THROWS_EXCEPTION(DatabaseError, q.execSql());
        q.setSql({"INSERT INTO BATCHED VALUES (2)"});
        q.execSql();
        q.setSql({"SELECT COUNT(*) FROM BATCHED"});
        q.open();
        // Counts the rows 1 and 2: the refused text left nothing behind, and the insert made
        // before it was kept.
        QCOMPARE(q.value(0).toInt(), 2);               // a SELECT sees what the batch did
        q.setSql({"INSERT INTO BATCHED VALUES (3)"});
        q.execSql();
        m_conn->endBatch();

        // Another connection sees every successful statement: nothing was left uncommitted.
        Connection other;
        // Only a second connection can prove a commit, since the one that did the work sees its
        // own uncommitted rows too. It expects 1, 2 and 3.
        other.setParams(m_conn->params());
        other.open();
        Query check(&other, "q_check");
        check.setConnection(&other);
        check.setSql({"SELECT COUNT(*) FROM BATCHED"});
        check.open();
        QCOMPARE(check.value(0).toInt(), 3);
    }

    // Inside a batch, what changed data is committed once its transaction is two seconds old, on
    // either kind of backend: another connection sees it while the batch goes on.
    void batchCommitsEveryTwoSeconds_data()
    {
        QTest::addColumn<bool>("mysql");
        QTest::newRow("firebird") << false;
        QTest::newRow("mariadb") << true;
    }

    // One connection writes inside a batch while another counts what it can see. The commit is
    // made as part of a statement run after the two seconds, so time passing alone is not what the
    // case tests.
    void batchCommitsEveryTwoSeconds()
    {
        QFETCH(bool, mysql);
        QStringList params = m_conn->params();
        if (mysql) {
            // Asked for in the MariaDB row alone, so the Firebird row can run without any server.
            KVARTA_REQUIRE_SERVER(testsupport::mysqlVars());
            params = testsupport::mysqlParams();
        }
        // The process number keeps test runs that use the same server at the same time from
        // sharing a table.
        const QString table = QStringLiteral("KV_PERIODIC_%1").arg(QCoreApplication::applicationPid());
        Connection c, other;
        c.setParams(params);
        c.open();
        other.setParams(params);
        other.open();
        if (mysql) c.execute("DROP TABLE IF EXISTS " + table);
        c.execute("CREATE TABLE " + table + " (A INTEGER)");
        const auto stored = [&] {
            Execution e = other.execute("SELECT COUNT(*) FROM " + table);
            QVector<QVariant> row, rest;
            e.cursor->fetch(row);
            // Reads on until no row is left, so the count is finished before the next statement
            // goes out on this connection.
            while (e.cursor->fetch(rest)) {}
            return row.value(0).toInt();
        };
        c.beginBatch();
        c.execute("INSERT INTO " + table + " VALUES (1)");
        QVERIFY(c.batchUncommitted());
        // The first insert is still uncommitted and therefore invisible from outside.
        QCOMPARE(stored(), 0);
        // Slightly more than the two-second limit, so that the next statement finds the
        // transaction old enough.
        QTest::qSleep(2100);
        c.execute("INSERT INTO " + table + " VALUES (2)");   // the transaction is over two seconds old
        QVERIFY(!c.batchUncommitted());
        // Both rows appear together: the insert that triggered the commit is included in it. The
        // third one then begins new work, which endBatch commits.
        QCOMPARE(stored(), 2);
        c.execute("INSERT INTO " + table + " VALUES (3)");
        c.endBatch();
        QCOMPARE(stored(), 3);
        c.close();
        if (mysql) other.execute("DROP TABLE " + table);
    }

    void failedConnections()
    {
        Connection c;
        QVERIFY_THROWS_EXCEPTION(DatabaseError, FDKonnekt(c, m_dir.filePath("missing.fdb"), "IB"));
        QVERIFY(!c.connected());
        // That an exception comes was checked just above; this second attempt catches it by hand
        // to look at its text and class name.
        try {
            FDKonnekt(c, m_dir.filePath("missing.fdb"), "IB");
        } catch (const DatabaseError &e) {
            QVERIFY2(!e.message().isEmpty(), "the server's message is passed on");
            QCOMPARE(e.className(), QStringLiteral("EDatabaseError"));
        }
        // An empty database text is tried (and fails) but reports false beforehand.
        Connection empty;
        QVERIFY_THROWS_EXCEPTION(DatabaseError, FDKonnekt(empty, "", "IB"));
    }

    // Covers what differs on MariaDB: type mapping, exact numbers, the letter case of table names
    // and long TIME values. The tables stay on the server between runs, hence a DROP IF EXISTS
    // before each CREATE.
    void mysqlServer()
    {
        KVARTA_REQUIRE_SERVER(testsupport::mysqlVars());
        DataModule da;
        Connection c;
        c.setParams(testsupport::mysqlParams());
        c.open();
        Query q(&c, "q_my");
        q.setConnection(&c);
        q.setSql({"DROP TABLE IF EXISTS KV_TYPES"});
        q.execSql();
        q.setSql({"CREATE TABLE KV_TYPES (I INT, BI BIGINT, DEC1 DECIMAL(20,6), V VARCHAR(10), T TEXT, D DATE,"
                  " DT DATETIME, DB DOUBLE)"});
        q.execSql();
        q.setSql({"INSERT INTO KV_TYPES VALUES (1, 9007199254740993, 12345678901234.123456, 'ő''x', 'hosszú',"
                  " '2000-02-29', '2024-01-01 12:00:00', 0.5), (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"});
        q.execSql();
        QCOMPARE(q.rowsAffected(), 2);
        q.setSql({"SELECT * FROM KV_TYPES WHERE I >= :i ORDER BY I"});
        q.setParamValue("i", 1);
        q.open();
        QCOMPARE(q.recordCount(), 2);
        QCOMPARE(fieldTypeName(q.fields().at(0).dataType), QStringLiteral("ftInteger"));
        QCOMPARE(fieldTypeName(q.fields().at(1).dataType), QStringLiteral("ftLargeint"));
        QCOMPARE(fieldTypeName(q.fields().at(3).dataType), QStringLiteral("ftString"));
        QCOMPARE(fieldTypeName(q.fields().at(4).dataType), QStringLiteral("ftMemo"));
        // This is 2^53 + 1, the first whole number a double cannot hold; it would come back as
        // 9007199254740992. The DECIMAL below has 20 digits, also more than a double keeps.
        QCOMPARE(q.value("BI").toLongLong(), Q_INT64_C(9007199254740993));
        QCOMPARE(q.value("DEC1").toString(), QStringLiteral("12345678901234.123456"));   // exact
        QCOMPARE(q.asString("V"), QStringLiteral("ő'x"));
        QCOMPARE(q.asString("D"), QStringLiteral("2000.02.29"));
        // TableExists and StoredTableName ask through the data module, so it must be pointed at
        // this server before they are called.
        SetAllConnection(c);
        QVERIFY(TableExists("KV_TYPES"));
        QVERIFY(!TableExists("KV_NOPE"));
        QVERIFY(c.tableNames(false).contains("KV_TYPES"));
        // MariaDB keeps a table name's letter case: the name as stored is found from any case.
        q.setSql({"DROP TABLE IF EXISTS kv_kisbetus"});
        q.execSql();
        q.setSql({"CREATE TABLE kv_kisbetus (A INT)"});
        q.execSql();
        QCOMPARE(StoredTableName("kv_kisbetus"), QStringLiteral("kv_kisbetus"));
        QCOMPARE(StoredTableName("KV_KISBETUS"), QStringLiteral("kv_kisbetus"));
        QCOMPARE(StoredTableName("kv_types"), QStringLiteral("KV_TYPES"));
        // A name that is not found gives an empty string, so the result tells existence as well as
        // spelling.
        QCOMPARE(StoredTableName("kv_nope"), QString());
        q.setSql({"DROP TABLE kv_kisbetus"});
        q.execSql();

        // TIME holds durations beyond a day: kept as the server gives them, not turned into NULL.
        q.setSql({"SELECT CAST('838:59:59' AS TIME) A, CAST('-12:30:00' AS TIME) B, CAST('23:59:59' AS TIME) C,"
                  " CAST(NULL AS TIME) D"});
        q.open();
        QCOMPARE(fieldTypeName(q.fields().at(0).dataType), QStringLiteral("ftTime"));
        // A time of day ends at 23:59:59 and has no sign, so a QTime could not hold this value or
        // the negative one after it. The field type is still ftTime, but the text is what has to
        // be compared.
        QCOMPARE(q.asString("A"), QStringLiteral("838:59:59"));
        QCOMPARE(q.asString("B"), QStringLiteral("-12:30:00"));
        QCOMPARE(q.asString("C"), QStringLiteral("23:59:59"));
        QVERIFY(!q.isNull("A") && !q.isNull("B"));
        QVERIFY(q.isNull("D"));
    }

    // MariaDB's text protocol sends FLOAT with six significant digits; results with a FLOAT
    // column are read through the binary protocol, which must give every other column exactly as
    // the text protocol does.
    void mysqlBinaryProtocol()
    {
        KVARTA_REQUIRE_SERVER(testsupport::mysqlVars());
        DataModule da;
        Connection c;
        c.setParams(testsupport::mysqlParams());
        c.open();
        c.execute("DROP TABLE IF EXISTS KV_PROTO");
        // There is no FLOAT column on purpose: the ordinary execute() then stays on the text
        // protocol and gives the reference for the binary reader.
        c.execute("CREATE TABLE KV_PROTO (TI TINYINT, TU TINYINT UNSIGNED, SI SMALLINT, MI MEDIUMINT, I INT,"
                  " IU INT UNSIGNED, BI BIGINT, BU BIGINT UNSIGNED, DE DECIMAL(30,10), DB DOUBLE, B BIT(10), Y YEAR,"
                  " D DATE, DT DATETIME(6), DT0 DATETIME, TS TIMESTAMP(3) NULL, TM TIME(6), CH CHAR(5), V VARCHAR(40),"
                  " VB VARCHAR(20) COLLATE utf8mb4_bin, BIN VARBINARY(20), T TEXT, BL LONGBLOB, J JSON, E ENUM('a','b'),"
                  " ST SET('x','y'))");
        // An empty mode turns off the strict checks. The data below needs that: it has a zero
        // date, and the repeated text of 140000 characters is longer than TEXT holds, so the
        // server cuts it where strict mode would refuse the row.
        c.execute("SET SESSION sql_mode = ''");
        // The rows hold extreme values, NULL everywhere, and then zeros and empty strings. The
        // last two together show whether a reader confuses empty with NULL; the long text and blob
        // values test cells well beyond 64 KB of input.
        c.execute("INSERT INTO KV_PROTO VALUES (-128, 255, -32768, -8388608, -2147483648, 4294967295,"
                  " -9223372036854775808, 18446744073709551615, -12345678901234567890.1234567891, -2.5e-300, b'1000000001',"
                  " 2155, '0000-00-00', '9999-12-31 23:59:59.999999', '2024-02-29 23:59:59', '2038-01-19 03:14:07.999',"
                  " '-838:59:59.000001', 'ab', 'ő''x €', 'Győr', X'00FF0D0A', REPEAT('hosszú ', 20000),"
                  " REPEAT(X'00FF', 70000), '{\"a\": 1}', 'b', 'x,y'),"
                  " (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,"
                  " NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
                  " (0, 0, 0, 0, 0, 0, 0, 0, 0, 0.1, b'0', 1901, '1000-01-01', '1000-01-01 00:00:00.000001', NOW(),"
                  " NULL, '838:59:59', '', '', '', X'', '', X'', '[]', 'a', '')");
        const QString select = "SELECT * FROM KV_PROTO";
        const auto rows = [](Cursor &cur) {
            QVector<QVector<QVariant>> out;
            QVector<QVariant> row;
            while (cur.fetch(row)) out << row;
            return out;
        };
        Execution text = c.execute(select);
        QVERIFY(text.cursor);
        // Uses the same session as the text query, so both readers see the same rows under the
        // same settings.
        std::unique_ptr<Cursor> binary = selectThroughMysqlBinary(c.database(), select);
        QVERIFY(binary);
        QCOMPARE(binary->fields().size(), text.cursor->fields().size());
        // The descriptions must agree as well, because callers choose by field type, size and
        // scale and should not notice which protocol delivered the result.
        for (int i = 0; i < text.cursor->fields().size(); ++i) {
            const FieldDef &a = text.cursor->fields().at(i);
            const FieldDef &b = binary->fields().at(i);
            QCOMPARE(b.name, a.name);
            QCOMPARE(fieldTypeName(b.dataType), fieldTypeName(a.dataType));
            QCOMPARE(b.size, a.size);
            QCOMPARE(b.scale, a.scale);
            QCOMPARE(b.required, a.required);
        }
        const auto textRows = rows(*text.cursor);
        const auto binaryRows = rows(*binary);
        QCOMPARE(binaryRows.size(), 3);
        QCOMPARE(textRows.size(), 3);
        for (int r = 0; r < 3; ++r)
            for (int i = 0; i < textRows[r].size(); ++i) {
                const QVariant &a = textRows[r][i];
                const QVariant &b = binaryRows[r][i];
                const QByteArray where = "row " + QByteArray::number(r) + ", " + text.cursor->fields().at(i).name.toUtf8();
                // Type and null state are checked apart from the value: QVariant can find numbers
                // of different types equal, and a null string equals an empty one, so the last
                // comparison alone would let such differences through.
                QVERIFY2(a.metaType() == b.metaType(), where + ": " + a.typeName() + " / " + b.typeName());
                QVERIFY2(a.isNull() == b.isNull(), where);
                QVERIFY2(a == b, where + ": " + a.toString().left(60).toUtf8() + " / " + b.toString().left(60).toUtf8());
            }

        // FLOAT: the stored bits arrive, through the ordinary path.
        c.execute("DROP TABLE IF EXISTS KV_FLOATS");
        c.execute("CREATE TABLE KV_FLOATS (N INT, F FLOAT, V VARCHAR(5))");
        // 16777216 has eight digits; sent with six it would arrive as 16777200. The other values
        // include the ends of the single-precision range and a third, which has no exact decimal
        // form.
        c.execute("INSERT INTO KV_FLOATS VALUES (1, 1e0/3e0, 'a'), (2, 3.4028234663852886e38, 'b'),"
                  " (3, 1.1754943508222875e-38, NULL), (4, 16777216e0, 'd'), (5, 1.401298464324817e-45, 'e'), (6, NULL, 'f'), (7, 0.1, 'g')");
        // Indexed by N - 1. The 0 in the sixth place only fills the position of the NULL row,
        // which the loop handles before it compares.
        const float expected[] = {1.0f / 3.0f, 3.4028234663852886e38f, 1.1754943508222875e-38f, 16777216.0f, 1.401298464324817e-45f, 0, 0.1f};
        Execution floats = c.execute("SELECT F, V FROM KV_FLOATS ORDER BY N");
        QCOMPARE(fieldTypeName(floats.cursor->fields().at(0).dataType), QStringLiteral("ftSingle"));
        QVector<QVariant> row;
        for (int n = 0; n < 7; ++n) {
            QVERIFY(floats.cursor->fetch(row));
            if (n == 5) {
                QVERIFY(row[0].isNull());
                continue;
            }
            const QByteArray text = row[0].toString().toLatin1();
            float got = 0;
            // The text must parse completely and give back the same float. from_chars does not
            // depend on the locale, so a decimal comma setting cannot disturb it.
            const auto parsed = std::from_chars(text.constData(), text.constData() + text.size(), got);
            QVERIFY2(parsed.ec == std::errc() && parsed.ptr == text.constData() + text.size(), text);
            // Compares the bits, not the numbers, so no tolerance can hide a lost last digit.
            QVERIFY2(std::memcmp(&got, &expected[n], sizeof got) == 0, qPrintable(row[0].toString()));
        }
        QVERIFY(!floats.cursor->fetch(row));
        // A statement that cannot be prepared goes the text protocol's way, with its message.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, c.execute("SELECT F FROM KV_NO_SUCH_TABLE"));
        c.execute("DROP TABLE KV_FLOATS");
        c.execute("DROP TABLE KV_PROTO");
    }

    void remoteFirebirdServer()
    {
        KVARTA_REQUIRE_SERVER(testsupport::firebirdServerVars());
        KVARTA_NO_ERROR(remoteFirebirdServerCase());
    }

private:
    // Kept out of the slots, so QtTest does not start it by itself; remoteFirebirdServer calls it
    // once the server settings have been checked.
    void remoteFirebirdServerCase()
    {
        const QString server = qEnvironmentVariable("KVARTA_TEST_FB_SERVER");
        // The process number gives this run a database file of its own in the server's directory.
        const QString path = qEnvironmentVariable("KVARTA_TEST_FB_DIR") + "/remote_" +
                             QString::number(QCoreApplication::applicationPid()) + ".fdb";
        createFirebirdDatabase(server + ":" + path, "SYSDBA", defaultPassword());
        DataModule da;
        Connection c;
        // The address is one string of the form server:path. FDKonnekt must take it apart and
        // choose TCP/IP, which the two parameter checks confirm; the query on MON$ATTACHMENTS then
        // asks the server itself how the client is attached.
        QVERIFY(FDKonnekt(c, server + ":" + path, "IB"));
        QCOMPARE(c.param("Protocol"), QStringLiteral("TCPIP"));
        QCOMPARE(c.param("Server"), server);
        Query q(&c, "q_r");
        q.setConnection(&c);
        q.setSql({"SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"});
        q.open();
        QVERIFY2(q.asString(0).startsWith("TCP"), qPrintable(q.asString(0)));   // really over the network
        QVERIFY(TableExists("RDB$DATABASE"));
        q.setSql({"DROP DATABASE"});
        c.close();
        QFile::remove(path);
    }

    // A server that went away is told as such (a private server, killed while connected), for
    // the Firebird server and for MariaDB, whose driver would otherwise report a statement
    // without a result.
    void lostServerIsSaid_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("Firebird server") << "firebird";
        QTest::newRow("MariaDB") << "mariadb";
    }
    void lostServerIsSaid()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        testsupport::PrivateServer server(kind, dir.filePath(QStringLiteral("server")));
        KVARTA_PRIVATE_SERVER(server);
        Connection conn;
        conn.setParams(server.params(kind == QLatin1String("firebird") ? testsupport::newFirebirdFile(dir) : QString()));
        Query q(nullptr, QStringLiteral("q_sql1"));
        q.setConnection(&conn);
        try {
            conn.open();
            // left(-1) keeps the whole text for Firebird, which needs a FROM clause; left(8)
            // leaves SELECT 1 for MariaDB, which has no RDB$DATABASE.
            q.setSqlText(QStringLiteral("SELECT 1 FROM RDB$DATABASE").left(kind == QLatin1String("firebird") ? -1 : 8));
            q.open();
            q.close();
        } catch (const Error &e) {
            QFAIL(qPrintable(e.message()));
        }
        server.kill();
        try {
            q.open();
            // QFAIL records the failure and returns without throwing, so the handlers below do not
            // catch it.
            QFAIL("the query ran on a server that is gone");
        } catch (const ConnectionLostError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("The connection to the database server was lost: ")),
                     qPrintable(e.message()));
        } catch (const Error &e) {
            QFAIL(qPrintable(e.className() + u' ' + e.message()));
        }
    }
};

// Creates the main function with a QCoreApplication, so the cases run without a display and must
// not use GUI classes. The moc file is included after it because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_GUILESS_MAIN(TstQuery)
#include "tst_query.moc"
