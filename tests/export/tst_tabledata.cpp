// "Save tables" on real Firebird files: the scripts of several tables in one file or one file per
// table, their names, overwriting and extending, the round trip of the scripts through the script
// runner into an empty copy of the tables, and failing tables.
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <QProcess>
#include <QtTest>
#include <memory>

#include "db/dataaccess.h"
#include "db/tablelists.h"
#include "export/tabledata.h"
#include "testsupport.h"
#include "util/errors.h"
#include "util/scriptedprompter.h"
#include "util/textfile.h"
#include "workbench/scriptrunner.h"

using namespace kvarta;

// QTest::addColumn and QFETCH carry values in a QVariant, which needs this type known to the
// meta-type system. The macro specialises a Qt template, so it stands outside any namespace and
// spells the type in full.
Q_DECLARE_METATYPE(QList<kvarta::TableCheckItem>)

namespace {

// Stands in for the script window: the runner's output lands in two lists that tests can inspect.
// A clear call empties its list, so each list holds only what arrived since the last clear.
struct RecordingView : ScriptRunView {
    QStringList executed, error;
    // The call is made inside appendExecuted, so its effect is complete before the runner gets
    // control back. An unset function is skipped.
    std::function<void()> onExecuted;   // runs after each "Executed" entry
    void appendExecuted(const QStringList &lines) override
    {
        executed << lines;
        if (onExecuted) onExecuted();
    }
    void clearExecuted() override { executed.clear(); }
    void appendError(const QStringList &lines) override { error << lines; }
    void clearError() override { error.clear(); }
    // Only builds the two lines, class name first and message second. The error list itself is
    // filled solely through appendError.
    QStringList reportFailure(const Error &e) override { return {e.className(), e.message()}; }
};

// The file's lines; a missing file gives "<missing>", a file without line ends nothing.
QStringList fileLines(const QString &path)
{
    // The marker keeps a deleted file apart from an emptied one, which oneFile expects as an empty
    // list.
    if (!QFile::exists(path)) return {QStringLiteral("<missing>")};
    return readTextFile(path).lines;
}

void putLines(const QString &path, const QStringList &lines) { writeTextFile(path, lines); }

// Keeps the order of names, which is the order the tables are saved in. The match with checked is
// case-sensitive, and an entry of checked that is absent from names is silently ignored.
QList<TableCheckItem> items(const QStringList &names, const QStringList &checked)
{
    QList<TableCheckItem> r;
    for (const QString &n : names) r.append({n, checked.contains(n)});
    return r;
}

// Every row of a table as text, in ID order.
QStringList tableRows(Connection &conn, const QString &table)
{
    Query q(nullptr, QStringLiteral("q_check"));
    q.setConnection(&conn);
    // The name goes into the statement as it is, and the table must have an ID column. Sorting by
    // it makes rows from two databases comparable whatever order they are stored in.
    q.setSqlText(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(table));
    q.open();
    QStringList rows;
    for (q.first(); !q.eof(); q.next()) {
        QStringList v;
        // The null marker keeps a null apart from an empty string, so a script that turned one
        // into the other would fail the comparison. Row 7 of BIG, for instance, has "<null>" as
        // its second field.
        for (int i = 0; i < q.fieldCount(); ++i) v << (q.isNull(i) ? QStringLiteral("<null>") : q.asString(i));
        rows << v.join(u'|');
    }
    return rows;
}

// Both the source database and the copy in scriptsRunBackIntoACopy are created from this list, so
// their columns match. Each table needs an ID column for tableRows, and EMPTY_T is never given
// rows.
const QStringList kTables = {
    "CREATE TABLE ALFA (ID INTEGER, NEV VARCHAR(10))",
    "CREATE TABLE BETA (ID INTEGER)",
    "CREATE TABLE EMPTY_T (ID INTEGER)",
    "CREATE TABLE GAMMA (ID INTEGER)",
    "CREATE TABLE BIG (ID INTEGER, TXT VARCHAR(40), D DATE, N NUMERIC(12,2), F DOUBLE PRECISION, TS TIMESTAMP)",
};

} // namespace

// The source database is filled once in initTestCase and afterwards only read, so the tests do not
// depend on each other's order. Anything a test writes goes into a temporary directory of its own.
class TstTableData : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_src;
    std::unique_ptr<Connection> m_conn;

    // One save with its own query, counters and view, so every count starts afresh in each test.
    // The runner is constructed from q_sql1, state and view, and members are initialised in
    // declaration order, so those three must stay above it.
    struct Run {
        RecordingView view;
        ScriptRunState state;
        Query q_sql1{nullptr, QStringLiteral("q_sql1")};
        ScriptRunner runner{q_sql1, state, view};
        QStringList shown;
        // The query is handed the address of the connection, so the connection has to outlive the
        // Run.
        explicit Run(Connection &conn) { q_sql1.setConnection(&conn); }
        bool save(const SaveTablesPage &page, ScriptRunOptions options = {})
        {
            // The callback assigns instead of appending, so shown keeps just the last command area
            // text. That is why oneFile expects the lines of the last checked table alone.
            return saveTableScripts(page, q_sql1, runner, options, [this](const QStringList &l) { shown = l; });
        }
    };

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_src = testsupport::newFirebirdFile(m_dir, QStringLiteral("source.fdb"));
        QStringList setup = kTables;
        // Expected results elsewhere repeat this data: the literal script lines for ALFA, BETA and
        // GAMMA, and the 700 rows of BIG. Change them together. In BIG, I = 1 gives the text r'1,
        // the date 1999-12-31 and the number 1.25, while every seventh row, 100 in all, has a null
        // text.
        setup << "INSERT INTO ALFA VALUES (1, 'x')" << "INSERT INTO ALFA VALUES (2, 'y')"
              << "INSERT INTO BETA VALUES (5)" << "INSERT INTO GAMMA VALUES (9)"
              // More rows than the forward-only walk keeps, with nulls, quotes and several types.
              << "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 700) DO BEGIN "
                 "INSERT INTO BIG VALUES (:I, IIF(MOD(:I, 7) = 0, NULL, 'r''' || :I), DATEADD(:I DAY TO DATE '1999-12-30'), "
                 ":I * 1.25, :I / 3.0e0, DATEADD(:I SECOND TO TIMESTAMP '2024-01-01 12:00:00')); I = I + 1; END END";
        testsupport::runFirebird(m_src, setup);
        m_conn = std::make_unique<Connection>();
        QVERIFY(FDKonnekt(*m_conn, m_src, "IB"));
    }

    // Closes the connection while the database file still exists; m_dir removes its directory only
    // when the test object is destroyed.
    void cleanupTestCase() { m_conn.reset(); }

    void fileNames_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("oneFile");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("expected");
        // Four characters are cut from the end, then an underscore, the upper-cased table name and
        // ".sql" are added: SHOP.GDB.SQL becomes SHOP.GDB and then SHOP.GDB_ORDERS.sql.
        QTest::newRow("per table: extension replaced") << "C:\\DATA\\SHOP.GDB.SQL" << false << "ORDERS" << "C:\\DATA\\SHOP.GDB_ORDERS.sql";
        QTest::newRow("per table: trimmed, name upper-cased") << "  /d/x.sql " << false << "orders" << "/d/x_ORDERS.sql";
        // The cut does not look for a dot: "shopfile" loses "file" and becomes "shop_T.sql".
        QTest::newRow("per table: last four characters go even without an extension") << "/d/shopfile" << false << "T" << "/d/shop_T.sql";
        QTest::newRow("per table: name shorter than four") << "ab" << false << "T" << "_T.sql";
        // With one file the table name plays no part, and the case of the extension is kept.
        QTest::newRow("one file: the trimmed name") << " /d/all.SQL " << true << "T" << "/d/all.SQL";
    }

    void fileNames()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, oneFile);
        QFETCH(QString, table);
        QFETCH(QString, expected);
        QCOMPARE(tableScriptFile(fileName, oneFile, table), expected);
    }

    void selectAllAndNone()
    {
        SaveTablesPage page;
        // The names probe the edges of the temporary-table filter: it is case-sensitive, looks
        // only at the start and needs no underscore. TMP_LOG and TMPX therefore stay unchecked,
        // while Tmp_a, tmp_log and XTMP are selected.
        page.tables = items({"ALFA", "TMP_LOG", "TMPX", "Tmp_a", "tmp_log", "XTMP"}, {"ALFA"});
        selectAllTables(page);
        QStringList checked;
        for (const TableCheckItem &i : page.tables)
            if (i.checked) checked << i.name;
        QCOMPARE(checked, (QStringList{"ALFA", "Tmp_a", "tmp_log", "XTMP"}));

        page.ignoreTmp = false;
        selectAllTables(page);
        for (const TableCheckItem &i : page.tables) QVERIFY2(i.checked, qPrintable(i.name));
        selectNoTables(page);
        for (const TableCheckItem &i : page.tables) QVERIFY2(!i.checked, qPrintable(i.name));
    }

    void browseAndCompareGoThroughThePrompter()
    {
        ScriptedPrompter p;
        Prompter *old = setPrompter(&p);
        // Only one answer is queued. The first call takes it, and the second finds none left,
        // which counts as cancelling and yields an empty string.
        p.pushSaveFile(QStringLiteral("/tmp/chosen.SQL"));
        QCOMPARE(chooseTableScriptFile(QStringLiteral("/data/shop.fdb")), QStringLiteral("/tmp/chosen.SQL"));
        QCOMPARE(chooseTableScriptFile(QStringLiteral("/data/shop.fdb")), QString());   // cancelled
        showCompareNotReady();
        setPrompter(old);
        QCOMPARE(p.saveRequests.size(), 2);
        QCOMPARE(p.saveRequests.first().title, QStringLiteral("Kérem adja meg a tárolás helyét!"));
        // The suggested name is the database path with ".SQL" appended, not with its own extension
        // replaced.
        QCOMPARE(p.saveRequests.first().initialPath, QStringLiteral("/data/shop.fdb.SQL"));
        QCOMPARE(p.saveRequests.first().defaultSuffix, QStringLiteral("SQL"));
        QCOMPARE(p.messages, QStringList{QStringLiteral("not ready yet")});
    }

    void noFileNameDoesNothing()
    {
        Run run(*m_conn);
        SaveTablesPage page;
        // Blanks alone count as no name. BETA is checked, so the refusal can come only from the
        // name, and the zero command count shows that it happens before any SELECT.
        page.fileName = QStringLiteral("   ");
        page.tables = items({"BETA"}, {"BETA"});
        QVERIFY(!run.save(page));
        QCOMPARE(run.state.wcommandcount, 0);
        QVERIFY(run.view.executed.isEmpty());
    }

    void oneFile_data()
    {
        QTest::addColumn<QList<TableCheckItem>>("tables");
        QTest::addColumn<bool>("withDelete");
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<QStringList>("expected");   // after an old file holding "old line"

        const QStringList names = {"ALFA", "BETA", "EMPTY_T", "GAMMA"};
        const QStringList betaGamma = {"Delete From BETA;", "Insert Into BETA (ID) Values (5);",
                                       "Delete From GAMMA;", "Insert Into GAMMA (ID) Values (9);"};
        QTest::newRow("overwrite: only the checked tables, first item unchecked, empty table silent")
            << items(names, {"BETA", "EMPTY_T", "GAMMA"}) << true << true << betaGamma;
        QTest::newRow("no overwrite: added after the old contents")
            << items(names, {"BETA", "EMPTY_T", "GAMMA"}) << true << false << QStringList{"old line"} + betaGamma;
        QTest::newRow("without Delete From, lower-case item upper-cased")
            << items({"alfa", "BETA"}, {"alfa"}) << false << true
            << QStringList{"Insert Into ALFA (ID,NEV) Values (1,'x');", "Insert Into ALFA (ID,NEV) Values (2,'y');"};
        // Compare with the next row: one checked table is enough for an overwrite to replace the
        // old contents, even when that table yields no lines. With nothing checked the old file
        // survives despite the overwrite flag.
        QTest::newRow("overwrite with only an empty table: the file is emptied")
            << items(names, {"EMPTY_T"}) << true << true << QStringList{};
        QTest::newRow("nothing checked: the file is not touched")
            << items(names, {}) << true << true << QStringList{"old line"};
    }

    void oneFile()
    {
        QFETCH(QList<TableCheckItem>, tables);
        QFETCH(bool, withDelete);
        QFETCH(bool, overwrite);
        QFETCH(QStringList, expected);
        QTemporaryDir out;
        const QString f = out.filePath(QStringLiteral("all.SQL"));
        putLines(f, {QStringLiteral("old line")});

        Run run(*m_conn);
        SaveTablesPage page;
        page.fileName = f;
        page.tables = tables;
        page.withDelete = withDelete;
        page.overwrite = overwrite;
        // Saving with nothing checked still returns true; in these tests false stands for a
        // missing file name.
        QVERIFY(run.save(page));
        QCOMPARE(fileLines(f), expected);
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{"all.SQL"});
        // The query belongs to the caller, so after the save it must be closed and back out of
        // forward-only mode.
        QVERIFY(!run.q_sql1.active());
        QVERIFY(!run.q_sql1.unidirectional());
        // One SELECT per checked table; the command area is left with the last one.
        QString lastChecked;
        int checked = 0;
        for (const TableCheckItem &i : tables)
            if (i.checked) ++checked, lastChecked = i.name.toUpper();
        QCOMPARE(run.state.wcommandcount, checked);
        // The statement carries the upper-cased name even when the item is lower-case, hence
        // toUpper above. For BETA, EMPTY_T and GAMMA the count is 3 and the text left is "Select
        // *", "From GAMMA;".
        QCOMPARE(run.shown, checked ? (QStringList{"Select *", "From " + lastChecked + ";"}) : QStringList{});
    }

    void filePerTable_data()
    {
        QTest::addColumn<bool>("overwrite");
        QTest::newRow("overwrite") << true;
        QTest::newRow("extend") << false;
    }

    void filePerTable()
    {
        QFETCH(bool, overwrite);
        QTemporaryDir out;
        const QString beta = out.filePath(QStringLiteral("SHOP.GDB_BETA.sql"));
        // Only BETA has an older file, so the extend row covers both adding to a file and creating
        // one, as GAMMA has none yet.
        putLines(beta, {QStringLiteral("old")});

        Run run(*m_conn);
        SaveTablesPage page;
        // The trailing blanks must be trimmed before the last four characters are cut, or the
        // table files would get other names.
        page.fileName = out.filePath(QStringLiteral("SHOP.GDB.SQL")) + QStringLiteral("  ");
        page.oneFile = false;
        page.overwrite = overwrite;
        page.tables = items({"ALFA", "BETA", "EMPTY_T", "gamma"}, {"BETA", "EMPTY_T", "gamma"});
        QVERIFY(run.save(page));

        QCOMPARE(QDir(out.path()).entryList(QDir::Files),
                 (QStringList{"SHOP.GDB_BETA.sql", "SHOP.GDB_GAMMA.sql"}));   // none for the empty table
        const QStringList betaLines = {"Delete From BETA;", "Insert Into BETA (ID) Values (5);"};
        QCOMPARE(fileLines(beta), overwrite ? betaLines : QStringList{"old"} + betaLines);
        QCOMPARE(fileLines(out.filePath(QStringLiteral("SHOP.GDB_GAMMA.sql"))),
                 (QStringList{"Delete From GAMMA;", "Insert Into GAMMA (ID) Values (9);"}));
    }

    // The scripts load the same rows into a copy whose tables hold other rows: the leading
    // "Delete From" clears them first.
    void scriptsRunBackIntoACopy_data()
    {
        QTest::addColumn<bool>("oneFile");
        QTest::newRow("one file") << true;
        QTest::newRow("file per table") << false;
    }

    void scriptsRunBackIntoACopy()
    {
        QFETCH(bool, oneFile);
        QTemporaryDir out;
        const QString copy = testsupport::newFirebirdFile(out, QStringLiteral("copy.fdb"));
        // The stale rows have IDs that the source lacks. If a "Delete From" were missing or ran
        // after the inserts, they would show up in the final row comparison.
        testsupport::runFirebird(copy, QStringList(kTables) << "INSERT INTO ALFA VALUES (77, 'stale')"
                                                             << "INSERT INTO BIG (ID) VALUES (-1)");
        const QStringList saved = {"ALFA", "BETA", "BIG", "GAMMA"};

        Run run(*m_conn);
        SaveTablesPage page;
        page.fileName = out.filePath(QStringLiteral("data.SQL"));
        page.oneFile = oneFile;
        page.tables = items(QStringList{"ALFA", "BETA", "BIG", "EMPTY_T", "GAMMA"}, saved);
        QVERIFY(run.save(page));

        Connection target;
        QVERIFY(FDKonnekt(target, copy, "IB"));
        RecordingView view;
        // A separate state from the one used for saving, so the success count below covers the
        // loading commands and not the SELECTs of the save.
        ScriptRunState state;
        Query q(nullptr, QStringLiteral("q_sql1"));
        q.setConnection(&target);
        ScriptRunner runner(q, state, view);
        ScriptRunOptions options;
        options.unaffectedAsError = false;   // the copy of BETA and GAMMA starts empty
        // With one file tableScriptFile gives the same path for every table, so the script is run
        // for the first table only. Running it four times would leave the same rows but inflate
        // the command count.
        for (const QString &t : saved)
            if (oneFile ? t == saved.first() : true)
                runner.run(readTextFile(tableScriptFile(page.fileName, oneFile, t)).lines, options);
        QVERIFY2(view.error.isEmpty(), qPrintable(view.error.join(u'\n')));
        // The sum is 708: four deletes, then 2 rows of ALFA, 1 of BETA, 700 of BIG and 1 of GAMMA.
        QCOMPARE(state.wcommandsuccess, 4 + 2 + 1 + 700 + 1);   // the deletes, then the inserts of each table

        for (const QString &t : saved) QCOMPARE(tableRows(target, t), tableRows(*m_conn, t));
        // Guards the comparison above, which two empty tables would also pass.
        QCOMPARE(tableRows(*m_conn, "BIG").size(), 700);
    }

    // A table that cannot be read ends the command through the runner's silent abort, with or
    // without "Abort after error": the runner has reported it once, and it is not read again.
    // The tables before it are saved, the ones after it are not.
    void failingTableStopsTheLoop_data()
    {
        QTest::addColumn<bool>("abort");
        QTest::newRow("abort after error") << true;
        QTest::newRow("without abort after error") << false;
    }

    void failingTableStopsTheLoop()
    {
        QFETCH(bool, abort);
        QTemporaryDir out;
        Run run(*m_conn);
        SaveTablesPage page;
        page.fileName = out.filePath(QStringLiteral("x.SQL"));
        page.oneFile = false;
        page.tables = items({"ALFA", "NO_SUCH", "BETA"}, {"ALFA", "NO_SUCH", "BETA"});
        ScriptRunOptions options;
        options.abortOnError = abort;
        QVERIFY_THROWS_EXCEPTION(SilentAbort, run.save(page, options));
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{"x_ALFA.sql"});
        QCOMPARE(run.state.wcommanderror, 1);
        // ALFA and NO_SUCH were tried; a third command would mean that the loop had gone on to
        // BETA.
        QCOMPARE(run.state.wcommandcount, 2);
        // QStringList::count matches whole entries, so exactly one logged line has this text. A
        // second read of the table would log it again.
        QCOMPARE(run.view.error.count(QStringLiteral("From NO_SUCH")), 1);
        QVERIFY(!run.q_sql1.active());
    }

    // One file for all tables: whatever fails (a mistyped table, a full disk), the old file stays
    // as it was, not emptied and not half-written.
    void failureKeepsTheOldFile_data()
    {
        QTest::addColumn<QStringList>("tables");
        QTest::addColumn<bool>("fullDisk");
        QTest::newRow("mistyped table") << QStringList{"ALFA", "NO_SUCH", "BETA"} << false;
        QTest::newRow("full disk") << QStringList{"ALFA", "BIG"} << true;
    }
    void failureKeepsTheOldFile()
    {
        QFETCH(QStringList, tables);
        QFETCH(bool, fullDisk);
        QTemporaryDir out;
        QString folder = out.path();
        // Declared after the temporary directory and so destroyed before it: the file system is
        // unmounted before the directory is removed, also when a failed check returns early.
        struct Unmount {
            QString path;
            ~Unmount()
            {
                if (!path.isEmpty()) QProcess::execute(QStringLiteral("umount"), {path});
            }
        } unmount;
        if (fullDisk) {
            // A small file system of its own that the script cannot fit on.
            folder = out.filePath(QStringLiteral("small"));
            QVERIFY(QDir().mkpath(folder));
            // The script for BIG cannot fit: the fixed text of an insert line alone takes about 50
            // characters, and 700 such lines make some 35000 bytes against 32768.
            if (QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=32k", "tmpfs", folder}) != 0)
                QSKIP("mounting a small tmpfs is not permitted here (needs root)");
            // Set only after the mount succeeded, so the destructor never tries to unmount a plain
            // directory.
            unmount.path = folder;
        }
        const QString file = folder + QStringLiteral("/all.sql");
        putLines(file, {QStringLiteral("old")});
        Run run(*m_conn);
        SaveTablesPage page;
        page.fileName = file;
        page.tables = items(tables, tables);
        bool failed = false;
        QString message;
        try {
            run.save(page);
        } catch (const SilentAbort &) {
            // A failed read arrives here without a message because the runner has already reported
            // it. The full-disk row needs the other branch, since it checks the message text.
            failed = true;
        } catch (const Error &e) {
            failed = true;
            message = e.message();
        }
        QVERIFY(failed);
        QCOMPARE(fileLines(file), QStringList{"old"});
        // Hidden files are listed too, so a temporary file with a leading dot would also be
        // noticed.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"all.sql"});   // no leftovers
        if (fullDisk) QVERIFY2(message.contains(QStringLiteral("No space left on device")), qPrintable(message));
    }

    // The server goes away while a table is read (a private server, killed once the table's
    // SELECT is logged): the save ends with the loss reported, and the old file stays whole.
    void lostServerKeepsTheOldFile()
    {
        QTemporaryDir dir;
        testsupport::PrivateServer server(QStringLiteral("firebird"), dir.filePath(QStringLiteral("server")));
        KVARTA_PRIVATE_SERVER(server);
        const QString db = testsupport::newFirebirdFile(dir, QStringLiteral("remote.fdb"));
        // The large row count leaves rows still to be fetched when the server is killed.
        testsupport::runFirebird(db, {"CREATE TABLE MANY (ID INTEGER, TXT VARCHAR(60))",
                                      "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 50000) DO BEGIN "
                                      "INSERT INTO MANY VALUES (:I, 'row ' || :I); I = I + 1; END END"});
        Connection conn;
        conn.setParams(server.params(db));
        try {
            conn.open();
        } catch (const Error &e) {
            QFAIL(qPrintable(e.message()));
        }
        const QString file = dir.filePath(QStringLiteral("all.sql"));
        putLines(file, {QStringLiteral("old")});
        Run run(conn);
        // Fires at the first "Executed" entry, the SELECT on MANY. The server object is declared
        // before run and so outlives the reference captured here.
        run.view.onExecuted = [&] { server.kill(); };
        SaveTablesPage page;
        page.fileName = file;
        // MANY must come first, as BETA serves only to show that the loop stops. This database has
        // no BETA table, so trying it would raise the command count to 2.
        page.tables = items({"MANY", "BETA"}, {"MANY", "BETA"});
        QVERIFY_THROWS_EXCEPTION(SilentAbort, run.save(page));
        QCOMPARE(fileLines(file), QStringList{"old"});
        QVERIFY2(run.view.error.join(u'\n').contains(QStringLiteral("The connection to the database server was lost")),
                 qPrintable(run.view.error.join(u'\n')));
        QCOMPARE(run.state.wcommandcount, 1);   // BETA was not tried
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TstTableData)
#include "tst_tabledata.moc"
