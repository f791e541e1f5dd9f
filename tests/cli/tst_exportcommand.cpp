// "kvarta export" on a real embedded Firebird file: the file kinds by extension, queries without
// rows or failing ones leaving an old file alone, and bad usage.
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include "cli/exportcommand.h"
#include "commandrun.h"
#include "testsupport.h"

using namespace kvarta;

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void putBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

class TestExportCommand : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_db;

    // What the command writes is added to out and err.
    int runExport(const QStringList &args, QString &out, QString &err)
    {
        const CommandRun r = runCommand(&runExportCommand, QStringList{QStringLiteral("--database"), m_db} + args);
        out += r.out;
        err += r.err;
        return r.code;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_db = testsupport::newFirebirdFile(m_dir);
        testsupport::runFirebird(m_db, {
            QStringLiteral("create table T (NEV varchar(10), DB integer, AR numeric(9,2), F double precision, "
                           "D date, TS timestamp, B boolean, M blob sub_type text, HOSSZU_CIMKE_OSZLOP smallint)"),
            QStringLiteral("insert into T values ('Szeged', 7, 1234.5, 2.25, '2024-01-31', '2024-01-31 13:45:10', "
                           "true, 'sor1' || ascii_char(13) || ascii_char(10) || 'sor2', -3)"),
            QStringLiteral("insert into T values ('Győr''s', null, null, null, null, null, null, null, null)"),
            QStringLiteral("insert into T (NEV) values (null)"),
            QStringLiteral("create table URES (ID integer)"),
            QStringLiteral("create table SOK (ID integer)"),
            QStringLiteral("execute block as declare i integer = 0; begin while (i < 3000) do begin "
                           "insert into SOK values (:i); i = i + 1; end end"),
        });
    }

    // A disk that fills up during the export: the error gives the system's reason and the old
    // file stays as it was.
    void fullDisk_data()
    {
        QTest::addColumn<QString>("extension");
        for (const char *e : {"csv", "txt", "sql", "dbf", "xlsx"}) QTest::newRow(e) << QString::fromLatin1(e);
    }
    void fullDisk()
    {
        QFETCH(QString, extension);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("small"));
        QVERIFY(QDir().mkpath(folder));
        if (QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=8k", "tmpfs", folder}) != 0)
            QSKIP("mounting a small tmpfs is not permitted here (needs root)");
        const auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {folder}); });
        const QString file = folder + QStringLiteral("/o.") + extension;
        putBytes(file, "old");
        QString out, err;
        QCOMPARE(runExport({"--table", "SOK", "--out", file}, out, err), 1);
        QVERIFY2(err.contains(QStringLiteral("No space left on device")), qPrintable(err));
        QCOMPARE(fileBytes(file), QByteArray("old"));
    }

    void batchExport()
    {
        QString out, err;
        const QString sql = m_dir.filePath(QStringLiteral("b.SQL"));
        QCOMPARE(runExport({"--query", "select NEV, DB from T where DB = 7", "--out", sql, "--insert-into", "X"},
                           out, err), 0);
        QCOMPARE(fileBytes(sql), QByteArray("Insert Into X (NEV,DB) Values ('Szeged',7);\r\n"));
        QCOMPARE(out.trimmed(), QFileInfo(sql).absoluteFilePath());

        const QString csv = m_dir.filePath(QStringLiteral("b.CSV"));
        QCOMPARE(runExport({"--query", "select NEV, AR, M from T where DB = 7", "--out", csv}, out, err), 0);
        QCOMPARE(fileBytes(csv), QByteArray("NEV,AR,M\r\nSzeged,1234.50,\"sor1\r\nsor2\"\r\n"));

        const QString txt = m_dir.filePath(QStringLiteral("b.txt"));
        QCOMPARE(runExport({"--table", "sok", "--out", txt}, out, err), 0);
        const QByteArray bytes = fileBytes(txt);
        QCOMPARE(bytes.count("\r\n"), 3000);
        QVERIFY(bytes.startsWith(QByteArray("          0  \r\n          1  \r\n")));

        err.clear();
        putBytes(txt, "keep");
        QCOMPARE(runExport({"--table", "URES", "--out", txt}, out, err), 1);
        QVERIFY2(err.contains(QStringLiteral("Nincs adat, amit tárolni lehetne.")), qPrintable(err));
        QCOMPARE(fileBytes(txt), QByteArray("keep"));
        QCOMPARE(runExport({"--query", "select * from NINCS", "--out", txt}, out, err), 1);
        QCOMPARE(fileBytes(txt), QByteArray("keep"));

        QCOMPARE(runExport({"--table", "T"}, out, err), 2);                                  // no --out
        QCOMPARE(runExport({"--table", "T", "--query", "select 1 from T", "--out", txt}, out, err), 2);
        QCOMPARE(runExport({"--table", "T", "--out", m_dir.filePath("x.ods")}, out, err), 2);
        const CommandRun noDatabase = runCommand(&runExportCommand, {"--database", m_dir.filePath("nincs.fdb"), "--table", "T", "--out", txt});
        QCOMPARE(noDatabase.code, 2);
        QVERIFY(!noDatabase.err.isEmpty());
        const CommandRun help = runCommand(&runExportCommand, {"--help"});
        QCOMPARE(help.code, 0);
        QVERIFY(help.out.contains(QStringLiteral("kvarta export")));
    }

    // CSV from MariaDB: exact decimals, a TIME beyond a day, binary as hex, null apart from "".
    void mysqlCsv()
    {
        KVARTA_REQUIRE_SERVER(testsupport::mysqlVars());
        const QString csv = m_dir.filePath(QStringLiteral("my.csv"));
        const CommandRun r = runCommand(&runExportCommand, {
            "--driver", "MySQL", "--server",
            qEnvironmentVariable("KVARTA_TEST_MYSQL_HOST") + u':' + qEnvironmentVariable("KVARTA_TEST_MYSQL_PORT", QStringLiteral("3306")),
            "--database", qEnvironmentVariable("KVARTA_TEST_MYSQL_DATABASE"),
            "--user", qEnvironmentVariable("KVARTA_TEST_MYSQL_USER"),
            "--password", qEnvironmentVariable("KVARTA_TEST_MYSQL_PASSWORD"),
            "--query", "SELECT CAST(12345678901234.5678 AS DECIMAL(20,4)) AS D, CAST('838:59:59' AS TIME) AS T, "
                       "TIMESTAMP'2024-02-29 23:59:58' AS TS, 'a;\"b\", c' AS S, NULL AS N, '' AS E, X'00FF' AS BIN, "
                       "CAST(0.1 AS FLOAT) AS F, DATE'2024-01-31' AS DT",
            "--out", csv});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(fileBytes(csv), QByteArray("D,T,TS,S,N,E,BIN,F,DT\r\n"
                                            "12345678901234.5678,838:59:59,2024-02-29 23:59:58,\"a;\"\"b\"\", c\",,\"\",00FF,0.1,2024-01-31\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestExportCommand)
#include "tst_exportcommand.moc"
