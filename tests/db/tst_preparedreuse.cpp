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
};

QTEST_GUILESS_MAIN(TstPreparedReuse)
#include "tst_preparedreuse.moc"
