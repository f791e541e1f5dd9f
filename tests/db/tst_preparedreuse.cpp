// Statements kept prepared inside a batch: run again with other values (also NULL after a value
// and a value after NULL, which changes the described parameters), cursors read to their end and
// abandoned half-way, a failing row in between, and a structure change that drops them.
#include <QtTest>

#include "db/connection.h"
#include "testsupport.h"

using namespace kvarta;

class TstPreparedReuse : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void reusesWithChangingValues()
    {
        QVERIFY(m_dir.isValid());
        const QString db = testsupport::newFirebirdFile(m_dir);
        testsupport::runFirebird(db, {"CREATE TABLE T (K INTEGER NOT NULL PRIMARY KEY, S VARCHAR(5), N NUMERIC(9,2))"});
        Connection c;
        c.setParams(testsupport::firebirdParams(db));
        c.open();
        c.beginBatch();
        c.setPreparedStatementCache(4);
        const QString ins = QStringLiteral("INSERT INTO T (K, S, N) VALUES (?, ?, ?)");
        const QString sel = QStringLiteral("SELECT S, N FROM T WHERE K = ?");
        const QVector<QVector<QVariant>> rows{{1, "a", "1.25"}, {2, QVariant(), QVariant()}, {3, "ccc", "-0.5"},
                                              {4, QVariant(), "7"}};
        for (const auto &r : rows) c.execute(ins, r);
        // A refused row (duplicate key, then a text too long) leaves the statement usable.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, c.execute(ins, {1, "x", "1"}));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, c.execute(ins, {9, "toolong", "1"}));
        c.execute(ins, {5, "e", "2.5"});
        auto read = [&](int k) {
            Execution e = c.execute(sel, {k});
            QVector<QVariant> row;
            if (!e.cursor || !e.cursor->fetch(row)) return QStringLiteral("none");
            return row.value(0).toString() + u'|' + row.value(1).toString();
        };
        // Twice each, in turns, so that the one kept SELECT is run many times.
        for (int pass = 0; pass < 2; ++pass) {
            QCOMPARE(read(1), QStringLiteral("a|1.25"));
            QCOMPARE(read(2), QStringLiteral("|"));
            QCOMPARE(read(3), QStringLiteral("ccc|-0.50"));
            QCOMPARE(read(4), QStringLiteral("|7.00"));
            QCOMPARE(read(5), QStringLiteral("e|2.50"));
            QCOMPARE(read(9), QStringLiteral("none"));
        }
        // A structure change drops what was kept; the statements are prepared against the new one.
        c.execute(QStringLiteral("ALTER TABLE T ALTER S TYPE VARCHAR(10)"));
        c.execute(ins, {6, "longer one", "1"});
        QCOMPARE(read(6), QStringLiteral("longer one|1.00"));
        c.setPreparedStatementCache(0);
        c.endBatch();
        QCOMPARE(testsupport::firebirdValue(db, "SELECT COUNT(*) FROM T").toInt(), 6);
        c.close();
    }

    // A statement with RETURNING gives its row at once and is kept as well; the values change
    // their kinds from one run to the next (text, double, integer, boolean, NULL), so each run must bind
    // against the parameters' own description, not the one the previous values left behind.
    void keepsReturningStatement()
    {
        QVERIFY(m_dir.isValid());
        const QString db = testsupport::newFirebirdFile(m_dir, QStringLiteral("returning.fdb"));
        testsupport::runFirebird(db, {"CREATE TABLE U (K INTEGER NOT NULL PRIMARY KEY, N NUMERIC(9,2), B BOOLEAN, M VARCHAR(5) DEFAULT 'm')"});
        Connection c;
        c.setParams(testsupport::firebirdParams(db));
        c.open();
        c.beginBatch();
        c.setPreparedStatementCache(4);
        const QString up = QStringLiteral("UPDATE OR INSERT INTO U (K, N, B) VALUES (?, ?, ?) MATCHING (K) RETURNING OLD.K, OLD.N");
        auto run = [&](const QVariant &k, const QVariant &n, const QVariant &b = true) {
            Execution e = c.execute(up, {k, n, b});
            QVector<QVariant> row;
            if (!e.cursor || !e.cursor->fetch(row)) return QStringLiteral("no row");
            return (row.value(0).isNull() ? QStringLiteral("new") : row.value(0).toString()) + u'|' + row.value(1).toString();
        };
        QCOMPARE(run(1, QStringLiteral("1.25"), QStringLiteral("false")), QStringLiteral("new|"));
        QCOMPARE(run(2, 2.5, false), QStringLiteral("new|"));
        QCOMPARE(run(1, QVariant(), QVariant()), QStringLiteral("1|1.25"));
        QCOMPARE(run(QStringLiteral("2"), 7), QStringLiteral("2|2.50"));
        QCOMPARE(run(1, QStringLiteral("-3"), QStringLiteral("true")), QStringLiteral("1|"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, run(3, QStringLiteral("not a number")));
        QCOMPARE(run(3, 0.5, false), QStringLiteral("new|"));
        c.setPreparedStatementCache(0);
        c.endBatch();
        QCOMPARE(testsupport::firebirdValue(db, "SELECT LIST(K || '=' || COALESCE(N, 'null') || B || M, ',') FROM "
                                                "(SELECT K, N, B, M FROM U ORDER BY K)").toString(),
                 QStringLiteral("1=-3.00TRUEm,2=7.00TRUEm,3=0.50FALSEm"));
        c.close();
    }
};

QTEST_GUILESS_MAIN(TstPreparedReuse)
#include "tst_preparedreuse.moc"
