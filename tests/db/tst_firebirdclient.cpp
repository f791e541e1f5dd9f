// Values, lengths and character sets as Firebird's own client library delivers them.
#include <QtTest>
#include <thread>

#include "db/connection.h"
#include "db/query.h"
#include "db/querymodel.h"
#include "db/textcharset.h"
#include "testsupport.h"
#include "util/errors.h"

using namespace kvarta;

class TstFirebirdClient : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_utf8;
    QString m_none;   // a database whose text columns have no character set
    int m_rowId = 0;

    std::unique_ptr<Connection> attach(const QString &path, const QString &noneCharset = QStringLiteral("UTF8"))
    {
        auto c = std::make_unique<Connection>(nullptr, QStringLiteral("fb"));
        c->setParams(testsupport::firebirdParams(path));
        c->setNoneCharset(TextCharset(noneCharset));
        c->open();
        return c;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_utf8 = testsupport::newFirebirdFile(m_dir, QStringLiteral("utf8.fdb"));
        m_none = testsupport::newFirebirdFile(m_dir, QStringLiteral("none.fdb"), QStringLiteral("NONE"));
        testsupport::runFirebird(m_none, {"CREATE TABLE T (ID INTEGER, S VARCHAR(40), C CHAR(40), M BLOB SUB_TYPE TEXT,"
                                          " U VARCHAR(40) CHARACTER SET UTF8)"});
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
        QTest::addColumn<QString>("noneText");   // the connection's set for NONE text
        // A NONE column is measured in bytes: 15 Hungarian letters fit in 15 bytes of WIN1250.
        QTest::newRow("NONE") << "NONE" << "WIN1250";
        QTest::newRow("WIN1250") << "WIN1250" << "UTF8";
        QTest::newRow("ISO8859_2") << "ISO8859_2" << "UTF8";
        QTest::newRow("UTF8") << "UTF8" << "UTF8";
    }
    void characterSets()
    {
        QFETCH(QString, charset);
        QFETCH(QString, noneText);
        const QString path = testsupport::newFirebirdFile(m_dir, charset + QStringLiteral(".fdb"), charset);
        testsupport::runFirebird(path, {"CREATE TABLE CUR (NEV VARCHAR(15), KOD CHAR(3), MEGJ BLOB SUB_TYPE TEXT)"});
        auto c = attach(path, noneText);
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

    // Text in NONE columns goes in the connection's set, whether a statement's own literal (as a
    // script runs it) or a bound value (as the import and the forms send it); a column with a
    // declared set keeps every character whichever set is chosen.
    void noneTextWritten_data()
    {
        QTest::addColumn<QString>("noneText");
        QTest::addColumn<bool>("bound");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("stored");   // what the NONE columns hold
        const QString emoji = QStringLiteral("Kürte ő 😀");
        const QString hu = QStringLiteral("Kürte 'ő' Š");
        const QByteArray win1250("K\xFCrte '\xF5' \x8A");
        const QByteArray latin2("K\xFCrte '\xF5' \xA9");
        QTest::newRow("UTF8, literal") << "UTF8" << false << emoji << emoji.toUtf8();
        QTest::newRow("UTF8, bound") << "UTF8" << true << emoji << emoji.toUtf8();
        QTest::newRow("UTF8, bound, all in Windows-1250") << "UTF8" << true << hu << hu.toUtf8();
        QTest::newRow("WIN1250, literal") << "WIN1250" << false << hu << win1250;
        QTest::newRow("WIN1250, bound") << "WIN1250" << true << hu << win1250;
        QTest::newRow("ISO8859_2, literal") << "ISO8859_2" << false << hu << latin2;
        QTest::newRow("ISO8859_2, bound") << "ISO8859_2" << true << hu << latin2;
        // A literal the set cannot hold may be meant for a declared column: it goes as written.
        QTest::newRow("WIN1250, literal beyond it") << "WIN1250" << false << emoji << emoji.toUtf8();
    }
    void noneTextWritten()
    {
        QFETCH(QString, noneText);
        QFETCH(bool, bound);
        QFETCH(QString, text);
        QFETCH(QByteArray, stored);
        const int id = ++m_rowId;
        auto c = attach(m_none, noneText);
        Query q(nullptr, "q");
        q.setConnection(c.get());
        if (bound) {
            q.setSql({"INSERT INTO T (ID, S, C, M, U) VALUES (:ID, :S, :C, :M, :U)"});
            q.setParamValue("ID", id);
            for (const char *p : {"S", "C", "M", "U"}) q.setParamValue(p, text);
        } else {
            QString literal = text;
            literal.replace(u'\'', QLatin1String("''"));
            q.setSql({QStringLiteral("INSERT INTO T (ID, S, C, M, U) VALUES (%1, '%2', '%2', '%2', '%2')").arg(id).arg(literal)});
        }
        q.execSql();
        // The bytes as the server holds them.
        q.setSql({"SELECT CAST(S AS VARCHAR(40) CHARACTER SET OCTETS) S, CAST(C AS VARCHAR(40) CHARACTER SET OCTETS) C,",
                  " CAST(M AS BLOB SUB_TYPE 0) M, CAST(U AS VARCHAR(160) CHARACTER SET OCTETS) U FROM T WHERE ID = :ID"});
        q.setParamValue("ID", id);
        q.open();
        QCOMPARE(q.value("S").toByteArray(), stored);
        QCOMPARE(q.value("C").toByteArray(), stored + QByteArray(40 - stored.size(), ' '));
        QCOMPARE(q.value("M").toByteArray(), stored);
        QCOMPARE(q.value("U").toByteArray(), text.toUtf8());
        // Read back as the text, and found by it where the set holds it.
        const bool held = TextCharset(noneText).canEncode(text);
        q.setSql({"SELECT S, C, M, U FROM T WHERE ID = :ID AND (S = :S OR :ALL = 1)"});
        q.setParamValue("ID", id);
        q.setParamValue("S", held ? text : QString());
        q.setParamValue("ALL", held ? 0 : 1);
        q.open();
        QCOMPARE(q.recordCount(), 1);
        for (const char *f : {"S", "C", "M", "U"}) QCOMPARE(q.asString(f), text);
    }

    // A value the chosen set cannot hold is refused with the character named; nothing is stored
    // in a second encoding.
    void noneTextBeyondTheSet()
    {
        auto c = attach(m_none, QStringLiteral("WIN1250"));
        Query q(nullptr, "q");
        q.setConnection(c.get());
        for (const char *column : {"S", "M"}) {
            q.setSql({QStringLiteral("INSERT INTO T (ID, %1) VALUES (-1, :V)").arg(column)});
            q.setParamValue("V", QStringLiteral("Tűz 😀"));
            try {
                q.execSql();
                QFAIL("stored");
            } catch (const DatabaseError &e) {
                QVERIFY2(e.message().contains(QStringLiteral("U+1F600")) && e.message().contains(QStringLiteral("WIN1250")),
                         qPrintable(e.message()));
            }
        }
        q.setSql({"SELECT COUNT(*) FROM T WHERE ID = -1"});
        q.open();
        QCOMPARE(q.value(0).toInt(), 0);
        // A column with a declared set takes it.
        q.setSql({"INSERT INTO T (ID, U) VALUES (-2, :V)"});
        q.setParamValue("V", QStringLiteral("Tűz 😀"));
        q.execSql();
        QCOMPARE(q.rowsAffected(), 1);
    }

    // Stored bytes read in the connection's set; bytes not valid in it (text written by the other
    // kind of program) in the other encoding.
    void noneTextRead_data()
    {
        QTest::addColumn<QString>("noneText");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("shown");
        const QByteArray utf8 = QStringLiteral("Árvíz Őr").toUtf8();
        const QByteArray win1250("\xC1rv\xEDz \xD5r");
        QTest::newRow("UTF8 chosen, UTF-8") << "UTF8" << utf8 << "Árvíz Őr";
        QTest::newRow("UTF8 chosen, Windows-1250") << "UTF8" << win1250 << "Árvíz Őr";
        QTest::newRow("WIN1250 chosen, Windows-1250") << "WIN1250" << win1250 << "Árvíz Őr";
        QTest::newRow("WIN1250 chosen, UTF-8 it leaves undefined") << "WIN1250" << utf8 << "Árvíz Őr";
        QTest::newRow("ISO8859_2 chosen, UTF-8 with control bytes in it") << "ISO8859_2" << utf8 << "Árvíz Őr";
        QTest::newRow("ISO8859_2 chosen, ISO-8859-2") << "ISO8859_2" << QByteArray("\xA9 \xD5r") << "Š Őr";
        // Bytes valid in the chosen set are its text, even where they would be UTF-8 as well.
        QTest::newRow("WIN1250 chosen, its own bytes") << "WIN1250" << QByteArray("\xC3\xBC") << "ĂĽ";
        QTest::newRow("ASCII") << "WIN1250" << QByteArray("plain") << "plain";
    }
    void noneTextRead()
    {
        QFETCH(QString, noneText);
        QFETCH(QByteArray, stored);
        QFETCH(QString, shown);
        const int id = ++m_rowId;
        testsupport::runFirebird(m_none, {QStringLiteral("INSERT INTO T (ID, S, M) VALUES (%1, CAST(x'%2' AS VARCHAR(40) "
                                                         "CHARACTER SET OCTETS), CAST(x'%2' AS BLOB SUB_TYPE 0))")
                                              .arg(id)
                                              .arg(QString::fromLatin1(stored.toHex()))});
        auto c = attach(m_none, noneText);
        Query q(nullptr, "q");
        q.setConnection(c.get());
        q.setSql({"SELECT S, M, CAST(x'00FF10' AS VARCHAR(3) CHARACTER SET OCTETS) B FROM T WHERE ID = :ID"});
        q.setParamValue("ID", id);
        q.open();
        QCOMPARE(q.asString("S"), shown);
        QCOMPARE(q.asString("M"), shown);
        QCOMPARE(q.fields().at(2).dataType, FieldType::ftVarBytes);
        QCOMPARE(q.value("B").toByteArray(), QByteArray("\x00\xFF\x10", 3));
    }

    // With a single-byte set, the literals of data statements go as that set's bytes; everything
    // else of the statement, and every statement of a UTF8 connection, as written.
    void literalsOfDataStatements_data()
    {
        QTest::addColumn<QString>("noneText");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("sent");
        QTest::newRow("UTF8") << "UTF8" << "INSERT INTO T VALUES ('ü')" << "INSERT INTO T VALUES ('ü')";
        QTest::newRow("insert") << "WIN1250" << "INSERT INTO T VALUES ('ü''a', 'plain')"
                                << "INSERT INTO T VALUES (_WIN1250 x'FC2761', 'plain')";
        QTest::newRow("line breaks kept") << "WIN1250" << "UPDATE T SET S = 'ő\nő' WHERE 1 = 1\n AND S = 'x'"
                                          << "UPDATE T SET S = _WIN1250 x'F50AF5'\n WHERE 1 = 1\n AND S = 'x'";
        QTest::newRow("q literal, parenthesis first") << "ISO8859_2" << "(SELECT q'{Š'}' FROM RDB$DATABASE)"
                                                      << "(SELECT _ISO8859_2 x'A927' FROM RDB$DATABASE)";
        QTest::newRow("named set, hex, comment, quoted name kept") << "WIN1250"
            << "SELECT _UTF8 'ü', x'FC', \"ü\" /* 'ü' */ FROM T -- 'ü'"
            << "SELECT _UTF8 'ü', x'FC', \"ü\" /* 'ü' */ FROM T -- 'ü'";
        QTest::newRow("beyond the set kept") << "WIN1250" << "SELECT 'ü😀', 'é' FROM T" << "SELECT 'ü😀', _WIN1250 x'E9' FROM T";
        QTest::newRow("structure kept") << "WIN1250" << "ALTER TABLE T ADD S2 VARCHAR(5) DEFAULT 'ü'"
                                        << "ALTER TABLE T ADD S2 VARCHAR(5) DEFAULT 'ü'";
        QTest::newRow("not closed") << "WIN1250" << "SELECT 'ü FROM T" << "SELECT 'ü FROM T";
    }
    void literalsOfDataStatements()
    {
        QFETCH(QString, noneText);
        QFETCH(QString, sql);
        QFETCH(QString, sent);
        QCOMPARE(noneCharsetLiterals(sql, TextCharset(noneText)), sent);
    }

    // Set names in any letter case; an unknown one is refused with the known ones listed.
    void charsetNames()
    {
        QCOMPARE(TextCharset().name(), QStringLiteral("UTF8"));
        QCOMPARE(TextCharset(QStringLiteral("win1250")).name(), QStringLiteral("WIN1250"));
        QCOMPARE(TextCharset(QStringLiteral("utf-8")).name(), QStringLiteral("UTF8"));
        for (const QString &name : TextCharset::names())
            QVERIFY2(TextCharset(name).isUtf8() || TextCharset(name).canEncode(QStringLiteral("A")), qPrintable(name));
        try {
            TextCharset(QStringLiteral("KLINGON"));
            QFAIL("accepted");
        } catch (const DatabaseError &e) {
            QVERIFY(e.message().startsWith(QStringLiteral("Unknown character set \"KLINGON\"")));
            QVERIFY(e.message().contains(QStringLiteral("ISO8859_2")));
        }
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
