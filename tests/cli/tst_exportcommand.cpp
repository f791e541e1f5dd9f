// "kvarta export" on a real embedded Firebird file: the file kinds by extension, queries without
// rows or failing ones leaving an old file alone, and bad usage. The round trip of every column
// type's edge values through the INSERT script, the table data script and CSV, on Firebird and
// MariaDB.
#include <QFile>
#include <cstdlib>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include "cli/exportcommand.h"
#include "cli/runcommand.h"
#include "cli/savetablescommand.h"
#include "commandrun.h"
#include "db/query.h"
#include "export/sheetstream.h"
#include "roundtripcases.h"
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

QStringList mysqlCommandArgs()
{
    return {"--driver", "MySQL", "--server",
            qEnvironmentVariable("KVARTA_TEST_MYSQL_HOST") + u':' + qEnvironmentVariable("KVARTA_TEST_MYSQL_PORT", QStringLiteral("3306")),
            "--database", qEnvironmentVariable("KVARTA_TEST_MYSQL_DATABASE"),
            "--user", qEnvironmentVariable("KVARTA_TEST_MYSQL_USER"),
            "--password", qEnvironmentVariable("KVARTA_TEST_MYSQL_PASSWORD")};
}

// A CSV field as the parameter of its column: binary (as the table declares it) from hex,
// floating point and integers as numbers (bound exactly; a server reading them as text might
// not), the rest as text for the server to read. An empty field is null.
QVariant csvParameter(const sheet::StreamCell *cell, FieldType type, bool binary)
{
    if (!cell || cell->value.isNull()) return QVariant(QMetaType(QMetaType::QString));
    const QString t = cell->text;
    if (binary) return QByteArray::fromHex(t.toLatin1());
    switch (type) {
    case FieldType::ftFloat: return t.toDouble();
    case FieldType::ftSingle: return std::strtof(t.toLatin1().constData(), nullptr);   // up to the largest float
    case FieldType::ftLargeint: case FieldType::ftInteger: case FieldType::ftSmallint: case FieldType::ftShortint:
        return t.startsWith(u'-') ? QVariant(t.toLongLong()) : QVariant(t.toULongLong());
    case FieldType::ftBoolean: return t == QLatin1String("True");
    default: return t.isNull() ? QStringLiteral("") : t;   // a null QString would be bound as NULL
    }
}

// Reads a CSV file written by the export back into the (empty) table, row by row; returns the
// server's refusals of rows.
QString loadCsv(Connection &conn, const QString &table, const QString &file, bool binary)
{
    Query q(nullptr, QStringLiteral("q_types"));
    q.setConnection(&conn);
    q.setSqlText(QStringLiteral("SELECT ID, V FROM %1 WHERE 1 = 0").arg(table));
    q.open();
    const FieldType type = q.fields().at(1).dataType;
    q.close();
    auto stream = sheet::SheetStream::open(file);
    stream->selectSheet(0);
    sheet::StreamRow row;
    if (!stream->nextRow(row)) return QStringLiteral("no header line");
    QString refused;
    while (stream->nextRow(row)) {
        if (row.cells.isEmpty()) return refused + QStringLiteral("an empty line");
        try {
            conn.execute(QStringLiteral("INSERT INTO %1 (ID, V) VALUES (?, ?)").arg(table),
                         {row.cells.at(0).text.toInt(), csvParameter(row.cells.size() > 1 ? &row.cells.at(1) : nullptr, type, binary)});
        } catch (const Error &e) {
            refused += QStringLiteral("row %1 refused: %2 ").arg(row.cells.at(0).text, e.message());
        }
    }
    return refused;
}

} // namespace

class TestExportCommand : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_db;
    QString m_rtDb;   // the round trip's Firebird file, made by its first case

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

    // Every column type's edge values out and back (the table of tests/roundtripcases.h): written
    // by the INSERT script (kvarta export .sql), the table data script (kvarta save-tables
    // --with-delete) and CSV, reloaded by kvarta run (CSV: read by the sheet reader) into the
    // emptied table, and compared with the server's own copy of the rows.
    void roundTrip_data()
    {
        QTest::addColumn<int>("index");
        const QVector<roundtrip::Case> all = roundtrip::cases();
        for (int i = 0; i < all.size(); ++i) QTest::newRow(qPrintable(all.at(i).name)) << i;
    }

    void roundTrip()
    {
        QFETCH(int, index);
        const roundtrip::Case c = roundtrip::cases().at(index);
        const bool fb = c.server == roundtrip::Server::Firebird;
        if (!fb) KVARTA_REQUIRE_SERVER(testsupport::mysqlVars());
        if (fb && m_rtDb.isEmpty()) m_rtDb = testsupport::newFirebirdFile(m_dir, QStringLiteral("roundtrip.fdb"));
        const QStringList connArgs = fb ? QStringList{"--database", m_rtDb} : mysqlCommandArgs();
        const QString src = fb ? QStringLiteral("RT_%1").arg(index) : QStringLiteral("kv_roundtrip_sql%1").arg(index);
        const QString orig = src + (fb ? QStringLiteral("_O") : QStringLiteral("_o"));

        Connection conn(nullptr, QStringLiteral("roundtrip"));
        conn.setParams(fb ? testsupport::firebirdParams(m_rtDb) : testsupport::mysqlParams());
        QStringList failures;
        try {
            conn.open();
            if (!fb)
                for (const QString &t : {src, orig}) conn.execute(QStringLiteral("DROP TABLE IF EXISTS ") + t);
            roundtrip::fillSource(conn, c, src);
            roundtrip::createTable(conn, c, orig);
            conn.execute(QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(orig, src));
            QCOMPARE(roundtrip::differingRows(conn, c, orig, src), QList<int>());

            for (const roundtrip::Writer w : {roundtrip::Sql, roundtrip::SaveTables, roundtrip::Csv}) {
                conn.execute(QStringLiteral("DELETE FROM ") + src);
                conn.execute(QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(src, orig));
                const QString file = m_dir.filePath(QStringLiteral("rt%1.%2").arg(index).arg(w == roundtrip::Csv ? "csv" : roundtrip::writerName(w) + ".sql"));
                const CommandRun out = w == roundtrip::SaveTables
                    ? runCommand(&runSaveTablesCommand, connArgs + QStringList{"--with-delete", "--out", file, src})
                    : runCommand(&runExportCommand, connArgs + QStringList{"--table", src, "--out", file});
                QString note;
                // The table data script empties the table itself; a script not written reloads nothing.
                if (w != roundtrip::SaveTables || out.code != 0) conn.execute(QStringLiteral("DELETE FROM ") + src);
                if (out.code != 0) note = QStringLiteral("writing failed: ") + out.err.trimmed();
                else if (w == roundtrip::Csv) note = loadCsv(conn, src, file, roundtrip::binaryColumn(c));
                else if (const CommandRun r = runCommand(&runBatchCommand, connArgs + QStringList{file}); r.code != 0) {
                    note = QStringLiteral("reloading failed: ") + r.err;
                    conn.execute(QStringLiteral("DELETE FROM ") + src);   // a failed run brings nothing back
                }
                const QString failure = roundtrip::check(conn, c, w, orig, src, note);
                if (!failure.isEmpty()) failures << failure;
            }
            if (!fb)
                for (const QString &t : {src, orig}) conn.execute(QStringLiteral("DROP TABLE ") + t);
        } catch (const Error &e) {
            failures << e.message();
        }
        for (const QString &f : failures) qWarning().noquote() << f;   // whole: the test's own message is cut
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    }

    // A value no INSERT statement can hold (a NUL inside a Firebird text) stops the export with a
    // message naming its row and column, and leaves no script behind.
    void unwritableValue()
    {
        const QString db = testsupport::newFirebirdFile(m_dir, QStringLiteral("nul.fdb"));
        testsupport::runFirebird(db, {"CREATE TABLE NUL_T (ID INTEGER, V VARCHAR(10))", "INSERT INTO NUL_T VALUES (1, 'ok')",
                                      "INSERT INTO NUL_T VALUES (2, 'a' || ASCII_CHAR(0) || 'b')"});
        for (const QStringList &args : {QStringList{"--table", "NUL_T", "--out", m_dir.filePath("nul.sql")},
                                        QStringList{"--query", "select V, ID from NUL_T order by ID", "--out", m_dir.filePath("nul.sql")}}) {
            const CommandRun r = runCommand(&runExportCommand, QStringList{"--database", db} + args);
            QCOMPARE(r.code, 1);
            QVERIFY2(r.err.contains(QStringLiteral("Row 2, column V: a text with a NUL character cannot be written")), qPrintable(r.err));
            QVERIFY(!QFile::exists(m_dir.filePath("nul.sql")));
        }
        const CommandRun s = runCommand(&runSaveTablesCommand, {"--database", db, "--out", m_dir.filePath("nul2.sql"), "NUL_T"});
        QCOMPARE(s.code, 1);
        QVERIFY2(s.err.contains(QStringLiteral("Row 2, column V:")), qPrintable(s.err));

        // Firebird takes no statement over 64 KiB.
        testsupport::runFirebird(db, {"CREATE TABLE BIG_T (ID INTEGER, B BLOB SUB_TYPE TEXT)",
                                      "INSERT INTO BIG_T VALUES (1, CAST('' AS BLOB SUB_TYPE TEXT)" + QString(" || LPAD('', 8000, 'x')").repeated(9) + ")"});
        const CommandRun big = runCommand(&runExportCommand, {"--database", db, "--table", "BIG_T", "--out", m_dir.filePath("big.sql")});
        QCOMPARE(big.code, 1);
        QVERIFY2(big.err.contains(QStringLiteral("Row 1, column B: the INSERT statement would be over")), qPrintable(big.err));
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
