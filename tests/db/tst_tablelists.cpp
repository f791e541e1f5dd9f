// The rules that turn a server's table names into the main window's two table lists, and the
// parameter lists typed connections are made of.
#include <QtTest>

#include "db/connectparams.h"
#include "db/connection.h"
#include "db/tablelists.h"

using namespace kvarta;

// Calls the functions that build lists and strings; no server is contacted, and the one Connection
// made here is not opened.
class TstTableLists : public QObject {
    Q_OBJECT
private slots:
    void lists_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("noOpenTmp");
        QTest::addColumn<QStringList>("tablak");
        QTest::addColumn<QStringList>("selectTables");
        QTest::addColumn<QStringList>("wsql");

        // With the option on, a TMP name is missing from tablak alone; selectTables and wsql still
        // have it.
        QTest::newRow("TMP_X hidden from Tables only")
            << QStringList{"ORDERS", "TMP_X"} << true
            << QStringList{"ORDERS"} << QStringList{"ORDERS", "TMP_X"} << QStringList{"ORDERS", "TMP_X"};
        QTest::newRow("TMP_X listed when the option is off")
            << QStringList{"TMP_X"} << false << QStringList{"TMP_X"} << QStringList{"TMP_X"} << QStringList{"TMP_X"};
        QTest::newRow("lower-case tmp_x is no TMP table")
            << QStringList{"tmp_x", "TmpY"} << true
            << QStringList{"tmp_x", "TmpY"} << QStringList{"tmp_x", "TmpY"} << QStringList{"tmp_x", "TmpY"};
        QTest::newRow("owner removed")
            << QStringList{"dbo.ORDERS"} << true << QStringList{"ORDERS"} << QStringList{"ORDERS"} << QStringList{"ORDERS"};
        // What follows the last dot is kept, so a.b.c becomes c and not b.c.
        QTest::newRow("every qualifier removed")
            << QStringList{"a.b.c"} << true << QStringList{"c"} << QStringList{"c"} << QStringList{"c"};
        // The TMP test looks at the name as the server gave it, before the qualifier is cut.
        // dbo.TMP_X does not begin with TMP and is listed.
        QTest::newRow("qualified TMP name is listed")
            << QStringList{"dbo.TMP_X"} << true << QStringList{"TMP_X"} << QStringList{"TMP_X"} << QStringList{"TMP_X"};
        // The reverse case: TMP.X begins with TMP as a whole, so tablak skips it and the other two
        // lists keep it uncut.
        QTest::newRow("skipped TMP name keeps its qualifier")
            << QStringList{"TMP.X"} << true << QStringList{} << QStringList{"TMP.X"} << QStringList{"TMP.X"};
        // A $ anywhere in the name keeps it out of selectTables, while tablak and wsql still take
        // it.
        QTest::newRow("$ names never reach the save list")
            << QStringList{"RDB$RELATIONS", "MON$ATTACHMENTS", "sys.X$Y", "ORDERS"} << true
            << QStringList{"RDB$RELATIONS", "MON$ATTACHMENTS", "X$Y", "ORDERS"} << QStringList{"ORDERS"}
            << QStringList{"RDB$RELATIONS", "MON$ATTACHMENTS", "X$Y", "ORDERS"};
        // Two rules meet: the prefix drops the name from tablak and the $ from selectTables, so it
        // is left in wsql.
        QTest::newRow("TMP$ name skipped by both")
            << QStringList{"TMP$A"} << true << QStringList{} << QStringList{} << QStringList{"TMP$A"};
        QTest::newRow("empty") << QStringList{} << true << QStringList{} << QStringList{} << QStringList{};
    }

    // QTEST looks up the expected value by column name, so these strings must match those in
    // lists_data().
    void lists()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, noOpenTmp);
        const TableLists t = buildTableLists(names, noOpenTmp);
        QTEST(t.tablak, "tablak");
        QTEST(t.selectTables, "selectTables");
        QTEST(t.wsql, "wsql");
    }

    // Case is ignored at first; names that then tie come with the capitals in front. The input has
    // "orders" before "ORDERS", so the result does not merely keep the given order.
    void sortedOrder()
    {
        QCOMPARE(sortedForList({"orders", "B", "a", "TMP_X", "ORDERS", "A"}),
                 (QStringList{"A", "a", "B", "ORDERS", "orders", "TMP_X"}));
    }

    void mssqlText()
    {
        // A ";" in the password stays inside it.
        QCOMPARE(mssqlParams("srv\\SQL", "FIRM", "sa", "p;Database=master"),
                 (QStringList{"DriverID=MSSQL", "Server=srv\\SQL", "Database=FIRM", "User_name=sa",
                              "PASSWORD=p;Database=master"}));
        Connection c;
        c.setParams(mssqlParams("srv", "FIRM", "sa", "p;Database=master"));
        // Had the password been split at its ";", a second Database entry could have replaced FIRM
        // by master.
        QCOMPARE(c.param("Database"), QStringLiteral("FIRM"));
        // In an ODBC connection string the braces make the ";" part of the value.
        QVERIFY(odbcConnectionString(c.params()).contains("PWD={p;Database=master}"));
    }

    void mysql_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::newRow("plain host") << "db.example" << "db.example" << "3306";
        QTest::newRow("host and port") << "127.0.0.1:3307" << "127.0.0.1" << "3307";
        // What follows the colon is split off only if it is a usable port; otherwise the whole
        // text stays the host and 3306 is used. 70000 fails because ports end at 65535.
        QTest::newRow("not a port") << "host:x" << "host:x" << "3306";
        QTest::newRow("port out of range") << "host:70000" << "host:70000" << "3306";
        // The part after the last colon is a valid number here, yet it belongs to the address and
        // must not be taken as a port.
        QTest::newRow("IPv6 address") << "::1" << "::1" << "3306";
        QTest::newRow("empty") << "" << "" << "3306";
    }

    void mysql()
    {
        QFETCH(QString, server);
        QFETCH(QString, host);
        QFETCH(QString, port);
        // The lists are compared element by element, so the order of the parameters counts too.
        QCOMPARE(mysqlParams(server, "shop", "joe", "p;w"),
                 (QStringList{"DriverID=MySQL", "Database=shop", "User_Name=joe", "Password=p;w", "Server=" + host,
                              "Port=" + port}));
    }
};

QTEST_GUILESS_MAIN(TstTableLists)
#include "tst_tablelists.moc"
