// "Save structure" and "kvarta structure" on real embedded Firebird files: the script line by
// line against a hand-checked file, its DDL recreating the structure in an empty database
// through the script runner, the save dialog, and the batch command's output and exit codes.
#include <QTextStream>
#include <QtTest>

#include "catalogue/structureexport.h"
#include "catalogue/tda.h"
#include "catalogueschema.h"
#include "db/dataaccess.h"
#include "testsupport.h"
#include "util/errors.h"
#include "util/scriptedprompter.h"
#include "util/textfile.h"
#include "workbench/scriptrunner.h"
#include "workbench/structurebatch.h"

using namespace kvarta;

namespace {

// The catalogue schema and what it lacks for a structure script: domains of every kind the type
// text knows, a named two-column key, an unnamed foreign key with ON UPDATE CASCADE and a rule
// that is not written, a table the list hides, an index, a multi-line view and two triggers.
QStringList structureSchema()
{
    return catalogueSchema() + QStringList{
        "CREATE DOMAIN D_JEL AS CHAR(2) DEFAULT 'X'",
        "CREATE DOMAIN D_SZOVEG AS BLOB SUB_TYPE TEXT",
        "CREATE DOMAIN D_ARANY AS DECIMAL(5,4) NOT NULL",
        "CREATE TABLE RAKTAR (CEG INTEGER NOT NULL, HELY CHAR(4) NOT NULL, JEL D_JEL, LEIRAS D_SZOVEG,"
        " ARANY D_ARANY, CONSTRAINT PK_RAKTAR PRIMARY KEY (CEG, HELY))",
        "CREATE TABLE KESZLET (ID BIGINT NOT NULL PRIMARY KEY, CEG INTEGER, HELY CHAR(4),"
        " MENNYISEG NUMERIC(12,3) DEFAULT 0,"
        " FOREIGN KEY (CEG, HELY) REFERENCES RAKTAR (CEG, HELY) ON UPDATE CASCADE ON DELETE SET NULL)",
        "CREATE TABLE TMP_MUNKA (X INTEGER NOT NULL, CONSTRAINT PK_TMP_MUNKA PRIMARY KEY (X))",
        "CREATE INDEX IX_PARTNER_NEV ON PARTNER (NEV, ORSZAG)",
        "CREATE VIEW V_KESZLET AS SELECT K.ID, R.HELY\nFROM KESZLET K\nJOIN RAKTAR R ON R.CEG = K.CEG AND R.HELY = K.HELY",
        "CREATE TRIGGER TR_NAPLO_BI FOR NAPLO ACTIVE BEFORE INSERT POSITION 0 AS\nBEGIN\n"
        "  IF (NEW.SOR IS NULL) THEN NEW.SOR = 0;\nEND",
        "CREATE TRIGGER TR_TETEL_AD FOR TETEL AFTER DELETE AS BEGIN END",
    };
}

// The "Tables" list of that database as the window fills it (sorted, TMP names left out).
QStringList tableList()
{
    return {"KESZLET", "NAPLO", "PARTNER", "RAKTAR", "TETEL", "V_KESZLET", "V_PARTNER"};
}

QStringList expectedScript()
{
    return readTextFile(qEnvironmentVariable("KVARTA_SOURCE_DIR") + "/tests/fixtures/structure_expected.sql").lines;
}

// Compares line by line, so that a failure names the first line that differs.
void compareLines(const QStringList &actual, const QStringList &expected)
{
    for (int i = 0; i < std::min(actual.size(), expected.size()); ++i)
        QVERIFY2(actual.at(i) == expected.at(i),
                 qPrintable(QStringLiteral("line %1:\n  actual:   %2\n  expected: %3").arg(i + 1).arg(actual.at(i), expected.at(i))));
    QCOMPARE(actual.size(), expected.size());
}

// The lines of a run's "Error" log; nothing else of the window is needed.
struct ErrorLogView : ScriptRunView {
    QStringList errors;
    void appendExecuted(const QStringList &) override {}
    void clearExecuted() override {}
    void appendError(const QStringList &lines) override { errors += lines; }
    void clearError() override {}
    QStringList reportFailure(const Error &e) override { return {e.className(), e.message()}; }
};

// The script up to its trigger section (and the blank line before the heading).
QStringList withoutTriggers(const QStringList &script)
{
    const int heading = script.indexOf(QStringLiteral("/* Trigger definitions */"));
    return heading < 0 ? script : script.mid(0, heading - 1);
}

// The part of the script that is DDL for the runner: everything before the trigger section,
// with each view's statement ended by ";" after its source (the script itself ends none).
QStringList runnableDdl(const QStringList &script)
{
    QStringList ddl;
    bool inView = false;
    for (const QString &line : withoutTriggers(script)) {
        if (line.startsWith(QLatin1String("CREATE VIEW "))) inView = true;
        if (inView && line.isEmpty()) {
            ddl.last() += u';';
            inView = false;
        }
        ddl << line;
    }
    return ddl;
}

struct BatchOutcome {
    int code = -1;
    QStringList out, err;
};

BatchOutcome runStructure(const QStringList &args)
{
    QString out, err;
    QTextStream os(&out), es(&err);
    BatchOutcome o;
    o.code = runStructureCommand(args, os, es);
    os.flush();
    es.flush();
    o.out = out.split(u'\n');
    o.err = err.split(u'\n');
    if (o.out.last().isEmpty()) o.out.removeLast();
    if (o.err.last().isEmpty()) o.err.removeLast();
    return o;
}

} // namespace

class TstStructureExport : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_db;
    Connection *m_conn = nullptr;
    Tda *m_da = nullptr;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_db = testsupport::newFirebirdFile(m_dir);
        testsupport::runFirebird(m_db, structureSchema());
        m_da = new Tda(this);
        m_conn = new Connection(this);
        QVERIFY(FDKonnekt(*m_conn, m_db, "IB"));
    }

    // The whole script, heading by heading and line by line, as checked by hand against the
    // format: the header with the name given, server domains (SEC$, MON$) left out, the real
    // DDL types, column defaults with commas and quotes, keys without the names the server made
    // up, the TMP table's key without its table, the view sources and trigger bodies as stored.
    void scriptMatchesExpectedFile()
    {
        const QStringList script = structureScript("TEST.FDB", tableList());
        if (qEnvironmentVariableIsSet("KVARTA_DUMP_STRUCTURE")) {
            QTextStream dump(stdout);
            for (const QString &l : script) dump << l << '\n';
        }
        compareLines(script, expectedScript());
    }

    // The sink sees every line as it is made, the same lines structureScript returns.
    void sinkReceivesTheSameLines()
    {
        QStringList seen;
        writeStructureScript("TEST.FDB", tableList(), [&seen](const QString &l) { seen << l; });
        compareLines(seen, structureScript("TEST.FDB", tableList()));
    }

    // Export half of the round trip: the domains, tables, keys, indexes and views of the script,
    // run by the script runner in an empty database, give that database the same script.
    // The TMP table is listed here (as with "No table like TMP%" unchecked): its key needs it.
    void ddlRecreatesTheStructure()
    {
        const QStringList everyTable = QStringList(tableList()) << "TMP_MUNKA";
        const QStringList original = structureScript("TEST.FDB", everyTable);
        QVERIFY(original.contains("CREATE TABLE TMP_MUNKA"));
        const QString copy = testsupport::newFirebirdFile(m_dir, "copy.fdb");
        Connection copyConn(nullptr, "copy");
        QVERIFY(FDKonnekt(copyConn, copy, "IB"));
        Query q(nullptr, "q_sql1");
        q.setConnection(&copyConn);
        ScriptRunState state;
        ErrorLogView view;
        ScriptRunner runner(q, state, view);
        runner.run(runnableDdl(original), ScriptRunOptions{});
        QVERIFY2(view.errors.isEmpty(), qPrintable(view.errors.join('\n')));
        QVERIFY(state.wcommandsuccess > 20);

        SetAllConnection(copyConn);
        const QStringList recreated = structureScript("TEST.FDB", everyTable);
        SetAllConnection(*m_conn);
        q.close();
        copyConn.close();
        // The triggers were not run, so the copy has none.
        compareLines(recreated, withoutTriggers(original));
    }

    // Only the header line on any other server: no catalogue query is sent there.
    void otherServersGetTheHeaderOnly()
    {
        Connection other(nullptr, "other");
        other.setParams(testsupport::mysqlParams());
        SetAllConnection(other);
        const QStringList script = structureScript("kvarta_test", tableList());
        SetAllConnection(*m_conn);
        QCOMPARE(script, QStringList{"/* Structure Of Database kvarta_test */"});
    }

    void generatedConstraintNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("generated");
        QTest::newRow("server's") << "INTEG_12" << true;
        QTest::newRow("user's own prefix") << "INTEG_KEY" << false;
        QTest::newRow("no number") << "INTEG_" << false;
        QTest::newRow("named") << "PK_RAKTAR" << false;
        QTest::newRow("index name") << "RDB$PRIMARY1" << false;
    }
    void generatedConstraintNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, generated);
        QCOMPARE(isServerGeneratedConstraintName(name), generated);
    }

    // The save dialog's texts; a chosen file gets the lines ended by CR LF without byte-order
    // mark and replaces an existing one; a cancelled dialog writes nothing.
    void saveDialog()
    {
        ScriptedPrompter p;
        Prompter *previous = setPrompter(&p);
        const QString file = m_dir.filePath("saved.sql");
        {
            QFile old(file);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old content that is longer than the new one\r\n\r\n\r\n");
        }
        p.pushSaveFile(file);
        QCOMPARE(saveStructureScript({"/* Structure Of Database X */", "", "/* Table definitions */", "ű"}), file);
        QCOMPARE(saveStructureScript({"never written"}), QString());
        setPrompter(previous);

        QCOMPARE(p.saveRequests.size(), 2);
        QCOMPARE(p.saveRequests.at(0).title, QStringLiteral("Adja meg az SQL file nevét!"));
        QCOMPARE(p.saveRequests.at(0).filter, QStringLiteral("SQL files (*.sql *.SQL)"));
        QCOMPARE(p.saveRequests.at(0).defaultSuffix, QStringLiteral("SQL"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("/* Structure Of Database X */\r\n\r\n/* Table definitions */\r\n\xc5\xb1\r\n"));
    }

    // "kvarta structure": the same script on standard output (header naming the database file),
    // the same lines with CR LF in the --out file and nothing on standard output then.
    void batchWritesTheScript()
    {
        QStringList expected = expectedScript();
        expected[0] = "/* Structure Of Database " + m_db + " */";

        const BatchOutcome toStdout = runStructure({"--database", m_db});
        QCOMPARE(toStdout.code, 0);
        QCOMPARE(toStdout.err, QStringList());
        compareLines(toStdout.out, expected);

        const QString file = m_dir.filePath("batch.sql");
        const BatchOutcome toFile = runStructure({"--database", m_db, "--out", file});
        QCOMPARE(toFile.code, 0);
        QCOMPARE(toFile.out, QStringList());
        QCOMPARE(toFile.err, QStringList());
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), encodeText(expected, TextEncoding::Locale));
    }

    // On a real MariaDB server the batch writes the header line alone.
    void batchOnMySqlWritesTheHeaderOnly()
    {
        KVARTA_REQUIRE_SERVER(testsupport::mysqlVars());
        const QString database = qEnvironmentVariable("KVARTA_TEST_MYSQL_DATABASE");
        const BatchOutcome o = runStructure(
            {"--driver", "MySQL", "--database", database,
             "--server", qEnvironmentVariable("KVARTA_TEST_MYSQL_HOST") + ':' + qEnvironmentVariable("KVARTA_TEST_MYSQL_PORT", "3306"),
             "--user", qEnvironmentVariable("KVARTA_TEST_MYSQL_USER"),
             "--password", qEnvironmentVariable("KVARTA_TEST_MYSQL_PASSWORD")});
        QCOMPARE(o.err, QStringList());
        QCOMPARE(o.code, 0);
        QCOMPARE(o.out, QStringList{"/* Structure Of Database " + database + " */"});
    }

    void batchExitCodes_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("firstErrorLine");
        QTest::addColumn<bool>("fileWritten");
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
        QTest::newRow("file cannot be written") << QStringList{"--database", "DB", "--out", missing} << 1
                                                << "The StructureExport named kvarta_structure on () raised a(n) EInOutError exception. Original message:"
                                                << false;
        QTest::newRow("help") << QStringList{"--help"} << 0 << QString() << false;
    }
    void batchExitCodes()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, firstErrorLine);
        args.replaceInStrings(QRegularExpression("^DB$"), m_db);
        args.replaceInStrings(QRegularExpression("^MISSING"), m_dir.filePath("missing"));
        args.replaceInStrings(QRegularExpression("^OUT$"), m_dir.filePath("never.sql"));
        const BatchOutcome o = runStructure(args);
        QCOMPARE(o.code, code);
        if (firstErrorLine.isEmpty()) {
            QCOMPARE(o.err, QStringList());
            QCOMPARE(o.out.join('\n') + '\n', structureUsage());
        } else {
            QVERIFY(!o.err.isEmpty());
            QCOMPARE(o.err.first(), firstErrorLine);
            QCOMPARE(o.out, QStringList());
        }
        QVERIFY(!QFile::exists(m_dir.filePath("never.sql")));
    }
};

QTEST_GUILESS_MAIN(TstStructureExport)
#include "tst_structureexport.moc"
