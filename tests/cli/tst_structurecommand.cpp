// "kvarta structure" on a real embedded Firebird file and the MariaDB test server: the script on
// standard output or in a file, and the exit codes.
#include <QtTest>

#include "catalogue/tda.h"
#include "cli/structurecommand.h"
#include "commandrun.h"
#include "catalogue/structureschema.h"
#include "testsupport.h"
#include "util/textfile.h"

using namespace kvarta;

// Checks the structure script and the exit codes by running the command in-process. initTestCase
// builds one Firebird file from the shared schema, and the Firebird tests then only read it, so
// their order does not matter. The MariaDB test takes its connection from environment variables
// instead. Files the command writes go into the same temporary directory as the database.
class TstStructureCommand : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_db;
    Tda *m_da = nullptr;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_db = testsupport::newFirebirdFile(m_dir);
        // batchWritesTheScript compares the command's output with expectedScript(), so a change to
        // this schema needs the matching change there.
        testsupport::runFirebird(m_db, structureSchema());
        m_da = new Tda(this);
    }

    // "kvarta structure": the same script on standard output (header naming the database file),
    // the same lines with CR LF in the --out file and nothing on standard output then.
    void batchWritesTheScript()
    {
        QStringList expected = expectedScript();
        // The header holds the path of the temporary database, which differs from run to run, so
        // only this line is set here.
        expected[0] = "/* Structure Of Database " + m_db + " */";

        const CommandRun toStdout = runCommand(&runStructureCommand, {"--database", m_db});
        QCOMPARE(toStdout.code, 0);
        QCOMPARE(toStdout.errLines(), QStringList());
        compareLines(toStdout.outLines(), expected);

        const QString file = m_dir.filePath("batch.sql");
        const CommandRun toFile = runCommand(&runStructureCommand, {"--database", m_db, "--out", file});
        QCOMPARE(toFile.code, 0);
        QCOMPARE(toFile.outLines(), QStringList());
        QCOMPARE(toFile.errLines(), QStringList());
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file is opened without the Text flag, so the bytes are compared as stored, line ends
        // and encoding included.
        QCOMPARE(f.readAll(), encodeText(expected, TextEncoding::Locale));
    }

    // On a real MariaDB server the batch writes the header line alone.
    void batchOnMySqlWritesTheHeaderOnly()
    {
        KVARTA_REQUIRE_SERVER(testsupport::mysqlVars());
        // The connection values all come from the environment; only the port has a fallback, 3306.
        const QString database = qEnvironmentVariable("KVARTA_TEST_MYSQL_DATABASE");
        const CommandRun o = runCommand(&runStructureCommand,
            {"--driver", "MySQL", "--database", database,
             "--server", qEnvironmentVariable("KVARTA_TEST_MYSQL_HOST") + ':' + qEnvironmentVariable("KVARTA_TEST_MYSQL_PORT", "3306"),
             "--user", qEnvironmentVariable("KVARTA_TEST_MYSQL_USER"),
             "--password", qEnvironmentVariable("KVARTA_TEST_MYSQL_PASSWORD")});
        // Compared before the exit code, because the first failed comparison ends the test and the
        // error text says more than a number.
        QCOMPARE(o.errLines(), QStringList());
        QCOMPARE(o.code, 0);
        QCOMPARE(o.outLines(), QStringList{"/* Structure Of Database " + database + " */"});
    }

    void batchExitCodes_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("firstErrorLine");
        QTest::addColumn<bool>("fileWritten");
        // Lies in a directory that is never created, so it serves both as a database that cannot
        // be opened and as an output file that cannot be created.
        const QString missing = QStringLiteral("MISSING/none.fdb");
        const QString out = QStringLiteral("OUT");
        QTest::newRow("no database") << QStringList{} << 2 << "kvarta structure: No database given (--database)." << false;
        QTest::newRow("unknown option") << QStringList{"--database", "DB", "--bogus"} << 2
                                        << "kvarta structure: Unknown option 'bogus'." << false;
        QTest::newRow("stray argument") << QStringList{"--database", "DB", "extra"} << 2
                                        << "kvarta structure: Unexpected argument \"extra\"." << false;
        QTest::newRow("unknown driver") << QStringList{"--database", "DB", "--driver", "Oracle"} << 2
                                        << "kvarta structure: Unknown driver \"Oracle\" (IB, MySQL or MSSQL)." << false;
        QTest::newRow("connection fails") << QStringList{"--database", missing, "--out", out} << 2
                                          << "The Connection named kvarta_structure on () raised a(n) EDatabaseError exception. Original message:"
                                          << false;
        // The connection succeeds and only the writing fails, hence 1 where the failed connection
        // above gives 2.
        QTest::newRow("file cannot be written") << QStringList{"--database", "DB", "--out", missing} << 1
                                                << "The StructureExport named kvarta_structure on () raised a(n) EInOutError exception. Original message:"
                                                << false;
        // An empty first error line makes batchExitCodes expect the usage on standard output and
        // no errors.
        QTest::newRow("help") << QStringList{"--help"} << 0 << QString() << false;
    }
    void batchExitCodes()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, firstErrorLine);
        // DB and OUT are replaced only as whole arguments. MISSING is anchored at the start alone,
        // so the rest of the path stays: MISSING/none.fdb becomes missing/none.fdb inside the
        // temporary directory.
        args.replaceInStrings(QRegularExpression("^DB$"), m_db);
        args.replaceInStrings(QRegularExpression("^MISSING"), m_dir.filePath("missing"));
        args.replaceInStrings(QRegularExpression("^OUT$"), m_dir.filePath("never.sql"));
        const CommandRun o = runCommand(&runStructureCommand, args);
        QCOMPARE(o.code, code);
        if (firstErrorLine.isEmpty()) {
            QCOMPARE(o.errLines(), QStringList());
            // The list of lines carries no final line end, so one is added before comparing with
            // the usage text.
            QCOMPARE(o.outLines().join('\n') + '\n', structureUsage());
        } else {
            QVERIFY(!o.errLines().isEmpty());
            // Only the first line is compared; in the two exception rows it ends with "Original
            // message:", and the text after it is left open.
            QCOMPARE(o.errLines().first(), firstErrorLine);
            QCOMPARE(o.outLines(), QStringList());
        }
        // Matters for the failed connection, the one row that passes OUT: it must not leave a file
        // behind.
        QVERIFY(!QFile::exists(m_dir.filePath("never.sql")));
    }
};

QTEST_GUILESS_MAIN(TstStructureCommand)
#include "tst_structurecommand.moc"
