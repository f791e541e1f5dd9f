// Statements sent in blocks against the same statements sent one by one, on two copies of one
// embedded database: every statement's outcome (rows affected or the server's message) and the
// tables afterwards must be the same. Scripts of literals and parameterised rows alike, with a
// failing statement in the middle of a block, unaffected UPDATEs and a trigger that counts.
#include <QtTest>

#include "db/connection.h"
#include "db/statementbatch.h"
#include "testsupport.h"

using namespace kvarta;

namespace {

// Run on each fresh file before a script. The trigger fires per row, not per statement: an UPDATE
// that touches 10 rows adds 10 to HITS.C and one that touches none adds nothing. A failed
// statement takes its increments back with it, so the counter also shows work that was left half
// done. The CHECK lets NULL through, which rows inserted without an N rely on.
const QStringList schema = {
    "CREATE TABLE T (K INTEGER NOT NULL PRIMARY KEY, S VARCHAR(20), N NUMERIC(9,2), D DATE, TS TIMESTAMP, "
    "F DOUBLE PRECISION, M BLOB SUB_TYPE TEXT, CI VARCHAR(10) CHARACTER SET UTF8 COLLATE UNICODE_CI, "
    "CONSTRAINT T_N CHECK (N IS NULL OR N >= 0))",
    "CREATE TABLE HITS (C INTEGER)",
    "INSERT INTO HITS VALUES (0)",
    "CREATE TRIGGER T_COUNT FOR T AFTER INSERT OR UPDATE OR DELETE AS BEGIN UPDATE HITS SET C = C + 1; END",
};

// One entry of a script. With values empty the SQL carries its own literals; otherwise there is
// one value for each "?" in order. sameAsOneByOne() tells the two kinds of script apart by this
// emptiness.
struct Statement {
    QString sql;
    QVector<QVariant> values = {};
};

// Runs the statements through a StatementBatch in one batch of the connection; returns one line per
// statement: its rows affected or its error's message.
QStringList runAll(const QString &db, const QVector<Statement> &statements, int *blocks, int *literals)
{
    // The connection lives for this one run. The work has to be ended and the connection closed
    // before returning, because contents() looks at the tables over a connection of its own.
    Connection c;
    c.setParams(testsupport::firebirdParams(db));
    c.open();
    c.beginBatch();
    QStringList log;
    {
        // The inner braces end the batch's life before endBatch() and close(), since it works on
        // c. Both counters are read while it still exists.
        StatementBatch batch(c, 7);   // small blocks, so that a script fills several
        // One run() need not empty the queue, as a failing statement may end it early, hence the
        // loop. Row counts are logged before the error, so the log stays in the order of the
        // script: two successes and then a failure give two numbers and one "error:" line.
        auto flush = [&] {
            while (!batch.isEmpty()) {
                const StatementBatch::Outcome o = batch.run();
                for (qint64 r : o.rowsAffected) log << QString::number(r);
                if (o.error) {
                    // The error arrives as a stored exception, and rethrowing it is the way to its
                    // message. An exception of another type than Error leaves runAll() altogether.
                    try {
                        std::rethrow_exception(o.error);
                    } catch (const Error &e) {
                        log << QStringLiteral("error: ") + e.message();
                    }
                }
            }
        };
        for (const Statement &s : statements) {
            // A refusal means the statement was not taken, so it is added again once flush() has
            // made room. If an empty batch refuses it too, a line of its own goes to the log,
            // which keeps the statement visible in the comparison.
            if (!batch.add(s.sql, s.values)) {
                flush();
                if (!batch.add(s.sql, s.values)) log << QStringLiteral("refused by an empty batch");
            }
        }
        // Sends the last block, which is usually not full. Without it the end of the script would
        // not run, and the counters below would be read too early.
        flush();
        *blocks = batch.blocksSent();
        *literals = batch.literalsSent();
    }
    c.endBatch();
    c.close();
    return log;
}

// Gives one line per row of T, cells joined by "|", and the trigger's counter as the last line.
// ORDER BY K makes the lines independent of where the rows are stored. NULL is spelled out, so it
// differs from an empty text.
QStringList contents(const QString &db)
{
    Connection c;
    c.setParams(testsupport::firebirdParams(db));
    c.open();
    QStringList rows;
    for (const QString &sql : {QStringLiteral("SELECT K, S, N, D, TS, F, M, CI FROM T ORDER BY K"),
                               QStringLiteral("SELECT C FROM HITS")}) {
        Execution e = c.execute(sql);
        QVector<QVariant> row;
        while (e.cursor->fetch(row)) {
            QStringList cells;
            for (const QVariant &v : row) cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            rows << cells.join(u'|');
        }
    }
    return rows;
}

} // namespace

// Two kinds of tests share this class: those that run scripts on embedded database files in m_dir,
// and those that ask StatementBatch's static functions about a text and need no database. The
// _data slots supply the rows for the slot of the same name.
class TstStatementBatch : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // Runs one script in three batching modes on three files that start out equal, with the
    // one-by-one run as the reference. minBlocks is a lower bound, since failures change where a
    // script is cut. literals tells whether some of its literals are expected to travel as
    // parameters.
    void compare(const QVector<Statement> &statements, int minBlocks, bool literals)
    {
        // The tag of the data row keeps the files of different rows apart in the shared directory:
        // "parameterised rows" gives parameterised_rows_one.fdb and its two siblings.
        const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_');
        // As they stand, one by one; in blocks; and as a local file gets them by default (one by
        // one, literals as parameters).
        const QString one = testsupport::newFirebirdFile(m_dir, name + QStringLiteral("_one.fdb"));
        const QString blocks = testsupport::newFirebirdFile(m_dir, name + QStringLiteral("_blocks.fdb"));
        const QString shaped = testsupport::newFirebirdFile(m_dir, name + QStringLiteral("_shaped.fdb"));
        for (const QString &db : {one, blocks, shaped}) testsupport::runFirebird(db, schema);
        int sentOne = 0, sentBlocks = 0, sentShaped = 0, literalsOne = 0, literalsBlocks = 0, literalsShaped = 0;
        // The mode is a global setting, not one of the connection, so it must be set before each
        // run. The last of the three calls leaves ServersOnly, the mode the other database tests
        // put back as well.
        setStatementBatching(Batching::Off);
        const QStringList expected = runAll(one, statements, &sentOne, &literalsOne);
        setStatementBatching(Batching::Always);
        const QStringList got = runAll(blocks, statements, &sentBlocks, &literalsBlocks);
        setStatementBatching(Batching::ServersOnly);
        const QStringList gotShaped = runAll(shaped, statements, &sentShaped, &literalsShaped);
        // With batching off neither blocks nor parameters made from literals may appear; otherwise
        // the reference would itself use what is being tested.
        QCOMPARE(sentOne, 0);
        QCOMPARE(literalsOne, 0);
        // In ServersOnly mode the local file gets no blocks, yet its literals may still go as
        // parameters. That is why literalsShaped is checked separately below.
        QCOMPARE(sentShaped, 0);
        QVERIFY2(sentBlocks >= minBlocks, qPrintable(QString::number(sentBlocks)));
        // Literals went as parameters where there were literals to send so.
        QCOMPARE(literalsBlocks > 0, literals);
        QCOMPARE(literalsShaped > 0, literals);
        // The logs hold row counts and full error messages, so a failure has to carry the same
        // text in each mode, not merely happen at the same place.
        QCOMPARE(got, expected);
        QCOMPARE(gotShaped, expected);
        // Equal logs do not prove equal data. The stored rows are compared too, together with
        // HITS, which would give away a statement that ran twice or a trigger that was missed.
        const QStringList stored = contents(one);
        QCOMPARE(contents(blocks), stored);
        QCOMPARE(contents(shaped), stored);
    }

private slots:
    // Blocks of full size stay within the server's 256 contexts per statement (an UPDATE takes
    // two, an UPDATE OR INSERT three, a SELECT inside more): none is refused for them and sent
    // one by one instead.
    void blocksWithinContexts()
    {
        const QString db = testsupport::newFirebirdFile(m_dir, QStringLiteral("contexts.fdb"));
        testsupport::runFirebird(db, {"CREATE TABLE U (K INTEGER NOT NULL PRIMARY KEY, S VARCHAR(20))"});
        QStringList statements;
        // arg() replaces every %1 in the text, so key and value get the same number: (1, 'u1') up
        // to (300, 'u300'). The table is empty at first, so these statements all insert.
        for (int i = 1; i <= 300; ++i)
            statements << QStringLiteral("UPDATE OR INSERT INTO U (K, S) VALUES (%1, 'u%1') MATCHING (K)").arg(i);
        for (int i = 1; i <= 300; ++i) statements << QStringLiteral("UPDATE U SET S = 'v%1' WHERE K = %1").arg(i);
        // The subquery picks the next key above an even number: for i = 1 it is the smallest K
        // over 2, so row 3. The hundred statements mark the odd keys 3 to 201 with 'w'.
        for (int i = 1; i <= 100; ++i)
            statements << QStringLiteral("UPDATE U SET S = 'w' WHERE K = (SELECT MIN(K) FROM U WHERE K > %1)").arg(i * 2);
        // Asks for keys 3 to 900 while the table ends at 300, so 100 statements delete a row and
        // 200 affect none.
        for (int i = 1; i <= 300; ++i) statements << QStringLiteral("DELETE FROM U WHERE K = %1").arg(i * 3);
        setStatementBatching(Batching::Always);
        Connection c;
        c.setParams(testsupport::firebirdParams(db));
        c.open();
        c.beginBatch();
        int blocks = 0;
        qint64 rows = 0;
        {
            // No block size is given here, unlike in runAll(), so the class's own limits decide
            // where a block ends.
            StatementBatch batch(c);
            // Runs once instead of looping, because no statement here should fail. QVERIFY returns
            // from the lambda alone: the test is marked as failed, but the loop around it goes on.
            auto flush = [&] {
                const StatementBatch::Outcome o = batch.run();
                QVERIFY(!o.error);
                for (qint64 r : o.rowsAffected) rows += r;
            };
            // Full means the statement was not queued, so the same text is offered again after the
            // flush and must then fit. Another answer than Full passes unchecked at this point; a
            // statement lost that way would show in the total of rows below.
            for (const QString &sql : statements)
                if (batch.offer(sql) == StatementBatch::Offer::Full) {
                    flush();
                    QCOMPARE(batch.offer(sql), StatementBatch::Offer::Queued);
                }
            flush();
            blocks = batch.blocksSent();
        }
        c.endBatch();
        c.close();
        setStatementBatching(Batching::ServersOnly);
        // 300 upserts, 300 updates, 100 subquery updates and the 100 deletes that find a row: 800
        // in all. A statement left out or run twice changes the sum.
        QCOMPARE(rows, qint64(300 + 300 + 100 + 100));
        // 2 200 contexts in blocks of at most 240: ten blocks, none of them refused (a refused block
        // does not count, and makes the blocks after it half as big).
        QVERIFY2(blocks >= 10 && blocks <= 12, qPrintable(QString::number(blocks)));
        // Deleting the multiples of 3 leaves 200 of the 300 rows. Of the 100 rows marked 'w', the
        // odd multiples of 3 from 3 to 201 go, which are 34, so 66 remain.
        QCOMPARE(testsupport::firebirdValue(db, "SELECT COUNT(*) || ':' || SUM(IIF(S = 'w', 1, 0)) FROM U").toString(),
                 QStringLiteral("200:66"));
    }

    // A statement whose literals went as parameters and failed the first time its shape ran is
    // not sent again as it stands: its trigger moves a sequence once, as when it is sent alone.
    void failedStatementRunsItsTriggerOnce()
    {
        // Index 0 is the reference without parameters made from literals, index 1 the mode under
        // test. Each gets a new file, so both sequences start from the same value.
        const Batching modes[2] = {Batching::Off, Batching::ServersOnly};
        QStringList logs[2];
        QString stored[2];
        int literals = 0;
        for (int m = 0; m < 2; ++m) {
            const QString db = testsupport::newFirebirdFile(m_dir, QStringLiteral("once_%1.fdb").arg(m));
            // A sequence keeps its steps when the statement that moved it is undone. A second,
            // hidden run of a failing INSERT would leave the table unchanged but still show in G.
            testsupport::runFirebird(db, {"CREATE SEQUENCE G",
                                          "CREATE TABLE S (ID INTEGER NOT NULL PRIMARY KEY, V INTEGER CHECK (V >= 0), D DATE)",
                                          "CREATE TRIGGER S_ID FOR S BEFORE INSERT AS BEGIN NEW.ID = NEXT VALUE FOR G; END"});
            setStatementBatching(modes[m]);
            int blocks = 0;
            // The minus sign stays in the shape, so -1 and 1 have different shapes, and -1 fails
            // the first time its shape runs. The impossible date 2024-02-30 does the same for the
            // shape with two columns, and the valid date after it then uses that shape again. For
            // m = 0 the count of literals goes into blocks and is dropped.
            logs[m] = runAll(db,
                             {{"INSERT INTO S (V) VALUES (-1)"}, {"INSERT INTO S (V) VALUES (1)"},
                              {"INSERT INTO S (V, D) VALUES (2, '2024-02-30')"}, {"INSERT INTO S (V, D) VALUES (3, '2024-02-29')"},
                              {"INSERT INTO S (V) VALUES (-4)"}, {"INSERT INTO S (V) VALUES (5)"}},
                             &blocks, m == 1 ? &literals : &blocks);
            setStatementBatching(Batching::ServersOnly);
            // Gives the rows as ID:V pairs followed by the sequence's value. GEN_ID with a step of
            // 0 reads the sequence without moving it.
            stored[m] = testsupport::firebirdValue(db, "SELECT LIST(ID || ':' || V, ' ') || ' / ' || GEN_ID(G, 0) "
                                                       "FROM (SELECT * FROM S ORDER BY ID)").toString();
        }
        // Guards the comparison: if no literal had gone as a parameter, both runs would have taken
        // the same path and equal logs would mean nothing.
        QVERIFY(literals > 0);
        QCOMPARE(logs[1], logs[0]);
        QCOMPARE(stored[1], stored[0]);
        // The failures are V = -1, the date 2024-02-30 and V = -4. The count rules out two logs
        // that agree because everything failed or nothing did.
        QVERIFY(logs[0].filter(QStringLiteral("error:")).size() == 3);
    }

    void sameAsOneByOne_data()
    {
        QTest::addColumn<QVector<Statement>>("statements");
        QTest::addColumn<int>("minBlocks");
        QVector<Statement> literals;
        // Row 1 becomes (1, 'it''s 1', 1.05, ...). The doubled quote, the fraction of a second and
        // the text with mixed case each have to survive being sent another way.
        for (int i = 1; i <= 20; ++i)
            literals << Statement{QStringLiteral("INSERT INTO T (K, S, N, D, TS, F, M, CI) VALUES (%1, 'it''s %1', %1.05, "
                                                 "'2024-02-29', '2024-02-29 23:59:59.9999', 0.1, 'memo %1', 'Ab')")
                                      .arg(i)};
        // A duplicate key and a CHECK in the middle of blocks; the rest goes on.
        literals.insert(5, Statement{QStringLiteral("INSERT INTO T (K) VALUES (3)")});
        // Index 12 counts the duplicate inserted above, so this stands after the INSERT of key 11,
        // and row 4 exists. The CHECK therefore refuses a real change, not an UPDATE that finds
        // nothing.
        literals.insert(12, Statement{QStringLiteral("UPDATE T SET N = -1 WHERE K = 4")});
        literals << Statement{QStringLiteral("UPDATE T SET S = 'x' WHERE K > 100")}        // unaffected
                 << Statement{QStringLiteral("UPDATE T SET N = N * 2 WHERE K <= 10")}
                 << Statement{QStringLiteral("UPDATE OR INSERT INTO T (K, S) VALUES (2, 'upd') MATCHING (K)")}
                 << Statement{QStringLiteral("UPDATE OR INSERT INTO T (K, S) VALUES (50, 'ins') MATCHING (K)")}
                 << Statement{QStringLiteral("DELETE FROM T WHERE CI = 'AB' AND K > 15")}   // collation: 5 rows
                 << Statement{QStringLiteral("DELETE FROM T WHERE K = 999")}
                 << Statement{QStringLiteral("INSERT INTO NOSUCH VALUES (1)")}
                 << Statement{QStringLiteral("INSERT INTO T (K, S) VALUES (60, 'last')")};
        // 30 statements at a block limit of 7 need at least 4 blocks.
        QTest::newRow("literals") << literals << 4;

        // Literals sent as parameters keep their own type: rounding into a smaller scale, a text
        // into a number, numbers into a text, one past 32 bits, texts as dates and times, padding
        // in a CASE, failures of conversion, length, CHECK and key, each the server's own message.
        QVector<Statement> typed;
        // Order matters here: the second INSERT of 101 fails because the first one stored it, and
        // the UPDATEs and DELETEs meet rows from above. 2147483648 is one more than an INTEGER can
        // hold. CI = 'áé''Ő' finds the row stored as 'ÁÉ''ő' because the column ignores case.
        const QStringList typedSql = {
            "INSERT INTO T (K, S, N, F) VALUES (101, 'a', 1.005, 2.5)",
            "INSERT INTO T (K, S, N, F) VALUES (102, 'b', 0.004, 3000000000)",
            "INSERT INTO T (K, S, N, F) VALUES (103, 12345, '12.345', -0.125)",
            "INSERT INTO T (K, S, N, F) VALUES (104, 1.50, '7', 123456789012345678)",
            "INSERT INTO T (K, D, TS, M) VALUES (105, '29.02.2024', '2024-02-29 23:59:59.99995', '')",
            "INSERT INTO T (K, S) VALUES (106, CASE WHEN 1 = 1 THEN 'x' ELSE 'yy' END || '|')",
            "INSERT INTO T (K, S, CI) VALUES (107, '  lead ', 'ÁÉ''ő')",
            "INSERT INTO T (K, N) VALUES (108, 'abc')",
            "INSERT INTO T (K, S) VALUES (109, 'a text far too long for the column')",
            "INSERT INTO T (K, N) VALUES (110, -0.01)",
            "INSERT INTO T (K) VALUES (2147483648)",
            "INSERT INTO T (K, S) VALUES (101, 'again')",
            "UPDATE T SET S = 42, N = 0.125 WHERE K = 101",
            "UPDATE T SET N = 1.999 WHERE K >= 102 AND K <= 103",
            "UPDATE T SET S = 'z' WHERE K = -104",
            "UPDATE T SET S = 'w' WHERE K = 104.0",
            "UPDATE T SET S = 'v' WHERE CI = 'áé''Ő'",
            "DELETE FROM T WHERE K = 102",
            "DELETE FROM T WHERE K > 1000",
        };
        // The first round runs the texts as they are. Later ones turn "(1" into "(2" and "(3", so
        // key 101 becomes 201 and 301 and the INSERTs do not all fail as duplicates. UPDATE and
        // DELETE contain no "(1" and repeat unchanged, which gives 57 statements in all.
        for (int i = 0; i < 3; ++i)   // the same shapes again, in later blocks
            for (const QString &sql : typedSql)
                typed << Statement{i == 0 ? sql : QString(sql).replace(QStringLiteral("(1"), QStringLiteral("(%1").arg(i + 2)), {}};
        QTest::newRow("literals of every kind") << typed << 4;

        // The 30 rows share this one text, so they differ in their values alone. N and TS are
        // passed as texts and have to be converted by the server.
        const QString ins = QStringLiteral("INSERT INTO T (K, S, N, D, TS, F, M, CI) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        QVector<Statement> rows;
        for (int i = 1; i <= 30; ++i)
            rows << Statement{ins, {i, QStringLiteral("řádek %1").arg(i), QStringLiteral("%1.005").arg(i),
                                    QDate(2024, 2, 29), QStringLiteral("2024-02-29 23:59:59.1234"), 0.1 * i,
                                    QStringLiteral("memo %1").arg(i), QStringLiteral("aB")}};
        rows[3].values[1] = QVariant();   // NULL
        // Index 9 is the row with key 10. It now asks for key 2, which the second row already
        // took. Together with the two rows spoilt below, 27 of the 30 are stored.
        rows[9].values[0] = 2;            // duplicate key
        rows[17].values[2] = QStringLiteral("-3");   // CHECK
        rows[21].values[1] = QStringLiteral("a text far too long for the column");
        // 'AB' matches the stored 'aB', so this reaches all 27 rows. The next one finds no key
        // 1000, and the DELETE takes keys 1 to 4.
        rows << Statement{QStringLiteral("UPDATE T SET N = ? WHERE CI = ?"), {QStringLiteral("0.5"), QStringLiteral("AB")}}
             << Statement{QStringLiteral("UPDATE T SET S = ? WHERE K = ?"), {QStringLiteral("none"), 1000}}
             << Statement{QStringLiteral("DELETE FROM T WHERE K < ?"), {5}};
        QTest::newRow("parameterised rows") << rows << 4;
    }

    void sameAsOneByOne()
    {
        QFETCH(QVector<Statement>, statements);
        QFETCH(int, minBlocks);
        compare(statements, minBlocks, statements.constFirst().values.isEmpty());   // rows of literals
    }

    // Which literals become parameters: only where the cast value behaves as the literal does.
    void literalsAsParameters_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QStringList>("values");
        // The casts expected for a whole number within 32 bits and for a text of up to 32
        // characters. An empty shape in a data row means that the statement is left as it is.
        const QString i = QStringLiteral("CAST(? AS INTEGER)");
        const QString t = QStringLiteral("CAST(? AS VARCHAR(32) CHARACTER SET UTF8)");
        // The sign stays outside the cast. Three decimals give a scale of 3, and the value keeps
        // its last zero as "1.250". The doubled quote has become a single one, as a parameter is
        // not quoted.
        QTest::newRow("values list") << "INSERT INTO T (K, S, N) VALUES (1, 'it''s', -1.250)"
                                     << "INSERT INTO T (K, S, N) VALUES (" + i + ", " + t + ", -CAST(? AS NUMERIC(18, 3)))"
                                     << QStringList{"1", "it's", "1.250"};
        // 3000000000 is above 2147483647, so the cast is to BIGINT rather than INTEGER.
        QTest::newRow("update or insert") << "UPDATE OR INSERT INTO T (K) VALUES (3000000000) MATCHING (K)"
                                          << "UPDATE OR INSERT INTO T (K) VALUES (CAST(? AS BIGINT)) MATCHING (K)"
                                          << QStringList{"3000000000"};
        // In SET, 'a' is a whole value and is taken, while the 1 in N + 1 is part of an expression
        // and stays. In WHERE the numbers 5 and 7 are taken but the text 'b' is not.
        QTest::newRow("set and where") << "UPDATE T SET S = 'a', T.N = N + 1 WHERE K >= 5 AND S = 'b' OR K <> 7"
                                       << "UPDATE T SET S = " + t + ", T.N = N + 1 WHERE K >= " + i + " AND S = 'b' OR K <> " + i
                                       << QStringList{"a", "5", "7"};
        QTest::newRow("delete") << "delete from T where K = 5" << "delete from T where K = " + i << QStringList{"5"};
        // One character more than the 32 of the smallest text cast moves to the next size, 128.
        // Texts of slightly different lengths thus share one shape.
        QTest::newRow("long text") << "INSERT INTO T (S) VALUES ('" + QString(33, u'x') + "')"
                                   << "INSERT INTO T (S) VALUES (CAST(? AS VARCHAR(128) CHARACTER SET UTF8))"
                                   << QStringList{QString(33, u'x')};
        // Left as they are: literals inside expressions, types, positions, other quotings and forms.
        for (const char *same : {"INSERT INTO T (S) VALUES (CAST(1 AS VARCHAR(10)))",
                                 "INSERT INTO T (S) VALUES (CASE WHEN 1 = 1 THEN 'a' ELSE 'bb' END)",
                                 "INSERT INTO T (S) VALUES (COALESCE(NULL, 'a'))",
                                 "INSERT INTO T (S, N) VALUES (_ISO8859_1 'a', 1e3)",
                                 "INSERT INTO T (S, N) VALUES (q'{a}', 1234567890123456789)",
                                 "INSERT INTO T (S, N) VALUES ('a' || 'b', 1 + 2)",
                                 "INSERT INTO T (K, S) VALUES (?, 'a')",
                                 "INSERT INTO T (N) VALUES (1.)",
                                 "INSERT INTO T (K) SELECT 1 FROM RDB$DATABASE",
                                 "UPDATE T SET N = 1 + N, S = 'a' || S ORDER BY 1 ROWS 2",
                                 "UPDATE T SET B = A = 5",
                                 "UPDATE T SET N = NULL WHERE K BETWEEN 1 AND 2 OR K IN (3, 4) OR K = 5 + 1 OR S = 'x'",
                                 "DELETE FROM T WHERE K = (SELECT 1 FROM RDB$DATABASE)"})
            QTest::newRow(same) << QString::fromUtf8(same) << QString() << QStringList();
    }

    void literalsAsParameters()
    {
        QFETCH(QString, sql);
        QFETCH(QString, shape);
        QFETCH(QStringList, values);
        QVector<QVariant> got;
        // For a statement left as it is, both the shape and the list of values must come back
        // empty.
        QCOMPARE(StatementBatch::literalsAsParameters(sql, got), shape);
        QStringList texts;
        for (const QVariant &v : got) texts << v.toString();
        QCOMPARE(texts, values);
    }

    void refusesWhatMustGoAlone_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("batchable");
        QTest::newRow("insert") << "insert into T values (1)" << true;
        QTest::newRow("update or insert") << "UPDATE OR INSERT INTO T (K) VALUES (1) MATCHING (K)" << true;
        // The kind of statement is judged after a leading comment, not by the first characters of
        // the text.
        QTest::newRow("comment first") << "/* c */ DELETE FROM T" << true;
        QTest::newRow("returning") << "INSERT INTO T (K) VALUES (1) RETURNING K" << false;
        QTest::newRow("select") << "SELECT 1 FROM RDB$DATABASE" << false;
        QTest::newRow("procedure") << "EXECUTE PROCEDURE P" << false;
        QTest::newRow("ddl") << "CREATE TABLE X (A INTEGER)" << false;
        QTest::newRow("commit") << "COMMIT" << false;
        QTest::newRow("named parameter") << "UPDATE T SET S = :S" << false;
        // This row and the next read the clock, so the moment at which they run is part of their
        // result.
        QTest::newRow("time of day") << "INSERT INTO T (TS) VALUES (CURRENT_TIMESTAMP)" << false;
        QTest::newRow("now") << "INSERT INTO T (TS) VALUES ('now')" << false;
        QTest::newRow("open literal") << "INSERT INTO T (S) VALUES ('abc" << false;
    }

    void refusesWhatMustGoAlone()
    {
        QFETCH(QString, sql);
        QFETCH(bool, batchable);
        QCOMPARE(StatementBatch::batchable(sql), batchable);
    }
};

QTEST_GUILESS_MAIN(TstStatementBatch)
#include "tst_statementbatch.moc"
