// "kvarta import" on a real Firebird file: the lists on the two streams and the exit codes.
#include <QProcess>
#include <QtTest>
#include <csignal>

#include "catalogue/tda.h"
#include "cli/importcommand.h"
#include "commandrun.h"
#include "export/spreadsheet.h"
#include "fixtures/hostilebooks.h"
#include "testsupport.h"

using namespace kvarta;

// Runs the import command in-process against one Firebird file and checks what reaches the two
// output streams, the exit code and the rows left in PARTNER. initTestCase() builds the database,
// the column definitions and a small workbook; import() then puts the database option before each
// test's own arguments. The database is shared and PARTNER keeps its rows from test to test, so
// listsAndExitCodes() relies on running first, on an empty table, and later tests that count rows
// delete them beforehand. Only the kill test starts the real program, as a separate process.
class TstImportCommand : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_db, m_book;
    Tda *m_da = nullptr;

    CommandRun import(const QStringList &extra)
    {
        return runCommand(&runImportCommand, QStringList{"--database", m_db} + extra);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Fixes the default locale so that the results don't depend on the settings of the machine
        // running the test.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_da = new Tda(this);
        m_db = testsupport::newFirebirdFile(m_dir);
        // NOKEY has no primary key, which the "no key" case of stops() needs. The BEOVEZ rows tie
        // a table column to a sheet column per module: runs without --module use the PARTNER rows,
        // those with "--module HOSSZ" the other set.
        testsupport::runFirebird(m_db, {
            "CREATE TABLE PARTNER (KOD INTEGER NOT NULL PRIMARY KEY, NEV VARCHAR(20) NOT NULL)",
            "CREATE TABLE NOKEY (A VARCHAR(5))",
            "CREATE TABLE BEOVEZ (MODUL VARCHAR(20), TABLANEV VARCHAR(31), TABLAMEZO VARCHAR(31), XLSOSZLOP VARCHAR(3), "
            "XLSROVATFEJ VARCHAR(40), TAROLHATO CHAR(1), TORZSTABLA VARCHAR(31), TORZSMEZO VARCHAR(40))",
            "INSERT INTO BEOVEZ VALUES ('PARTNER', 'PARTNER', 'KOD', 'A', 'Kód', 'N', NULL, NULL)",
            "INSERT INTO BEOVEZ VALUES ('PARTNER', 'PARTNER', 'NEV', 'B', 'Név', 'N', NULL, NULL)",
            "INSERT INTO BEOVEZ VALUES ('NOKEY', 'NOKEY', 'A', 'A', NULL, 'I', NULL, NULL)",
            // The key first with no header check: the hostile workbooks' header is "Kód", "Név".
            "INSERT INTO BEOVEZ VALUES ('HOSSZ', 'PARTNER', 'NEV', 'B', 'Név', 'N', NULL, NULL)",
            "INSERT INTO BEOVEZ VALUES ('HOSSZ', 'PARTNER', 'KOD', 'A', NULL, 'N', NULL, NULL)",
        });
        m_book = m_dir.filePath("partner.xlsx");
        sheet::Workbook book(m_book);
        sheet::Worksheet &ws = book.sheet(1);
        // The first entry is the header, so the data sits in sheet rows 2 to 4. Row 3 has a key
        // but no name, and NEV is NOT NULL, so this workbook has exactly one row to reject.
        const QVector<QVariantList> rows{{"Kód", "Név"}, {1, "Első"}, {2, QVariant()}, {3, "Harmadik"}};
        // Sheet rows and columns count from 1, the lists from 0: rows.at(2).at(0), the key 2, goes
        // to row 3, column 1.
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows.at(r).size(); ++c) ws.setCell(r + 1, c + 1, rows.at(r).at(c));
        book.saveAs(m_book);
    }

    // Processed rows on standard output, rejected ones on standard error, and the exit code.
    void listsAndExitCodes()
    {
        CommandRun r = import({"--table", "PARTNER", m_book});
        QCOMPARE(r.code, 1);
        // The first field is the sheet row, not a running count: row 3 is missing here and appears
        // in the error list below.
        QCOMPARE(r.outLines(), (QStringList{"Beolvasás:PARTNER PARTNER  ", "ROW;METHOD;KOD;NEV", "2;INSERT;1;Első;",
                                           "4;INSERT;3;Harmadik;", ""}));
        QCOMPARE(r.errLines(), (QStringList{"Beolvasás:PARTNER PARTNER  ", "ROW;KOD;NEV", "3;ERROR;2;NEV üres;", "",
                                           "A beolvasás megtörtént"}));
        // Without --all-or-nothing the good rows stay although the exit code is 1.
        QCOMPARE(testsupport::firebirdValue(m_db, "SELECT COUNT(*) FROM PARTNER").toInt(), 2);

        // The same sheet again, now in all-or-nothing mode: a rejected row keeps the target as it is.
        testsupport::runFirebird(m_db, {"UPDATE PARTNER SET NEV = 'Régi' WHERE KOD = 1"});
        // KOD 1 now holds a name that differs from the sheet's "Első", so a write that slipped
        // through to the target would show.
        r = import({"--table", "PARTNER", "--all-or-nothing", m_book});
        QCOMPARE(r.code, 1);
        QCOMPARE(testsupport::firebirdValue(m_db, "SELECT NEV FROM PARTNER WHERE KOD = 1").toString(), QStringLiteral("Régi"));
        QVERIFY(!r.err.contains("A beolvasás megtörtént"));
    }

    int workTables()
    {
        // Counts table definitions in the system catalogue, not rows. Qt Test runs only void slots
        // without parameters, so this function and bookOf() can stand among the slots as helpers.
        return testsupport::firebirdValue(m_db, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME STARTING WITH 'TMP_ZID_'")
            .toInt();
    }

    // Writes a workbook with the given number of valid data rows under the header. The key equals
    // the sheet row, so 3 rows get the keys 2, 3 and 4, and books made here overlap in their keys.
    QString bookOf(const QString &name, int rows)
    {
        const QString path = m_dir.filePath(name);
        sheet::Workbook book(path);
        sheet::Worksheet &ws = book.sheet(1);
        ws.setCell(1, 1, QStringLiteral("Kód"));
        ws.setCell(1, 2, QStringLiteral("Név"));
        for (int r = 2; r <= rows + 1; ++r) {
            ws.setCell(r, 1, r);
            ws.setCell(r, 2, QStringLiteral("Név %1").arg(r));
        }
        book.saveAs(path);
        return path;
    }

    // The working table of an all-or-nothing run is gone when the run ends: with rejected rows,
    // stopped by a damaged workbook, after success, and, left by a killed run, after the next run.
    void allOrNothingLeavesNoWorkTable()
    {
        // Starts from an empty target, so the count of 3 further down can come only from good.xlsx
        // and shows that the two failed runs added nothing.
        testsupport::runFirebird(m_db, {"DELETE FROM PARTNER"});
        QCOMPARE(import({"--table", "PARTNER", "--all-or-nothing", m_book}).code, 1);
        QCOMPARE(workTables(), 0);
        const QString damaged = hostile::make(QStringLiteral("deep-nesting"), m_dir.path(), 1 << 16);
        CommandRun r = import({"--table", "PARTNER", "--module", "HOSSZ", "--all-or-nothing", damaged});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("nested deeper"), qPrintable(r.err));
        QCOMPARE(workTables(), 0);
        QCOMPARE(import({"--table", "PARTNER", "--all-or-nothing", bookOf("good.xlsx", 3)}).code, 0);
        QCOMPARE(workTables(), 0);
        QCOMPARE(testsupport::firebirdValue(m_db, "SELECT COUNT(*) FROM PARTNER").toInt(), 3);

        // kill -9 while the rows go into the working table.
        const QString big = bookOf("big.xlsx", 100000);
        // A separate process is needed here, because SIGKILL on an in-process run would end the
        // test itself.
        QProcess p;
        p.start(QStringLiteral(KVARTA_PROGRAM), {"import", "--database", m_db, "--table", "PARTNER", "--all-or-nothing", big});
        QVERIFY(p.waitForStarted());
        QByteArray out;
        QElapsedTimer t;
        t.start();
        // A hundred lines of output show that rows are being processed. The loop also ends if the
        // program stops or two minutes pass; the two checks below tell these cases apart.
        while (out.count('\n') < 100 && p.state() == QProcess::Running && t.elapsed() < 120000) {
            // Waits at most 200 ms at a time, so the loop conditions are tested again even when no
            // output comes.
            p.waitForReadyRead(200);
            out += p.readAllStandardOutput();
        }
        QVERIFY2(p.state() == QProcess::Running, "the import ended before it could be killed");
        QVERIFY2(out.count('\n') >= 100, out.constData());
        ::kill(pid_t(p.processId()), SIGKILL);
        QVERIFY(p.waitForFinished());
        // QProcess reports CrashExit for a process ended by a signal, so the run did not finish by
        // itself just before the kill.
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        // Its definition is left: a global temporary table, whose rows went with its connection.
        QCOMPARE(workTables(), 1);
        // Firebird records type 4 for a global temporary table that keeps its rows until the
        // connection ends, and 5 for one emptied at each commit.
        QCOMPARE(testsupport::firebirdValue(m_db, "SELECT RDB$RELATION_TYPE FROM RDB$RELATIONS WHERE RDB$RELATION_NAME STARTING WITH 'TMP_ZID_'")
                     .toInt(), 4);
        QCOMPARE(testsupport::firebirdValue(m_db, "SELECT COUNT(*) FROM PARTNER").toInt(), 3);
        // The keys 2 and 3 are already in PARTNER from good.xlsx, so this run meets existing rows
        // as well as the leftover definition.
        QCOMPARE(import({"--table", "PARTNER", "--all-or-nothing", bookOf("good2.xlsx", 2)}).code, 0);
        QCOMPARE(workTables(), 0);
    }

    // A cell beyond a cell's limit rejects its row with the reason and the run goes on, in every
    // format; a long value the table refuses is listed cut, with its length.
    void hugeCells_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("xlsx inline") << "inline-cell";
        QTest::newRow("xlsx shared") << "shared-cell";
        QTest::newRow("ods") << "ods-cell";
        QTest::newRow("csv") << "csv-cell";
    }

    void hugeCells()
    {
        QFETCH(QString, kind);
        testsupport::runFirebird(m_db, {"DELETE FROM PARTNER"});
        const QString file = hostile::make(kind, m_dir.path(), 2 << 20);
        CommandRun r = import({"--table", "PARTNER", "--module", "HOSSZ", file});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.errLines().mid(2, 1), QStringList{"2;ERROR;NEV túl hosszú (több mint 32767 karakter);"});
        QCOMPARE(r.outLines().mid(2, 1), QStringList{"3;INSERT;Harmadik;3;"});
        // LIST joins all rows into one string, so this checks the number of rows and their content
        // at once.
        QCOMPARE(testsupport::firebirdValue(m_db, "SELECT LIST(KOD || NEV) FROM PARTNER").toString(), QStringLiteral("3Harmadik"));
    }

    void longValueListedCut()
    {
        testsupport::runFirebird(m_db, {"DELETE FROM PARTNER"});
        const QString file = m_dir.filePath("long.xlsx");
        sheet::Workbook book(file);
        sheet::Worksheet &ws = book.sheet(1);
        ws.setCell(1, 1, QStringLiteral("Kód"));
        ws.setCell(1, 2, QStringLiteral("Név"));
        ws.setCell(2, 1, 1);
        // 5000 characters are below the 32767 limit for a cell but far above VARCHAR(20), so the
        // value is read and then refused for the table.
        ws.setCell(2, 2, QString(5000, u'é'));
        book.saveAs(file);
        CommandRun r = import({"--table", "PARTNER", file});
        QCOMPARE(r.code, 1);
        const QString line = r.errLines().value(2);
        // The first 200 characters are listed, followed by an ellipsis and the full length.
        QVERIFY2(line.startsWith("2;ERROR;1;" + QString(200, u'é') + "… (5000 karakter);"), qPrintable(line.left(300)));
        // The expected start takes 228 characters, so the bound leaves room for the reason but not
        // for the whole value.
        QVERIFY2(line.size() < 600, qPrintable(line.left(300)));
    }

    // Code 2 stands for runs refused before anything is listed, code 1 for imports that fail after
    // they began. "@book" and "@db" are replaced by real paths in stops().
    void stops_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing file") << QStringList{"--table", "PARTNER", "/nonexistent/x.xlsx"} << 2
                                      << "A megadott file nem létezik! ";
        QTest::newRow("no key") << QStringList{"--table", "NOKEY", "@book"} << 2
                                << "Az SQL tábla NOKEY nem létezik, vagy hibás a kulcsmezők megadása ";
        QTest::newRow("no definitions") << QStringList{"--table", "PARTNER", "--module", "X", "@book"} << 2
                                        << "Hiányzó adatok a beolvasás vezérlőben: X / PARTNER";
        QTest::newRow("no table") << QStringList{"@book"} << 2 << "kvarta import: No target table given (--table).";
        QTest::newRow("both sheet options") << QStringList{"--table", "PARTNER", "--sheet", "1", "--sheet-name", "a", "@book"}
                                            << 2 << "kvarta import: Give either --sheet or --sheet-name.";
        QTest::newRow("sheet beyond the workbook") << QStringList{"--table", "PARTNER", "--sheet", "3", "@book"} << 1
                                                   << "A beolvasás megszakadt: A munkafüzetben nincs 3. lap.";
        // The database file is passed as the workbook. Only the title line is expected, so the
        // wording of the reader's own error is left open.
        QTest::newRow("not a workbook") << QStringList{"--table", "PARTNER", "@db"} << 1
                                        << "Beolvasás:PARTNER PARTNER  ";
    }
    void stops()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        args.replaceInStrings("@book", m_book);
        args.replaceInStrings("@db", m_db);
        const CommandRun r = import(args);
        QCOMPARE(r.code, code);
        // errLines() is a list, so the message must equal a whole line, including the space at the
        // end of some of them.
        QVERIFY2(r.errLines().contains(message), qPrintable(r.err));
        if (code == 2) QVERIFY(r.out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstImportCommand)
#include "tst_importcommand.moc"
