// Values, lengths and character sets as Firebird's own client library delivers them.
#include <QtTest>
#include <thread>

#include "db/connection.h"
#include "db/query.h"
#include "db/querymodel.h"
#include "testsupport.h"
#include "util/errors.h"

using namespace kvarta;

class TstFirebirdClient : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_utf8;

    std::unique_ptr<Connection> attach(const QString &path)
    {
        auto c = std::make_unique<Connection>(nullptr, QStringLiteral("fb"));
        c->setParams(testsupport::firebirdParams(path));
        c->open();
        return c;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_utf8 = testsupport::newFirebirdFile(m_dir, QStringLiteral("utf8.fdb"));
        testsupport::runFirebird(m_utf8, {
            "CREATE TABLE MONEY (ID INTEGER, A NUMERIC(15,2), B NUMERIC(18,4), C NUMERIC(9,3), D NUMERIC(4,1),"
            " E DECIMAL(18,2), F FLOAT, G DOUBLE PRECISION)",
            "INSERT INTO MONEY VALUES (1, 3.03, 99999999999999.9999, -0.001, -12.5, -92233720368547758.08, 0.1, 0.1)",
            "INSERT INTO MONEY VALUES (2, 18488.35, -99999999999999.9999, 0, 0, 3, 16777216, 1e300)",
            "INSERT INTO MONEY VALUES (3, 3.00, 0.0001, 1.5, 999.9, 0.5, -3.4e38, -0.5)",
        });
    }

    // Scaled integers come out exact, with exactly their scale, whatever their size.
    void exactDecimals_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QStringList>("expected");   // A..G as shown
        QTest::newRow("1") << 1 << QStringList{"3.03", "99999999999999.9999", "-0.001", "-12.5", "-92233720368547758.08", "0.1", "0.1"};
        QTest::newRow("2") << 2 << QStringList{"18488.35", "-99999999999999.9999", "0.000", "0.0", "3.00", "16777216", "1e+300"};
        QTest::newRow("3") << 3 << QStringList{"3.00", "0.0001", "1.500", "999.9", "0.50", "-3.4e+38", "-0.5"};
    }
    void exactDecimals()
    {
        QFETCH(int, id);
        QFETCH(QStringList, expected);
        auto c = attach(m_utf8);
        Query q(nullptr, "q");
        q.setConnection(c.get());
        q.setSql({"SELECT A, B, C, D, E, F, G FROM MONEY WHERE ID = :ID"});
        q.setParamValue("ID", id);
        q.open();
        QStringList shown;
        for (int i = 0; i < q.fieldCount(); ++i) shown << q.asString(i);
        QCOMPARE(shown, expected);
        QCOMPARE(q.fields().at(0).dataType, FieldType::ftBCD);
        QCOMPARE(q.fields().at(0).scale, 2);
        QCOMPARE(q.fields().at(5).dataType, FieldType::ftSingle);
        // A Hungarian user sees the decimal comma, nothing else changes.
        QLocale::setDefault(QLocale(QLocale::Hungarian, QLocale::Hungary));
        QCOMPARE(q.asString(0), QString(expected.at(0)).replace(u'.', u','));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // Times finer than a millisecond arrive as their exact text; the grid shows them as any other
    // time, and the text goes back as a parameter to the same value.
    void tenThousandthsOfASecond()
    {
        auto c = attach(m_utf8);
        Query q(nullptr, "q");
        q.setConnection(c.get());
        q.setSql({"SELECT TIME '00:00:00.0001', TIMESTAMP '2024-02-29 23:59:59.9999', TIME '12:00:00.123' FROM RDB$DATABASE"});
        q.open();
        QCOMPARE(q.value(0), QVariant(QStringLiteral("00:00:00.0001")));
        QCOMPARE(q.value(1), QVariant(QStringLiteral("2024-02-29 23:59:59.9999")));
        QCOMPARE(q.value(2), QVariant(QTime(12, 0, 0, 123)));
        QCOMPARE(QStringList({q.asString(0), q.asString(1), q.asString(2)}),
                 QStringList({"00:00:00", "2024.02.29 23:59:59", "12:00:00"}));
        const QVariant ts = q.value(1);
        q.setSql({"SELECT COUNT(*) FROM RDB$DATABASE WHERE CAST(:P AS TIMESTAMP) = TIMESTAMP '2024-02-29 23:59:59.9999'"});
        q.setParamValue("P", ts);
        q.open();
        QCOMPARE(q.value(0).toInt(), 1);
    }

    // Exact decimals and NULL go in as parameters without loss.
    void parameters()
    {
        auto c = attach(m_utf8);
        Query q(nullptr, "q");
        q.setConnection(c.get());
        q.setSql({"INSERT INTO MONEY (ID, A, B) VALUES (:ID, :A, :B)"});
        q.setParamValue("ID", 10);
        q.setParamValue("A", QStringLiteral("9999999999999.99"));
        q.setParamValue("B", QStringLiteral("-99999999999999.9999"));
        q.execSql();
        QCOMPARE(q.rowsAffected(), 1);
        q.setSql({"SELECT A, B FROM MONEY WHERE ID = :ID"});
        q.setParamValue("ID", 10);
        q.open();
        QCOMPARE(q.asString(0), QStringLiteral("9999999999999.99"));
        QCOMPARE(q.asString(1), QStringLiteral("-99999999999999.9999"));

        // "? IS NULL" with a NULL parameter matches; with a value it does not.
        q.setSql({"SELECT COUNT(*) FROM RDB$DATABASE WHERE :P IS NULL"});
        q.setParamNull("P");
        q.open();
        QCOMPARE(q.value(0).toInt(), 1);
        q.setParamValue("P", QStringLiteral("x"));
        q.open();
        QCOMPARE(q.value(0).toInt(), 0);
    }

    // Lengths in characters and texts decoded from their character set, on databases whose
    // default character set is not UTF8 (most older Hungarian databases).
    void characterSets_data()
    {
        QTest::addColumn<QString>("charset");
        QTest::newRow("NONE") << "NONE";
        QTest::newRow("WIN1250") << "WIN1250";
        QTest::newRow("ISO8859_2") << "ISO8859_2";
        QTest::newRow("UTF8") << "UTF8";
    }
    void characterSets()
    {
        QFETCH(QString, charset);
        const QString path = testsupport::newFirebirdFile(m_dir, charset + QStringLiteral(".fdb"), charset);
        testsupport::runFirebird(path, {"CREATE TABLE CUR (NEV VARCHAR(15), KOD CHAR(3), MEGJ BLOB SUB_TYPE TEXT)"});
        auto c = attach(path);
        Query q(nullptr, "q");
        q.setConnection(c.get());
        q.setSql({"INSERT INTO CUR VALUES (:N, :K, :M)"});
        q.setParamValue("N", QStringLiteral("Árvíztűrő tükör"));
        q.setParamValue("K", QStringLiteral("HUF"));
        q.setParamValue("M", QStringLiteral("őű ÁÉ"));
        q.execSql();
        q.setSql({"SELECT NEV, KOD, MEGJ FROM CUR"});
        q.open();
        QCOMPARE(q.fields().at(0).size, 15);
        QCOMPARE(q.fields().at(0).displayWidth, 15);
        QCOMPARE(q.fields().at(1).size, 3);
        QCOMPARE(q.asString("NEV"), QStringLiteral("Árvíztűrő tükör"));
        QCOMPARE(q.asString("KOD"), QStringLiteral("HUF"));
        QCOMPARE(q.asString("MEGJ"), QStringLiteral("őű ÁÉ"));
    }

    // Text in NONE written by a Windows program (Windows-1250 bytes) reads as the Hungarian
    // letters it stood for.
    void legacyBytesInNone()
    {
        const QString path = testsupport::newFirebirdFile(m_dir, QStringLiteral("legacy.fdb"), QStringLiteral("NONE"));
        testsupport::runFirebird(path, {"CREATE TABLE T (S VARCHAR(10))",
                                        "INSERT INTO T VALUES (CAST(x'C17276ED7A' AS VARCHAR(10) CHARACTER SET OCTETS))"});
        auto c = attach(path);
        Query q(nullptr, "q");
        q.setConnection(c.get());
        q.setSql({"SELECT S, CAST(x'00FF10' AS VARCHAR(3) CHARACTER SET OCTETS) B FROM T"});
        q.open();
        QCOMPARE(q.asString("S"), QStringLiteral("Árvíz"));
        QCOMPARE(q.fields().at(1).dataType, FieldType::ftVarBytes);
        QCOMPARE(q.value("B").toByteArray(), QByteArray("\x00\xFF\x10", 3));
    }

    // A fetch that fails part-way keeps the rows read so far; the grid's model reports the error
    // instead of throwing it out of a model method.
    void fetchFailsPartWay()
    {
        auto c = attach(m_utf8);
        testsupport::runFirebird(m_utf8, {"CREATE TABLE NUMS (ID INTEGER, T VARCHAR(10))"});
        QStringList rows;
        for (int i = 0; i < 300; ++i)
            rows << QStringLiteral("INSERT INTO NUMS VALUES (%1, '%2')").arg(i).arg(i == 250 ? QStringLiteral("x") : QString::number(i));
        testsupport::runFirebird(m_utf8, rows);
        Query q(nullptr, "q");
        q.setConnection(c.get());
        q.setSql({"SELECT ID, CAST(T AS INTEGER) N FROM NUMS ORDER BY ID"});
        q.open();
        QueryModel model;
        model.setQuery(&q);
        QString reported;
        connect(&model, &QueryModel::fetchFailed, this, [&](const QString &, const QString &m) { reported = m; });
        while (model.canFetchMore({})) model.fetchMore({});
        QCOMPARE(model.rowCount(), 250);
        QVERIFY2(reported.contains(QStringLiteral("conversion")), qPrintable(reported));
        QCOMPARE(model.data(model.index(249, 1)).toString(), QStringLiteral("249"));
    }

    // A running statement can be stopped from another thread.
    void cancelRunningStatement()
    {
        auto c = attach(m_utf8);
        Query q(nullptr, "q");
        q.setConnection(c.get());
        q.setSql({"SELECT COUNT(*) FROM RDB$TYPES A, RDB$TYPES B, RDB$TYPES C, RDB$TYPES D"});
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            c->cancelOperation();
        });
        QElapsedTimer t;
        t.start();
        bool cancelled = false;
        try {
            q.open();
        } catch (const DatabaseError &e) {
            cancelled = e.message().contains(QStringLiteral("cancelled"));
        }
        stopper.join();
        QVERIFY(cancelled);
        // The connection stays usable.
        q.setSql({"SELECT 1 FROM RDB$DATABASE"});
        q.open();
        QCOMPARE(q.value(0).toInt(), 1);
    }

    // A connection closed under a reader fails the reading instead of showing a silently
    // shortened result; closing never throws from the destructor.
    void closedUnderReader()
    {
        auto c = attach(m_utf8);
        Query q(nullptr, "q");
        q.setConnection(c.get());
        q.setSql({"SELECT ID FROM NUMS ORDER BY ID"});
        q.open();
        const int before = q.fetchedCount();
        QVERIFY(before < 300);
        c->close();
        QVERIFY_THROWS_EXCEPTION(DatabaseError, q.fetchMore(1000));
        QCOMPARE(q.fetchedCount(), before);
    }
};

QTEST_GUILESS_MAIN(TstFirebirdClient)
#include "tst_firebirdclient.moc"
