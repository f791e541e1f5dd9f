// "kvarta save-tables" on a real embedded Firebird file: one file or one per table, with
// "Delete From", appending, a missing table and bad usage.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "cli/savetablescommand.h"
#include "commandrun.h"
#include "testsupport.h"
#include "util/textfile.h"

using namespace kvarta;

namespace {

// The file's lines; a missing file gives "<missing>", a file without line ends nothing.
QStringList fileLines(const QString &path)
{
    // Tested first so that a row can tell a file that was never created from one that exists but
    // has no lines.
    if (!QFile::exists(path)) return {QStringLiteral("<missing>")};
    return readTextFile(path).lines;
}

void putLines(const QString &path, const QStringList &lines) { writeTextFile(path, lines); }

} // namespace

// Runs the command once per data row against a single source database that initTestCase fills
// beforehand, and compares the exit code, the output file and the messages with the row. The rows
// share the database, but each gets its own temporary output directory, so no row sees a file left
// by another. Paths in the rows hold placeholders that batchCommand fills in before the run.
class TstSaveTablesCommand : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_src;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_src = testsupport::newFirebirdFile(m_dir, QStringLiteral("source.fdb"));
        // BETA and GAMMA hold different values, so the saved lines show which table came first;
        // EMPTY_T stays without rows.
        testsupport::runFirebird(m_src, {"CREATE TABLE BETA (ID INTEGER)", "CREATE TABLE EMPTY_T (ID INTEGER)",
                                         "CREATE TABLE GAMMA (ID INTEGER)", "INSERT INTO BETA VALUES (5)",
                                         "INSERT INTO GAMMA VALUES (9)"});
    }

    void batchCommand_data()
    {
        QTest::addColumn<QStringList>("args");   // %DB% and %OUT% are filled in
        QTest::addColumn<int>("code");
        // A name inside the output directory. Empty means no file is checked and, with exit code
        // 0, that the usage is expected.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("lines");

        // GAMMA comes first although it was created after BETA, the lower-case gamma comes out as
        // GAMMA, and EMPTY_T adds no line.
        QTest::newRow("one file, in the order given")
            << QStringList{"--database", "%DB%", "--out", "%OUT%/a.sql", "gamma", "BETA", "EMPTY_T"} << 0 << "a.sql"
            << QStringList{"Insert Into GAMMA (ID) Values (9);", "Insert Into BETA (ID) Values (5);"};
        // The table name goes before the extension, which ends up in lower case: s.SQL with BETA
        // gives s_BETA.sql.
        QTest::newRow("file per table with delete")
            << QStringList{"--database", "%DB%", "--one-file-per-table", "--with-delete", "--out", "%OUT%/s.SQL", "BETA"}
            << 0 << "s_BETA.sql" << QStringList{"Delete From BETA;", "Insert Into BETA (ID) Values (5);"};
        QTest::newRow("append keeps the old contents")
            << QStringList{"--database", "%DB%", "--append", "--out", "%OUT%/old.sql", "BETA"} << 0 << "old.sql"
            << QStringList{"old", "Insert Into BETA (ID) Values (5);"};
        // The one file is written whole or not at all.
        QTest::newRow("a missing table stops the save")
            << QStringList{"--database", "%DB%", "--out", "%OUT%/m.sql", "BETA", "NO_SUCH", "GAMMA"} << 1 << "m.sql"
            << QStringList{"<missing>"};
        // BETA exists and is listed first, yet its line must not reach old.sql.
        QTest::newRow("a mistyped table keeps the old file")
            << QStringList{"--database", "%DB%", "--out", "%OUT%/old.sql", "BETA", "GAMA"} << 1 << "old.sql"
            << QStringList{"old"};
        QTest::newRow("no tables") << QStringList{"--database", "%DB%", "--out", "%OUT%/u.sql"} << 2 << "u.sql" << QStringList{"<missing>"};
        QTest::newRow("no out") << QStringList{"--database", "%DB%", "BETA"} << 2 << "" << QStringList{};
        QTest::newRow("no database") << QStringList{"--out", "%OUT%/u.sql", "BETA"} << 2 << "u.sql" << QStringList{"<missing>"};
        QTest::newRow("unknown option") << QStringList{"--database", "%DB%", "--bogus", "--out", "%OUT%/u.sql", "BETA"} << 2 << "u.sql" << QStringList{"<missing>"};
        // A database that cannot be opened ends with 2, like bad usage; a missing table ends with
        // 1.
        QTest::newRow("database that does not exist")
            << QStringList{"--database", "%OUT%/none.fdb", "--out", "%OUT%/u.sql", "BETA"} << 2 << "u.sql" << QStringList{"<missing>"};
        QTest::newRow("help") << QStringList{"--help"} << 0 << "" << QStringList{};
    }

    void batchCommand()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, file);
        QFETCH(QStringList, lines);
        QTemporaryDir out;
        // Written before every run, so the append and mistyped-table rows have earlier contents to
        // keep.
        putLines(out.filePath(QStringLiteral("old.sql")), {QStringLiteral("old")});
        args.replaceInStrings(QStringLiteral("%DB%"), m_src).replaceInStrings(QStringLiteral("%OUT%"), out.path());
        const CommandRun r = runCommand(&runSaveTablesCommand, args);
        const QString &o = r.out, &e = r.err;
        QCOMPARE(r.code, code);
        if (!file.isEmpty()) QCOMPARE(fileLines(out.filePath(file)), lines);
        if (code == 0 && file.isEmpty()) QVERIFY(o.contains(QStringLiteral("save-tables")));   // the usage
        if (code == 0 && !file.isEmpty()) {
            QVERIFY2(e.isEmpty(), qPrintable(e));
            // Holds for each successful save because all those rows list BETA; a new row without
            // it would fail here.
            QVERIFY(o.contains(QStringLiteral("\nFrom BETA\n")));   // the runner's "Executed" log
        }
        if (code != 0) QVERIFY(!e.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstSaveTablesCommand)
#include "tst_savetablescommand.moc"
