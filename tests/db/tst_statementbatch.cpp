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

const QStringList schema = {
    "CREATE TABLE T (K INTEGER NOT NULL PRIMARY KEY, S VARCHAR(20), N NUMERIC(9,2), D DATE, TS TIMESTAMP, "
    "F DOUBLE PRECISION, M BLOB SUB_TYPE TEXT, CI VARCHAR(10) CHARACTER SET UTF8 COLLATE UNICODE_CI, "
    "CONSTRAINT T_N CHECK (N IS NULL OR N >= 0))",
    "CREATE TABLE HITS (C INTEGER)",
    "INSERT INTO HITS VALUES (0)",
    "CREATE TRIGGER T_COUNT FOR T AFTER INSERT OR UPDATE OR DELETE AS BEGIN UPDATE HITS SET C = C + 1; END",
};

struct Statement {
    QString sql;
    QVector<QVariant> values;
};

// Runs the statements through a StatementBatch in one batch of the connection; returns one line per
// statement: its rows affected or its error's message.
QStringList runAll(const QString &db, const QVector<Statement> &statements, int *blocks)
{
    Connection c;
    c.setParams(testsupport::firebirdParams(db));
    c.open();
    c.beginBatch();
    QStringList log;
    {
        StatementBatch batch(c, 7);   // small blocks, so that a script fills several
        auto flush = [&] {
            while (!batch.isEmpty()) {
                const StatementBatch::Outcome o = batch.run();
                for (qint64 r : o.rowsAffected) log << QString::number(r);
                if (o.error) {
                    try {
                        std::rethrow_exception(o.error);
                    } catch (const Error &e) {
                        log << QStringLiteral("error: ") + e.message();
                    }
                }
            }
        };
        for (const Statement &s : statements) {
            if (!batch.add(s.sql, s.values)) {
                flush();
                if (!batch.add(s.sql, s.values)) log << QStringLiteral("refused by an empty batch");
            }
        }
        flush();
        *blocks = batch.blocksSent();
    }
    c.endBatch();
    c.close();
    return log;
}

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

class TstStatementBatch : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    void compare(const QVector<Statement> &statements, int minBlocks)
    {
        const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_');
        const QString one = testsupport::newFirebirdFile(m_dir, name + QStringLiteral("_one.fdb"));
        const QString blocks = testsupport::newFirebirdFile(m_dir, name + QStringLiteral("_blocks.fdb"));
        testsupport::runFirebird(one, schema);
        testsupport::runFirebird(blocks, schema);
        int sentOne = 0, sentBlocks = 0;
        setStatementBatching(Batching::Off);
        const QStringList expected = runAll(one, statements, &sentOne);
        setStatementBatching(Batching::Always);
        const QStringList got = runAll(blocks, statements, &sentBlocks);
        setStatementBatching(Batching::ServersOnly);
        QCOMPARE(sentOne, 0);
        QVERIFY2(sentBlocks >= minBlocks, qPrintable(QString::number(sentBlocks)));
        QCOMPARE(got, expected);
        QCOMPARE(contents(blocks), contents(one));
    }

private slots:
    void sameAsOneByOne_data()
    {
        QTest::addColumn<QVector<Statement>>("statements");
        QTest::addColumn<int>("minBlocks");
        QVector<Statement> literals;
        for (int i = 1; i <= 20; ++i)
            literals << Statement{QStringLiteral("INSERT INTO T (K, S, N, D, TS, F, M, CI) VALUES (%1, 'it''s %1', %1.05, "
                                                 "'2024-02-29', '2024-02-29 23:59:59.9999', 0.1, 'memo %1', 'Ab')")
                                      .arg(i)};
        // A duplicate key and a CHECK in the middle of blocks; the rest goes on.
        literals.insert(5, Statement{QStringLiteral("INSERT INTO T (K) VALUES (3)")});
        literals.insert(12, Statement{QStringLiteral("UPDATE T SET N = -1 WHERE K = 4")});
        literals << Statement{QStringLiteral("UPDATE T SET S = 'x' WHERE K > 100")}        // unaffected
                 << Statement{QStringLiteral("UPDATE T SET N = N * 2 WHERE K <= 10")}
                 << Statement{QStringLiteral("UPDATE OR INSERT INTO T (K, S) VALUES (2, 'upd') MATCHING (K)")}
                 << Statement{QStringLiteral("UPDATE OR INSERT INTO T (K, S) VALUES (50, 'ins') MATCHING (K)")}
                 << Statement{QStringLiteral("DELETE FROM T WHERE CI = 'AB' AND K > 15")}   // collation: 5 rows
                 << Statement{QStringLiteral("DELETE FROM T WHERE K = 999")}
                 << Statement{QStringLiteral("INSERT INTO NOSUCH VALUES (1)")}
                 << Statement{QStringLiteral("INSERT INTO T (K, S) VALUES (60, 'last')")};
        QTest::newRow("literals") << literals << 4;

        const QString ins = QStringLiteral("INSERT INTO T (K, S, N, D, TS, F, M, CI) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        QVector<Statement> rows;
        for (int i = 1; i <= 30; ++i)
            rows << Statement{ins, {i, QStringLiteral("řádek %1").arg(i), QStringLiteral("%1.005").arg(i),
                                    QDate(2024, 2, 29), QStringLiteral("2024-02-29 23:59:59.1234"), 0.1 * i,
                                    QStringLiteral("memo %1").arg(i), QStringLiteral("aB")}};
        rows[3].values[1] = QVariant();   // NULL
        rows[9].values[0] = 2;            // duplicate key
        rows[17].values[2] = QStringLiteral("-3");   // CHECK
        rows[21].values[1] = QStringLiteral("a text far too long for the column");
        rows << Statement{QStringLiteral("UPDATE T SET N = ? WHERE CI = ?"), {QStringLiteral("0.5"), QStringLiteral("AB")}}
             << Statement{QStringLiteral("UPDATE T SET S = ? WHERE K = ?"), {QStringLiteral("none"), 1000}}
             << Statement{QStringLiteral("DELETE FROM T WHERE K < ?"), {5}};
        QTest::newRow("parameterised rows") << rows << 4;
    }

    void sameAsOneByOne()
    {
        QFETCH(QVector<Statement>, statements);
        QFETCH(int, minBlocks);
        compare(statements, minBlocks);
    }

    void refusesWhatMustGoAlone_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("batchable");
        QTest::newRow("insert") << "insert into T values (1)" << true;
        QTest::newRow("update or insert") << "UPDATE OR INSERT INTO T (K) VALUES (1) MATCHING (K)" << true;
        QTest::newRow("comment first") << "/* c */ DELETE FROM T" << true;
        QTest::newRow("returning") << "INSERT INTO T (K) VALUES (1) RETURNING K" << false;
        QTest::newRow("select") << "SELECT 1 FROM RDB$DATABASE" << false;
        QTest::newRow("procedure") << "EXECUTE PROCEDURE P" << false;
        QTest::newRow("ddl") << "CREATE TABLE X (A INTEGER)" << false;
        QTest::newRow("commit") << "COMMIT" << false;
        QTest::newRow("named parameter") << "UPDATE T SET S = :S" << false;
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
