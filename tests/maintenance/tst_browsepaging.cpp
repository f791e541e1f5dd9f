// The server's answers for browsing a big table: a row's position in an order (with NULLs,
// equal values, descending terms), the longest matching prefix and the first row that has it,
// checked against reading the same rows in order.
#include <QtTest>

#include "db/connection.h"
#include "db/query.h"
#include "maintenance/browsepaging.h"
#include "testsupport.h"

using namespace kvarta;

// Runs the generated paging statements against a nine-row PARTNER table and compares their answers
// with known results. The position test reads the rows with ordered(), then sends each row's
// values through rowsBefore() and positionSql() and expects the count to equal the row's index.
// The prefix test takes two steps: the neighbours of a typed text give the longest prefix in use,
// and that prefix then gives the first row. Both share the one connection opened in initTestCase
// and only read.
class TstBrowsePaging : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_db;
    Connection *m_conn = nullptr;

    QVector<QVariantList> ordered(const QString &order, const QString &where = {})
    {
        Query q(nullptr, "q");
        q.setConnection(m_conn);
        // An empty where leaves a blank line before ORDER BY, which SQL ignores. positions()
        // repeats the column order NEV, VAROS, KOD, so the two must change together.
        q.setSql({"SELECT NEV, VAROS, KOD FROM PARTNER", where, "ORDER BY " + order});
        q.open();
        QVector<QVariantList> rows;
        for (q.first(); !q.eof(); q.next()) rows << QVariantList{q.value(0), q.value(1), q.value(2)};
        return rows;
    }
    QVariant ask(const QStringList &sql, const QStringList &params, const QVariantList &values)
    {
        Query q(nullptr, "ask");
        q.setConnection(m_conn);
        q.setSql(sql);
        // Names and values are paired by index, so values needs at least as many entries as
        // params.
        for (int i = 0; i < params.size(); ++i) q.setParamValue(params.at(i), values.at(i));
        q.open();
        return q.value(0);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_db = testsupport::newFirebirdFile(m_dir);
        // The rows hold NULL in either column and in both, one name shared by KOD 1, 3 and 7, and
        // names with lower case, an accent, or % and _. The expected numbers below depend on them,
        // so a row added here can shift a firstKod.
        testsupport::runFirebird(m_db, {
            "CREATE TABLE PARTNER (KOD INTEGER NOT NULL PRIMARY KEY, NEV VARCHAR(20), VAROS VARCHAR(10))",
            "INSERT INTO PARTNER VALUES (1, 'Nagy', 'PE')",
            "INSERT INTO PARTNER VALUES (2, 'Kiss', NULL)",
            "INSERT INTO PARTNER VALUES (3, 'Nagy', NULL)",
            "INSERT INTO PARTNER VALUES (4, NULL, 'BA')",
            "INSERT INTO PARTNER VALUES (5, 'nagyon', 'PE')",
            "INSERT INTO PARTNER VALUES (6, 'Kovács', 'BA')",
            "INSERT INTO PARTNER VALUES (7, 'Nagy', 'BA')",
            "INSERT INTO PARTNER VALUES (8, NULL, NULL)",
            "INSERT INTO PARTNER VALUES (9, 'Ka%_i', 'ZA')",
        });
        m_conn = new Connection(this, "c");
        m_conn->setParams(testsupport::firebirdParams(m_db));
        m_conn->open();
    }

    // Every row's position equals its place when the rows are read in that order.
    void positions_data()
    {
        QTest::addColumn<QVector<OrderTerm>>("terms");
        QTest::addColumn<QString>("where");
        QTest::newRow("key") << QVector<OrderTerm>{{"KOD", false}} << QString();
        // KOD closes the order because it is unique: without it the three Nagy rows would tie and
        // have no fixed place.
        QTest::newRow("name, key") << QVector<OrderTerm>{{"NEV", false}, {"KOD", false}} << QString();
        QTest::newRow("name desc, key") << QVector<OrderTerm>{{"NEV", true}, {"KOD", false}} << QString();
        QTest::newRow("city, name desc, key") << QVector<OrderTerm>{{"VAROS", false}, {"NEV", true}, {"KOD", false}}
                                              << QString();
        // The OR stands bare in the WHERE text, so a further AND condition counts correctly only
        // if the OR is bracketed. It leaves KOD 1, 2, 3, 5 and 8.
        QTest::newRow("with OR condition") << QVector<OrderTerm>{{"NEV", false}, {"KOD", false}}
                                           << QString("WHERE VAROS = 'PE' OR VAROS IS NULL");
    }
    void positions()
    {
        QFETCH(QVector<OrderTerm>, terms);
        QFETCH(QString, where);
        QStringList order;
        for (const OrderTerm &t : terms) order << t.column + (t.descending ? " DESC" : "");
        const QVector<QVariantList> rows = ordered(order.join(", "), where);
        // An empty result would skip the loop and pass without checking anything.
        QVERIFY(rows.size() > 2);
        const QStringList names{"NEV", "VAROS", "KOD"};
        for (int i = 0; i < rows.size(); ++i) {
            QVariantList values;
            for (const OrderTerm &t : terms) values << rows.at(i).at(names.indexOf(t.column));
            const BoundCondition c = rowsBefore(terms, values);
            // In the order NEV, KOD the row with KOD 3 follows the two NULL names, the three K
            // names and KOD 1, so its count must be 6.
            QCOMPARE(ask(positionSql("PARTNER", where, c), c.params, c.values).toInt(), i);
        }
    }

    void prefixes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("longest");
        QTest::addColumn<int>("firstKod");   // in the order NEV, KOD
        QTest::newRow("case not minded") << "NAGYZZ" << 4 << 1;
        QTest::newRow("longer match") << "nagyo" << 5 << 5;
        // Ka%_i, Kiss and Kovács all begin with K, and Ka%_i sorts first.
        QTest::newRow("one letter") << "Kx" << 1 << 9;
        QTest::newRow("wildcards are letters") << "ka%_" << 4 << 9;
        QTest::newRow("nothing") << "Q" << 0 << 0;
        QTest::newRow("pasted") << "Kov" + QString(10000, u'x') << 3 << 6;
    }
    void prefixes()
    {
        QFETCH(QString, text);
        QFETCH(int, longest);
        QFETCH(int, firstKod);
        Query n(nullptr, "neighbours");
        n.setConnection(m_conn);
        n.setSql(neighboursSql("PARTNER", {}, "NEV"));
        // The text is cut to the 20 characters NEV can hold, so the pasted 10003 never reach the
        // parameter.
        n.setParamValue("KT", text.left(20).toUpper());
        n.open();
        QCOMPARE(commonPrefixLength(text.left(20), n.value(0), n.value(1)), longest);
        // With no shared letter there is no prefix to look up, so the 0 given as firstKod for Q is
        // never compared.
        if (longest == 0) return;
        const QStringList first = firstWithPrefixSql("PARTNER", {}, "NEV", {{"NEV", false}, {"KOD", false}},
                                                     DatabaseKind::Firebird);
        Query q(nullptr, "first");
        q.setConnection(m_conn);
        q.setSql(first);
        q.setParamValue("KPFX", prefixParam(text.left(longest), DatabaseKind::Firebird));
        q.open();
        QCOMPARE(q.value(1).toInt(), firstKod);
    }
};

QTEST_GUILESS_MAIN(TstBrowsePaging)
#include "tst_browsepaging.moc"
