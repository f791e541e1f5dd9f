// Parameter markers, statement kinds, connection parameter building: pure text rules.
#include <QtTest>

#include "util/errors.h"

#include "db/connection.h"
#include "db/dataaccess.h"
#include "db/sqlparams.h"

using namespace kvarta;

// Checks functions that turn text into other text or settings, without opening a database.
// Statements go through parseSqlParams and statementKind. Connection data is followed in steps:
// splitFirebirdDatabase separates server and path, konnektParams builds a list of "Key=Value"
// strings, and driverSettings and odbcConnectionString translate lists of that form for the
// drivers. The tests do not depend on each other; konnekt alone changes process-wide state, an
// environment variable that it removes again.
class TstSqlText : public QObject {
    Q_OBJECT
private slots:
    void params_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("positional");
        QTest::newRow("plain") << "SELECT * FROM T WHERE A = :a AND B = :B2" << QStringList{"a", "B2"}
                               << "SELECT * FROM T WHERE A = ? AND B = ?";
        // Names are matched without regard to case and kept in their first spelling, so :p and :P
        // share one name but still give two markers.
        QTest::newRow("same name twice") << "X = :p OR Y = :P" << QStringList{"p"} << "X = ? OR Y = ?";
        QTest::newRow("in literal") << "SELECT ':no', 'it''s :no' FROM T WHERE A=:yes" << QStringList{"yes"}
                                    << "SELECT ':no', 'it''s :no' FROM T WHERE A=?";
        QTest::newRow("in comments") << "SELECT 1 /* :no */ FROM T -- :no\nWHERE A=:yes" << QStringList{"yes"}
                                     << "SELECT 1 /* :no */ FROM T -- :no\nWHERE A=?";
        QTest::newRow("quoted identifier") << "SELECT \"A:B\" FROM T" << QStringList{} << "SELECT \"A:B\" FROM T";
        // The colons in "a:b" and "x::int" follow a word or another colon, so the statement stays
        // as it is.
        QTest::newRow("time and host-like text") << "SELECT a:b, x::int FROM T" << QStringList{}
                                                 << "SELECT a:b, x::int FROM T";
        // In a body, ":v" is a variable of the procedure language. Replacing it with "?" would
        // break the statement, so the text passes through whole and no names are reported.
        QTest::newRow("trigger body keeps variables")
            << "CREATE TRIGGER T1 FOR X AS BEGIN NEW.A = :v; END" << QStringList{}
            << "CREATE TRIGGER T1 FOR X AS BEGIN NEW.A = :v; END";
        QTest::newRow("execute block") << "execute block as declare x int; begin x = :y; end" << QStringList{}
                                       << "execute block as declare x int; begin x = :y; end";
    }
    void params()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, names);
        QFETCH(QString, positional);
        const ParsedSql p = parseSqlParams(sql);
        QCOMPARE(p.names, names);
        QCOMPARE(p.positional, positional);
        // markerParams has one entry for each "?", not for each name: "X = :p OR Y = :P" has one
        // name and two entries. Counting question marks works because no row's source text
        // contains one of its own.
        QCOMPARE(p.markerParams.size(), qsizetype(positional.count(u'?')));
    }

    void kinds_data()
    {
        QTest::addColumn<QString>("sql");
        // The kind travels as an int, so StatementKind needs no metatype of its own.
        QTest::addColumn<int>("kind");
        QTest::newRow("select") << "  select 1 from rdb$database" << int(StatementKind::Select);
        QTest::newRow("commented select") << "/* x */ SELECT 1" << int(StatementKind::Select);
        QTest::newRow("insert") << "INSERT INTO T VALUES (1)" << int(StatementKind::Dml);
        QTest::newRow("update") << "update t set a=1" << int(StatementKind::Dml);
        QTest::newRow("execute procedure") << "EXECUTE PROCEDURE P" << int(StatementKind::Dml);
        QTest::newRow("ddl") << "CREATE TABLE T (A INT)" << int(StatementKind::Other);
        // WITH counts as Other even when a SELECT follows, so Other does not mean that a statement
        // returns no rows.
        QTest::newRow("with") << "WITH X AS (SELECT 1 A FROM RDB$DATABASE) SELECT A FROM X" << int(StatementKind::Other);
    }
    void kinds()
    {
        QFETCH(QString, sql);
        QFETCH(int, kind);
        QCOMPARE(int(statementKind(sql)), kind);
    }

    void firebirdTargets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("path");
        QTest::newRow("linux path") << "/data/firm.fdb" << "" << "/data/firm.fdb";
        QTest::newRow("windows drive") << "C:\\DATA\\FIRM.GDB" << "" << "C:\\DATA\\FIRM.GDB";
        // The first colon ends the host name and the second belongs to the drive. In "C:\\DATA" a
        // single letter stands before the colon, so that is a drive and not a server.
        QTest::newRow("remote windows path") << "192.168.1.5:D:\\DATA\\FIRM.GDB" << "192.168.1.5" << "D:\\DATA\\FIRM.GDB";
        QTest::newRow("remote by host name") << "dbhost:/srv/firm.fdb" << "dbhost" << "/srv/firm.fdb";
        QTest::newRow("unc path") << "\\\\share\\firm.gdb" << "" << "\\\\share\\firm.gdb";
        // A path that starts with a slash is local, and a colon further on is part of the file
        // name.
        QTest::newRow("colon inside a local path") << "/data/a:b.fdb" << "" << "/data/a:b.fdb";
        QTest::newRow("relative") << "firm.fdb" << "" << "firm.fdb";
        QTest::newRow("dbserver form") << "DBSERVER=10.0.0.1:/x.fdb" << "10.0.0.1" << "/x.fdb";
    }
    void firebirdTargets()
    {
        QFETCH(QString, text);
        QFETCH(QString, server);
        QFETCH(QString, path);
        const FirebirdTarget t = splitFirebirdDatabase(text);
        QCOMPARE(t.server, server);
        QCOMPARE(t.path, path);
    }

    void konnekt()
    {
        // Set before the first konnektParams call, which takes the password from it for the IB
        // entries below.
        qputenv("KVARTA_DEFAULT_PASSWORD", "pw-from-env");
        // An empty driver name falls back to IB. A path without a host gets Server=localhost and
        // neither port nor protocol; the next check shows both being added once a host is given.
        QCOMPARE(konnektParams({}, "/d/Firm.fdb", ""),
                 (QStringList{"DriverID=IB", "Database=/d/Firm.fdb", "User_Name=SYSDBA", "Password=pw-from-env",
                              "Server=localhost"}));
        QCOMPARE(konnektParams({}, "10.1.1.1:/d/f.fdb", "IB"),
                 (QStringList{"DriverID=IB", "Database=/d/f.fdb", "User_Name=SYSDBA", "Password=pw-from-env",
                              "Server=10.1.1.1", "Port=3050", "Protocol=TCPIP"}));
        // The Database entry keeps its place at index 1 even when there is no name to put in it.
        QCOMPARE(konnektParams({}, "", "IB").at(1), QStringLiteral("Database="));
        // For MSSQL the database name is put in upper case, and OSAuthent takes the place of user
        // and password.
        QCOMPARE(konnektParams({}, "firm", "MSSQL"), (QStringList{"DriverID=MSSQL", "Database=FIRM", "OSAuthent=yes"}));
        // For MySQL the list passed in comes back unchanged, without the database name being
        // added.
        QCOMPARE(konnektParams({"A=1"}, "x", "MySQL"), QStringList{"A=1"});
        // Has to come before the last check, which is about the password used when the variable is
        // not set.
        qunsetenv("KVARTA_DEFAULT_PASSWORD");
        QCOMPARE(defaultPassword(), QStringLiteral("quillmark"));
    }

    void driverTranslation()
    {
        DriverSettings local = driverSettings({"DriverID=IB", "Database=/d/f.fdb", "User_Name=SYSDBA", "Password=p",
                                               "Server=localhost"});
        QVERIFY(local.qtDriver.isEmpty());   // Firebird goes through its own client library
        QVERIFY(local.hostName.isEmpty());   // embedded engine
        // A server other than localhost is kept as the host name, and the port text becomes a
        // number.
        DriverSettings remote = driverSettings({"DriverID=IB", "Database=/d/f.fdb", "Server=fb1", "Port=3050",
                                                "Protocol=TCPIP"});
        QCOMPARE(remote.hostName, QStringLiteral("fb1"));
        QCOMPARE(remote.port, 3050);
        DriverSettings my = driverSettings({"DriverID=MySQL", "Database=shop", "User_Name=u", "Password=p",
                                            "Server=127.0.0.1", "Port=3306"});
        QCOMPARE(my.qtDriver, QStringLiteral("QMYSQL"));
        QCOMPARE(my.databaseName, QStringLiteral("shop"));
        QCOMPARE(my.port, 3306);
    }

    void odbcString()
    {
        Connection c;
        // The SQL Server branch of "Connect" replaces all parameters with one connection string.
        c.setConnectionString("DriverID=MSSQL;Server=sql1,1444;Database=Firm;User_name=sa;PASSWORD=p}w");
        QCOMPARE(c.driverId(), QStringLiteral("MSSQL"));
        const QString s = odbcConnectionString(c.params());
        // "sql1,1444" is split into server and port. Values stand in braces, where a closing brace
        // has to be doubled or it would end the value early: "p}w" becomes "{p}}w}".
        QVERIFY2(s.contains("SERVER={sql1};PORT=1444;DATABASE={Firm};UID={sa};PWD={p}}w}"), qPrintable(s));
        QVERIFY(s.startsWith("DRIVER={"));
        // With OSAuthent=yes the login is left to the operating system, so no password attribute
        // may appear.
        const QString trusted = odbcConnectionString({"DriverID=MSSQL", "Database=FIRM", "OSAuthent=yes"});
        QVERIFY(trusted.contains("Trusted_Connection=Yes"));
        QVERIFY(!trusted.contains("PWD="));
        QCOMPARE(driverSettings(c.params()).qtDriver, QStringLiteral("QODBC"));

        // A port that is not a number cannot slip attributes into the connection string.
        for (const char *server : {"srv,1;Trusted_Connection=Yes", "srv:1;UID=sa", "srv,14x"}) {
            QVERIFY_THROWS_EXCEPTION(kvarta::DatabaseError,
                                     odbcConnectionString({"DriverID=MSSQL", "Database=FIRM", QStringLiteral("Server=") + server}));
        }
        // The counterpart to the loop above: a purely numeric port after the same comma is
        // accepted.
        QVERIFY(odbcConnectionString({"DriverID=MSSQL", "Database=FIRM", "Server=srv,1433"}).contains("PORT=1433;"));
    }
};

// Creates main with a QCoreApplication, which is enough here since nothing needs a display.
QTEST_GUILESS_MAIN(TstSqlText)
#include "tst_sqltext.moc"
