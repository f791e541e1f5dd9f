// The spreadsheet import on real Firebird files and real workbooks: definitions, header checks,
// row checks, inserts and updates, all-or-nothing runs and the stops before reading.
#include <QProcess>
#include <optional>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QtEndian>
#include <QtTest>

#include "catalogue/tda.h"
#include "db/dataaccess.h"
#include "db/query.h"
#include "export/dbfwriter.h"
#include "export/excelexport.h"
#include "export/spreadsheet.h"
#include "import/xlsimport.h"
#include "roundtripcases.h"
#include "sheetfixtures.h"
#include "testsupport.h"
#include "util/errors.h"
#include "util/prompt.h"
#include "util/scriptedprompter.h"

using namespace kvarta;

namespace {

// definitions() and run() both use this value, so the rows stored in BEOVEZ and the module asked
// for agree, quote included.
const QString Module = QStringLiteral("ARU'1");   // a quote: the module reaches SQL as a bound value

// ARU is the target of most tests. Its NEV holds 12 characters, so the 17 of "Nagyon hosszú név"
// are left for the database to refuse. CSOPORT knows just GY and ZO, so a group XX fails the
// dictionary check, and NOKEY has no primary key on purpose. Changing a width or a key here
// changes what the tests below expect.
QStringList schema()
{
    return {
        "CREATE TABLE ARU (KOD VARCHAR(10) NOT NULL PRIMARY KEY, NEV VARCHAR(12) NOT NULL, AR NUMERIC(12,2), "
        "DB INTEGER, DATUM DATE, CSOP VARCHAR(5), FORRAS VARCHAR(5), MEGJ VARCHAR(20))",
        "CREATE TABLE CSOPORT (KOD VARCHAR(5) NOT NULL PRIMARY KEY)",
        "CREATE TABLE NOKEY (A VARCHAR(5))",
        "CREATE TABLE BEOVEZ (MODUL VARCHAR(20), TABLANEV VARCHAR(31), TABLAMEZO VARCHAR(31), XLSOSZLOP VARCHAR(3), "
        "XLSROVATFEJ VARCHAR(40), TAROLHATO CHAR(1), TORZSTABLA VARCHAR(31), TORZSMEZO VARCHAR(40))",
        "CREATE TABLE BEOLOG (FILENEV VARCHAR(250), MIKOR VARCHAR(19), TABLANEV VARCHAR(31), STATUS CHAR(1), "
        "TOROLMIKOR VARCHAR(19), JELLEG CHAR(1), JUZER VARCHAR(10))",
        "INSERT INTO CSOPORT VALUES ('GY')",
        "INSERT INTO CSOPORT VALUES ('ZO')",
    };
}

// The BEOVEZ rows that map the workbook's columns A to F to fields of ARU for one module. 'N'
// marks a field that must have a value (an empty NEV rejects its row), 'I' one that may be empty.
// FORRAS has no workbook column: "-" with $FIX stores the constant XLS. MEGJ has no row here,
// which is how the tests see that an update leaves an undefined column alone.
QStringList definitions(const QString &module)
{
    // The module stands inside an SQL literal here, so its quote is doubled: ARU'1 is sent as
    // ARU''1 and stored as ARU'1 again.
    const QString m = QString(module).replace(u'\'', QLatin1String("''"));
    // A null pointer for the header, the dictionary or its field becomes the bare word NULL; other
    // values get their own quotes. Quoting NULL in the pattern would store the text 'NULL'
    // instead.
    auto row = [&m](const char *field, const char *col, const char *head, const char *tarol, const char *dict,
                    const char *dictField) {
        // One arg call with all seven values fills the places in a single pass, so a percent sign
        // inside a value is not taken for a place.
        return QStringLiteral("INSERT INTO BEOVEZ VALUES ('%1', 'ARU', '%2', '%3', %4, '%5', %6, %7)")
            .arg(m, field, col, head ? QStringLiteral("'%1'").arg(head) : QStringLiteral("NULL"), tarol,
                 dict ? QStringLiteral("'%1'").arg(dict) : QStringLiteral("NULL"),
                 dictField ? QStringLiteral("'%1'").arg(dictField) : QStringLiteral("NULL"));
    };
    // The order of these rows is the order of the columns in the expected lists:
    // KOD;NEV;AR;DB;DATUM;CSOP;FORRAS.
    return {row("KOD", "A", "Kód", "N", nullptr, nullptr),
            row("NEV", "B", "Név", "N", nullptr, nullptr),
            row("AR", "C", "Ár", "I", nullptr, nullptr),
            row("DB", "D", "Darab", "I", nullptr, nullptr),
            row("DATUM", "E", "Dátum", "I", nullptr, nullptr),
            row("CSOP", "F", "Csoport", "I", "csoport", "kod"),   // names as an unquoted SQL name may be written
            row("FORRAS", "-", nullptr, "I", "$FIX", "XLS")};
}

// Definitions that must stop a run before it reads the workbook.
QStringList badDefinitions()
{
    // Each fault has a module name of its own, so these rows can sit in the same database without
    // touching runs of Module. URES has a field with neither column nor header, ROSSZMEZO a field
    // that is not in ARU, ROSSZTORZS a dictionary table that does not exist, and NOKEY a target
    // without a key. stopsBeforeReading_data picks them by these names.
    return {"INSERT INTO BEOVEZ VALUES ('URES', 'ARU', 'KOD', 'A', 'Kód', 'N', NULL, NULL)",
            "INSERT INTO BEOVEZ VALUES ('URES', 'ARU', 'NEV', NULL, NULL, 'N', NULL, NULL)",
            "INSERT INTO BEOVEZ VALUES ('ROSSZMEZO', 'ARU', 'KOD', 'A', 'Kód', 'N', NULL, NULL)",
            "INSERT INTO BEOVEZ VALUES ('ROSSZMEZO', 'ARU', 'NEV\" FROM X', 'B', NULL, 'N', NULL, NULL)",
            "INSERT INTO BEOVEZ VALUES ('ROSSZTORZS', 'ARU', 'KOD', 'A', 'Kód', 'N', 'NINCS', 'KOD')",
            "INSERT INTO BEOVEZ VALUES ('NOKEY', 'NOKEY', 'A', 'A', NULL, 'I', NULL, NULL)"};
}

using Row = QVariantList;

// A workbook written by the program's own writer; each sheet a list of rows from row 1.
QString writeBook(const QString &path, const QVector<QPair<QString, QVector<Row>>> &sheets)
{
    // Returns the path it was given, so that a test can write the book and name the file to import
    // in one expression.
    sheet::Workbook book(path);
    for (int s = 0; s < sheets.size(); ++s) {
        // The first entry goes into sheet 1 of the new workbook; addSheet is called for the second
        // entry on. A book of one entry therefore has no extra empty sheet.
        sheet::Worksheet &ws = s == 0 ? book.sheet(1) : book.addSheet();
        ws.setName(sheets.at(s).first);
        const QVector<Row> &rows = sheets.at(s).second;
        // Cells count from 1, so list index 0 is sheet row 1, where the header belongs, and the
        // first data row is reported as row 2. An empty Row sets no cell but still uses up its row
        // number, which gives a blank row in the middle of a sheet.
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows.at(r).size(); ++c) ws.setCell(r + 1, c + 1, rows.at(r).at(c));
    }
    book.saveAs(path);
    return path;
}

// Must stay equal, in order and letter case, to the header texts in definitions(); FORRAS is
// missing because its value does not come from the sheet.
const Row Header{"Kód", "Név", "Ár", "Darab", "Dátum", "Csoport"};

// A dBase III file read back: its records as texts, the padding cut (a small reader of the
// format, so the values go back through nothing of ours).
QVector<QStringList> readDbase(const QString &path, QVector<char> &types)
{
    // The field types come back through the types argument, one letter for each field in file
    // order; they are what a caller needs to turn the texts into values. A file that cannot be
    // opened gives no rows and leaves types as it was.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray b = f.readAll();
    // The header's numbers are little-endian whatever the machine is: the record count at byte 4,
    // then the lengths of the header and of one record at 8 and 10.
    const quint32 count = qFromLittleEndian<quint32>(b.constData() + 4);
    const quint16 headerLen = qFromLittleEndian<quint16>(b.constData() + 8);
    const quint16 recordLen = qFromLittleEndian<quint16>(b.constData() + 10);
    QVector<int> lengths;
    types.clear();
    // Field descriptors are 32 bytes each, from byte 32 up to the 0x0D mark. With two fields the
    // header is 32 + 64 + 1 = 97 bytes: the loop reads at 32 and 64 and stops at 96, because 96 +
    // 32 is beyond 97.
    for (int at = 32; at + 32 <= headerLen && b.at(at) != 0x0D; at += 32) {
        types << b.at(at + 11);
        // Through quint8, because a plain char may be signed and a field longer than 127 would get
        // a negative length.
        lengths << quint8(b.at(at + 16));
    }
    QStringDecoder cp1250("windows-1250");
    QVector<QStringList> rows;
    for (quint32 r = 0; r < count; ++r) {
        // With a header of 97 bytes and records of 31, record 1 starts at 128 and its first field
        // at 129.
        int at = headerLen + int(r * recordLen) + 1;   // after the deletion flag
        QStringList row;
        // The fields follow one another without separators, so the position moves on by the full
        // length of the field, whatever is cut from its text. While a field is handled, row.size()
        // is its index, since it has not been appended yet; that is how its type is looked up.
        for (int len : lengths) {
            QString field = cp1250(b.mid(at, len));
            while (field.endsWith(u' ')) field.chop(1);   // the padding
            // Numbers are right-aligned.
            row << (types.value(row.size()) == 'N' ? field.trimmed() : field);
            at += len;
        }
        rows << row;
    }
    return rows;
}

} // namespace

// Most tests follow one path: freshDatabase() makes a new Firebird file and points m_conn at it,
// writeBook() or writeXlsx() writes a workbook, run() or XLSBeolvas imports it, and then the two
// lists, the result's counts and the stored rows are compared. The rows are mostly read with
// value(), which goes by the file path and not through m_conn. The connection, prompter and
// default locale are shared by all tests, so a test that changes one of them depends on it being
// set back or set anew.
class TstXlsImport : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Path of the current Firebird file, empty until a test has made one; it is what value()
    // reads, so it has to change together with the connection.
    QString m_db;
    Tda *m_da = nullptr;
    Connection *m_conn = nullptr;
    // Stands in for the user: whatever would be shown is collected here, and cleanup() fails the
    // test if anything was.
    ScriptedPrompter m_prompter;
    QStringList m_messages;   // the last run's
    // Numbers the database files, so that each call of freshDatabase() gets a name not used before
    // in m_dir: imp1.fdb, imp2.fdb and so on.
    int m_fileNo = 0;

    // Tables, definitions and the faulty definitions are all in place before m_conn is connected
    // to the file. This also brings a test back to Firebird after an earlier one had switched
    // m_conn to MariaDB.
    QString freshDatabase()
    {
        const QString path = testsupport::newFirebirdFile(m_dir, QStringLiteral("imp%1.fdb").arg(++m_fileNo));
        testsupport::runFirebird(path, schema() + definitions(Module) + badDefinitions());
        if (m_conn) m_conn->close();
        // QVERIFY leaves its function with a plain return, which a function returning a QString
        // does not allow, hence the lambda. A failure is recorded, but it leaves just the lambda:
        // freshDatabase() and the calling test go on.
        [&] { QVERIFY(FDKonnekt(*m_conn, path, "IB")); }();
        m_db = path;
        return path;
    }

    // Asks the Firebird file even while m_conn is on MariaDB, so the MariaDB tests read their
    // results through the connection instead.
    QVariant value(const QString &sql) { return testsupport::firebirdValue(m_db, sql); }

    // The test MariaDB server instead of the Firebird file, for the data module too.
    void useMariaDb()
    {
        // The connection object stays the same and only its parameters change, so it is closed
        // first and opened again on the server. SetAllConnection comes last, when the connection
        // is already open. The callers put KVARTA_REQUIRE_SERVER before this.
        m_conn->close();
        m_conn->setParams(testsupport::mysqlParams());
        m_conn->open();
        SetAllConnection(*m_conn);
    }

    // A run; its messages in m_messages (the import shows none itself: see cleanup).
    ImportResult run(XlsImport &imp, const QString &file, bool hibatlan = false)
    {
        // Only these four parameters are set. The sheet number and sheet name stay as the test
        // left them, which choosesSheet relies on.
        imp.params().filename = file;
        imp.params().beotabla = QStringLiteral("ARU");
        imp.params().modul = Module;
        imp.params().hibatlan = hibatlan;
        return keep(imp.XLSBeolvas(nullptr, false));
    }

    // Lets a test that fills in the parameters itself wrap its call and still have the messages in
    // m_messages.
    ImportResult keep(const ImportResult &r)
    {
        m_messages = r.messages;
        return r;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // A fixed locale, because the lists print number cells by the default one: 12.5 appears as
        // 12,5 under the Hungarian locale (see numberKeyUnderHungarianLocale).
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        setPrompter(&m_prompter);
        m_da = new Tda(this);
        m_conn = new Connection(this);
    }
    // The prompter is a member of this object, so the global pointer to it is cleared before the
    // object goes.
    void cleanupTestCase() { setPrompter(nullptr); }
    // The import asks and shows nothing itself: its messages are its caller's to show.
    void cleanup()
    {
        // Qt Test calls this after each test function and each data row, so a stray message is
        // charged to the run that caused it.
        QVERIFY2(m_prompter.messages.isEmpty(), qPrintable(m_prompter.messages.join(u'|')));
        m_prompter.messages.clear();
    }

    // One sheet through every kind of row: stored, skipped, rejected by each check, refused by the
    // database; an existing row is updated in its defined columns only.
    void importsCheckedRows()
    {
        freshDatabase();
        // K2 exists beforehand with DB 9 and a MEGJ. The sheet has an empty DB for it and no MEGJ
        // column, so the update must turn 9 into 0 and leave MEGJ.
        testsupport::runFirebird(m_db, {"INSERT INTO ARU (KOD, NEV, DB, MEGJ) VALUES ('K2', 'Régi', 9, 'megmarad')"});
        // The header is row 1, K1 row 2, the blank row 3, and K2 to K8 are rows 4 to 10. K3 lacks
        // its NEV, K4 has an unknown group, K5 a text for a number, K6 a name too long and K7 the
        // 30th of February. K8 has a decimal comma.
        const QString file = writeBook(m_dir.filePath("rows.xlsx"), {{"Lap1", {
            Header,
            {"K1", "Alma", 12.34, 5, "2024.03.01", "GY"},
            {},
            {"K2", "Körte", 0.1, QVariant(), QVariant(), "ZO"},
            {"K3", QVariant(), 1, 1},
            {"K4", "Szilva", 2, 3, "2024.01.02", "XX"},
            {"K5", "Barack", "abc", 1},
            {"K6", "Nagyon hosszú név", 1, 1},
            {"K7", "Dinnye", "1 234,5", 2, "2024.02.30"},
            {"K8", "Meggy", "-0,05", QVariant(), QVariant(), QVariant()},
        }}});
        XlsImport imp;
        const ImportResult r = run(imp, file);
        QCOMPARE(r.outcome, ImportResult::Outcome::Done);
        // Eight data rows are read: five rejected and three stored. The blank row 3 is not
        // counted, but it keeps its number, so K2 is listed as row 4.
        QCOMPARE(r.rejected, 5);
        QCOMPARE(r.rowsRead, 8);
        QCOMPARE(r.stored, 3);
        const QString first = QStringLiteral("Beolvasás:ARU ") + Module + QStringLiteral("  ");
        // The list has two heading lines, a line for each stored row and an empty last line; other
        // tests skip the headings with mid(2). Values appear as the cell held them: K8 shows -0,05
        // although -0.05 is stored.
        QCOMPARE(imp.processedList(), (QStringList{first, "ROW;METHOD;KOD;NEV;AR;DB;DATUM;CSOP;FORRAS",
                                         "2;INSERT;K1;Alma;12.34;5;2024.03.01;GY;XLS;",
                                         "4;UPDATE;K2;Körte;0.1;;;ZO;XLS;",
                                         "10;INSERT;K8;Meggy;-0,05;;;;XLS;", ""}));
        // Two headings, five rejected rows and the empty last line make eight.
        QCOMPARE(imp.rejectedList().size(), 8);
        // The values are listed up to the column that failed, and the reason follows. For an empty
        // field or an unknown dictionary value the value itself is left out (K4 ends after its
        // date, without XX), while for a bad number or date it is listed as well (abc for K5).
        QCOMPARE(imp.rejectedList().mid(0, 5), (QStringList{first, "ROW;KOD;NEV;AR;DB;DATUM;CSOP;FORRAS",
                                                    "5;ERROR;K3;NEV üres;",
                                                    "6;ERROR;K4;Szilva;2;3;2024.01.02;CSOP nincs a törzsben;",
                                                    "7;ERROR;K5;Barack;abc;AR nem szám: abc;"}));
        // The database's own refusal (a name longer than its column) with its message; the run goes on.
        QVERIFY2(imp.rejectedList().at(5).startsWith("8;ERROR;K6;Nagyon hosszú név;1;1;;;XLS;"), qPrintable(imp.rejectedList().at(5)));
        // K6 passed the import's own checks, so all its values are listed, FORRAS included, before
        // the database's message. One word of that message is tested, since the rest is the
        // server's text.
        QVERIFY2(imp.rejectedList().at(5).contains("truncation", Qt::CaseInsensitive), qPrintable(imp.rejectedList().at(5)));
        QCOMPARE(imp.rejectedList().mid(6), (QStringList{"9;ERROR;K7;Dinnye;1 234,5;2;2024.02.30;DATUM nem dátum: 2024.02.30;", ""}));
        QCOMPARE(m_messages, QStringList{"A beolvasás megtörtént"});

        // Exact decimals, the fixed value, 0 for an empty number, the undefined column kept.
        QCOMPARE(value("SELECT CAST(AR AS VARCHAR(20)) || '|' || DB || '|' || DATUM || '|' || FORRAS FROM ARU WHERE KOD = 'K1'").toString(),
                 QStringLiteral("12.34|5|2024-03-01|XLS"));
        // COALESCE keeps the result readable, since joining a null with || would make the whole
        // text null. The date is really null for K2, while the empty number became 0, and 0.1
        // reads 0.10 because AR has two decimals.
        QCOMPARE(value("SELECT NEV || '|' || CAST(AR AS VARCHAR(20)) || '|' || DB || '|' || COALESCE(DATUM, 'null') || '|' || MEGJ FROM ARU WHERE KOD = 'K2'").toString(),
                 QStringLiteral("Körte|0.10|0|null|megmarad"));
        QCOMPARE(value("SELECT CAST(AR AS VARCHAR(20)) FROM ARU WHERE KOD = 'K8'").toString(), QStringLiteral("-0.05"));
        // K1, K2 and K8: none of the five rejected rows left anything behind.
        QCOMPARE(value("SELECT COUNT(*) FROM ARU").toInt(), 3);
        // The log entry of a normal run: B, N, ZID and ARU joined. Nothing follows ARU, so
        // TOROLMIKOR holds an empty text; a null would have added the word null.
        QCOMPARE(value("SELECT STATUS || JELLEG || JUZER || TABLANEV || COALESCE(TOROLMIKOR, 'null') FROM BEOLOG").toString(),
                 QStringLiteral("BNZIDARU"));
    }

    // Row 1 against the expected headers: trimmed text is accepted, letter case is not, and every
    // mismatch gets its own line before the run stops without reading a data row.
    void checksHeaders_data()
    {
        QTest::addColumn<QVariantList>("header");
        QTest::addColumn<QStringList>("errors");
        // A copy to be changed, as Header itself is shared by the other tests.
        QVariantList trailing = Header;
        trailing[0] = "Kód ";
        QTest::newRow("trailing blank") << trailing << QStringList{};
        QVariantList lower = Header;
        lower[0] = "kód";
        QTest::newRow("letter case") << lower
                                     << QStringList{"Szerkezeti hiba :A oszlop elvárt fejléce :Kód, helyette  kód van"};
        // Starts from the lower-case variant and also empties column C, to see that checking does
        // not end at the first mismatch. The missing header shows as nothing between the blanks,
        // hence three of them before "van".
        QVariantList two = lower;
        two[2] = QVariant();
        QTest::newRow("two mismatches") << two
                                        << QStringList{"Szerkezeti hiba :A oszlop elvárt fejléce :Kód, helyette  kód van",
                                                       "Szerkezeti hiba :C oszlop elvárt fejléce :Ár, helyette   van"};
    }
    void checksHeaders()
    {
        QFETCH(QVariantList, header);
        QFETCH(QStringList, errors);
        freshDatabase();
        // The data row is a valid one, so an empty table afterwards can come only from the header
        // check.
        const QString file = writeBook(m_dir.filePath("head.xlsx"), {{"Lap1", {header, {"K1", "Alma", 1, 2}}}});
        XlsImport imp;
        const ImportResult result = run(imp, file);
        if (errors.isEmpty()) {
            QCOMPARE(result.outcome, ImportResult::Outcome::Done);
            QCOMPARE(result.rejected, 0);
            QCOMPARE(value("SELECT NEV FROM ARU WHERE KOD = 'K1'").toString(), QStringLiteral("Alma"));
            return;
        }
        QCOMPARE(result.outcome, ImportResult::Outcome::StoppedByError);
        QCOMPARE(result.rowsRead, 0);
        // A header stop comes before the line with the column names, so just one heading line is
        // skipped here, not two, and no empty line closes the list.
        QCOMPARE(imp.rejectedList().mid(1), errors);
        QVERIFY(imp.processedList().isEmpty());
        QCOMPARE(m_messages, QStringList{"A beolvasandó fájl szerkezete nem felel meg a definícióknak"});
        QCOMPARE(value("SELECT COUNT(*) FROM ARU").toInt(), 0);
    }

    // All or nothing: one rejected row keeps the target as it was (no message); without rejected
    // rows a new key is inserted and an existing one updated in its defined columns, once; the
    // working table is gone after either run.
    void allOrNothing()
    {
        freshDatabase();
        testsupport::runFirebird(m_db, {"INSERT INTO ARU (KOD, NEV, MEGJ) VALUES ('K2', 'Régi', 'megmarad')"});
        // K1 and K2 are good and K3 has no name, so the run has rows it could store and one reason
        // not to.
        const QString bad = writeBook(m_dir.filePath("aon1.xlsx"), {{"Lap1", {
            Header, {"K1", "Alma", 1}, {"K2", "Körte", 2}, {"K3", QVariant(), 3}}}});
        XlsImport imp;
        ImportResult r = run(imp, bad, true);
        QCOMPARE(r.rejected, 1);
        // stored counts the rows that reached the working table; moved tells whether they got from
        // there into ARU. Here it is 2 and false: the old K2 is still the one row of the table.
        QCOMPARE(r.stored, 2);
        QVERIFY(!r.moved);
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(value("SELECT COUNT(*) || NEV FROM ARU GROUP BY NEV").toString(), QStringLiteral("1Régi"));
        QVERIFY(imp.workTableName().startsWith("TMP_ZID_"));
        // An underscore is a wildcard in SIMILAR TO, so it is escaped with #. The name must end in
        // digits, which keeps TMP_ZID_SAJAT out of the count. TRIM is needed because the system
        // table pads its names with blanks.
        const QString workTables = "SELECT COUNT(*) FROM RDB$RELATIONS WHERE TRIM(RDB$RELATION_NAME) SIMILAR TO 'TMP#_ZID#_[0-9]+' ESCAPE '#'";
        QCOMPARE(value(workTables).toInt(), 0);
        // The lines remain although nothing was moved, and the line that begins with
        // "Véglegesítve" is absent. K2 is an UPDATE because its key is already in ARU.
        QCOMPARE(imp.processedList().mid(2), (QStringList{"2;INSERT;K1;Alma;1;;;;XLS;", "3;UPDATE;K2;Körte;2;;;;XLS;", ""}));

        // K1 comes twice: its second row has to find the first one, which so far is only in the
        // working table, and be listed as an update.
        const QString good = writeBook(m_dir.filePath("aon2.xlsx"), {{"Lap1", {
            Header, {"K1", "Alma", 1}, {"K2", "Körte", 2}, {"K1", "Alma 2", 3}}}});
        // The same import object is used again, and its working table is to keep this name in the
        // next run.
        const QString tmp = imp.workTableName();
        // A working table another import is using (on a connection of its own) stays.
        kvarta::Connection other(nullptr, QStringLiteral("other_import"));
        // Uses the same database file under a connection name of its own, so the server sees a
        // second, independent connection.
        other.setParams(testsupport::firebirdParams(m_db));
        other.open();
        // The definition of a global temporary table is permanent and visible to all connections;
        // only its rows belong to one connection. It therefore has to be removed by somebody, and
        // may be removed only when nobody works with it.
        other.execute("CREATE GLOBAL TEMPORARY TABLE TMP_ZID_000000000000001 (A INTEGER) ON COMMIT PRESERVE ROWS");
        {
            // The table's description carries the number of the connection it belongs to, in the
            // same wording an import's table has. The inner block ends this query's cursor before
            // the next statements.
            kvarta::Execution id = other.execute("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
            QVector<QVariant> row;
            QVERIFY(id.cursor && id.cursor->fetch(row));
            other.execute("COMMENT ON TABLE TMP_ZID_000000000000001 IS 'kvarta import, connection " + row.value(0).toString() + "'");
        }
        other.execute("INSERT INTO TMP_ZID_000000000000001 VALUES (1)");
        // A table of the user's own with a long description is neither a working table nor a trouble.
        other.execute("CREATE TABLE TMP_ZID_SAJAT (A INTEGER)");
        other.execute("COMMENT ON TABLE TMP_ZID_SAJAT IS '" + QString(300, u'h') + "'");
        // Keeps a cursor open on the table during the run that follows, so the table is truly in
        // use and not just marked as such.
        kvarta::Execution using_ = other.execute("SELECT A FROM TMP_ZID_000000000000001");
        r = run(imp, good, true);
        QCOMPARE(r.rejected, 0);
        QVERIFY(r.moved);
        // The one left is the other connection's table; the working table of the run itself is
        // gone.
        QCOMPARE(value(workTables).toInt(), 1);
        // The cursor is given up before its connection is closed.
        using_ = {};
        other.close();
        QCOMPARE(imp.workTableName(), tmp);
        QCOMPARE(m_messages, QStringList{"A beolvasás megtörtént"});
        // The last line counts what the lines above it show, one INSERT and two UPDATE, although
        // the sheet has only two different keys.
        QCOMPARE(imp.processedList().mid(2), (QStringList{"2;INSERT;K1;Alma;1;;;;XLS;", "3;UPDATE;K2;Körte;2;;;;XLS;",
                                                "4;UPDATE;K1;Alma 2;3;;;;XLS;",
                                                "Véglegesítve a(z) ARU táblában: 1 új sor, 2 módosított sor", ""}));
        // K1 has the values of its last row, Alma 2 and 3.00, and K2 still has its MEGJ. The minus
        // sign stands for a null.
        QCOMPARE(value("SELECT LIST(KOD || '=' || NEV || '/' || CAST(AR AS VARCHAR(10)) || '/' || COALESCE(MEGJ, '-'), ' ') "
                       "FROM (SELECT * FROM ARU ORDER BY KOD)").toString(),
                 QStringLiteral("K1=Alma 2/3.00/- K2=Körte/2.00/megmarad"));
        // Closing the other connection does not remove its table: the definition stays until a run
        // cleans up.
        QCOMPARE(value(workTables).toInt(), 1);
        // The next all-or-nothing run removes what no run uses any more.
        QCOMPARE(run(imp, bad, true).rejected, 1);
        // The connection named in the description is closed by now, so this run, though it rejects
        // a row itself, removes the table.
        QCOMPARE(value(workTables).toInt(), 0);
        QCOMPARE(value("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'TMP_ZID_SAJAT'").toInt(), 1);
    }

    // The window's lists, and the list file made from them, cut a long value and tell its length.
    void listsCutLongValues()
    {
        freshDatabase();
        // 5000 characters do not fit NEV, so the row is rejected and the long value gets into the
        // list of errors.
        const QString file = writeBook(m_dir.filePath("long.xlsx"), {{"Lap1", {Header, {"K1", QString(5000, u'é'), 1}}}});
        XlsImport imp;
        QCOMPARE(run(imp, file).rejected, 1);
        const QString cut = "2;ERROR;K1;" + QString(200, u'é') + "… (5000 karakter);";
        QVERIFY2(imp.rejectedList().value(2).startsWith(cut) && imp.rejectedList().value(2).size() < 600, qPrintable(imp.rejectedList().value(2).left(300)));
        const QString listFile = importListFileName(m_dir.path());
        writeImportList(listFile, imp.rejectedList());
        QFile f(listFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file is UTF-8 with CR LF between the lines. An é takes two bytes, so the cut value
        // is about 400 bytes and the file stays under 2000, where the whole value would need
        // 10000.
        QVERIFY(QString::fromUtf8(f.readAll()).contains("\r\n" + cut));
        QVERIFY(f.size() < 2000);
    }

    // Stops before the workbook is read: the message, nothing stored, the lists as they were.
    void stopsBeforeReading_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("message");
        // The messages are compared character for character, so the blank at the end of some of
        // them counts.
        QTest::newRow("no file name") << "" << "ARU" << Module << "Adja meg a beolvasandó fájl nevét! ";
        QTest::newRow("missing file") << "nincs.xlsx" << "ARU" << Module << "A megadott file nem létezik! ";
        // The file "@" stands for the valid workbook that the test writes itself; with it the run
        // must stop because of the table or the module, not the file.
        QTest::newRow("no key") << "@" << "NOKEY" << "NOKEY"
                                << "Az SQL tábla NOKEY nem létezik, vagy hibás a kulcsmezők megadása ";
        // The empty table name leaves two blanks in the message.
        QTest::newRow("no table") << "@" << "" << Module << "Az SQL tábla  nem létezik, vagy hibás a kulcsmezők megadása ";
        QTest::newRow("no definitions") << "@" << "ARU" << "MAS" << "Hiányzó adatok a beolvasás vezérlőben: MAS / ARU";
        QTest::newRow("definition without column and header") << "@" << "ARU" << "URES"
                                                                << "Hiányzó adatok a beolvasás vezérlőben: URES / ARU";
        // The field name holds a double quote and further SQL text; it must come back unchanged in
        // the message as an unknown field.
        QTest::newRow("column not in the table") << "@" << "ARU" << "ROSSZMEZO"
                                                 << "A beolvasás vezérlőben megadott mező nincs a táblában: ARU.NEV\" FROM X";
        QTest::newRow("dictionary not in the database") << "@" << "ARU" << "ROSSZTORZS"
                                                        << "A beolvasás vezérlőben megadott törzstábla vagy mező nem létezik: NINCS.KOD";
    }
    void stopsBeforeReading()
    {
        QFETCH(QString, file);
        QFETCH(QString, table);
        QFETCH(QString, module);
        QFETCH(QString, message);
        // The database is made once and used for all the rows, since none of these runs may change
        // it. It may also be the one an earlier test left, so the count is compared with the one
        // before the run and not with 0.
        if (m_db.isEmpty()) freshDatabase();
        const QString book = writeBook(m_dir.filePath("stop.xlsx"), {{"Lap1", {Header, {"K1", "Alma"}}}});
        const int before = value("SELECT COUNT(*) FROM ARU").toInt();
        XlsImport imp;
        // "@" gives the workbook, an empty text no name at all, and anything else a path in the
        // temporary directory where no such file is.
        imp.params().filename = file == "@" ? book : file.isEmpty() ? QString() : m_dir.filePath(file);
        imp.params().beotabla = table;
        imp.params().modul = module;
        m_messages.clear();
        const ImportResult r = keep(imp.XLSBeolvas(nullptr, false));
        QCOMPARE(r.outcome, ImportResult::Outcome::StoppedBeforeReading);
        QCOMPARE(r.stopReason, message);
        QCOMPARE(m_messages, QStringList{message});
        // The import object is new, so an empty list shows that the run did not even write its
        // heading.
        QVERIFY(imp.rejectedList().isEmpty());
        QCOMPARE(value("SELECT COUNT(*) FROM ARU").toInt(), before);
    }

    // A 3 000-row LibreOffice workbook of every kind of row (tests/fixtures/import-golden/make.sh):
    // the lists and the stored rows are byte for byte those the import made before the workbook
    // was read on a thread of its own by a scanner of its own.
    void listsAndRowsAsBefore()
    {
        const QString dir = qEnvironmentVariable("KVARTA_SOURCE_DIR") + QStringLiteral("/tests/fixtures/import-golden/");
        // A file that cannot be read gives a line no list contains, so the comparison fails
        // instead of two empty lists passing as equal.
        auto lines = [](const QString &path) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) return QStringList{QStringLiteral("<missing>")};
            QStringList l = QString::fromUtf8(f.readAll()).split(u'\n');
            // Takes away just the empty piece after the final line break. A file ending in an
            // empty line keeps it, and the lists need that, as their last entry is empty.
            if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
            return l;
        };
        QStringList schema;
        // Statements end with a semicolon at the end of a line. The last one has lost its line
        // break in lines(), so the split leaves its semicolon on, and the expression cuts it: "A;"
        // and "B;" become A and B. A semicolon at a line end inside a statement would split it.
        for (const QString &s : lines(dir + QStringLiteral("schema.sql")).join(u'\n').split(QStringLiteral(";\n")))
            if (!s.trimmed().isEmpty()) schema << s.trimmed().remove(QRegularExpression(QStringLiteral(";$")));
        // This database gets the fixture's schema alone, without the tables and definitions of
        // freshDatabase(), so m_db and the connection are set by hand here.
        m_db = testsupport::newFirebirdFile(m_dir, QStringLiteral("golden.fdb"));
        testsupport::runFirebird(m_db, schema);
        m_conn->close();
        QVERIFY(FDKonnekt(*m_conn, m_db, "IB"));
        XlsImport imp;
        imp.params().filename = dir + QStringLiteral("golden.xlsx");
        imp.params().beotabla = QStringLiteral("GOLD");
        imp.params().modul = QStringLiteral("GOLD");
        const ImportResult r = keep(imp.XLSBeolvas(nullptr, false));
        QCOMPARE(r.outcome, ImportResult::Outcome::Done);
        const QStringList oke = lines(dir + QStringLiteral("oke.txt")), hiba = lines(dir + QStringLiteral("hiba.txt"));
        QCOMPARE(imp.processedList().size(), oke.size());
        QCOMPARE(imp.processedList(), oke);
        QCOMPARE(imp.rejectedList(), hiba);
        QCOMPARE(r.rejected, int(hiba.filter(QStringLiteral(";ERROR;")).size()));
        // Guards the fixture itself: with few rejected rows the comparison of the lists would say
        // little about the checks.
        QVERIFY(r.rejected > 50);
        Query q(nullptr, QStringLiteral("q_gold"));
        q.setConnection(m_conn);
        q.setSqlText(lines(dir + QStringLiteral("rows.sql")).join(u' '));
        q.open();
        QStringList rows;
        // Trailing blanks are cut from the database's rows, so the lines in rows.txt have to be
        // without them too.
        for (q.first(); !q.eof(); q.next()) rows << q.value(0).toString().remove(QRegularExpression(QStringLiteral("\\s+$")));
        q.close();
        QCOMPARE(rows, lines(dir + QStringLiteral("rows.txt")));
        // Three lines of the processed list are not rows: the two headings and the empty end.
        QCOMPARE(r.stored, int(oke.size()) - 3);
    }

    // The sheet number wins over the sheet name; the name alone picks its sheet.
    void choosesSheet()
    {
        freshDatabase();
        const QString file = writeBook(m_dir.filePath("sheets.xlsx"), {{"Első", {Header, {"K1", "Egy"}}},
                                                                        {"Második", {Header, {"K2", "Kettő"}}}});
        XlsImport imp;
        // Number and name contradict each other on purpose. run() does not touch them, so only K2,
        // from sheet 2, may arrive.
        imp.params().sheet = "2";
        imp.params().sheetname = "Első";
        QCOMPARE(run(imp, file).rejected, 0);
        QCOMPARE(value("SELECT LIST(KOD) FROM ARU").toString(), QStringLiteral("K2"));
        // With the number cleared the name decides: K1 from the first sheet joins the K2 of the
        // run before.
        imp.params().sheet.clear();
        QCOMPARE(run(imp, file).rejected, 0);
        QCOMPARE(value("SELECT LIST(KOD) FROM (SELECT KOD FROM ARU ORDER BY KOD)").toString(), QStringLiteral("K1,K2"));
    }

    // An error after reading began is shown and listed; a run asked for during a run is refused.
    void errorsAndSecondRun()
    {
        freshDatabase();
        // The extension says workbook and the content is not one. The inner block closes the file,
        // so the text is on disk before the import reads it.
        const QString junk = m_dir.filePath("junk.xlsx");
        {
            QFile f(junk);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a workbook");
        }
        XlsImport imp;
        const ImportResult stopped = run(imp, junk);
        QCOMPARE(stopped.outcome, ImportResult::Outcome::StoppedByError);
        // The failure came on opening the workbook, so no row is named; the list has its heading
        // and the line with the reason.
        QCOMPARE(stopped.stoppedAtRow, 0);
        QVERIFY(!stopped.stopReason.isEmpty());
        QCOMPARE(imp.rejectedList().size(), 2);
        QVERIFY2(imp.rejectedList().at(1).startsWith("A beolvasás megszakadt: "), qPrintable(imp.rejectedList().at(1)));
        QCOMPARE(m_messages.size(), 1);

        const QString file = writeBook(m_dir.filePath("second.xlsx"), {{"Lap1", {Header, {"K1", "Alma"}}}});
        // Empty until the nested run has returned. The callback may be called many times during a
        // run, and this lets it ask for a second run just once.
        std::optional<ImportResult> inner;
        // Called by the import while it is running, which is the moment a second run must be
        // refused. It holds references to inner and imp, so both must live as long as runs are
        // made.
        imp.setListsChanged([&] {
            if (!inner) inner = imp.XLSBeolvas(nullptr, true);
        });
        QCOMPARE(run(imp, file).rejected, 0);
        // Shows that the callback was called at all, and must come before inner is dereferenced
        // below.
        QVERIFY(inner);
        QCOMPARE(inner->outcome, ImportResult::Outcome::Refused);
        QCOMPARE(inner->messages, QStringList{"Egy beolvasás már folyamatban van."});
        QCOMPARE(m_messages, QStringList{"A beolvasás megtörtént"});
        // The refused run disturbed nothing: the outer one finished, and its row was stored once.
        QCOMPARE(value("SELECT COUNT(*) FROM ARU").toInt(), 1);
    }



    // Number cells as other programs write them: a 13-digit code and 2^53 into BIGINT exactly, a
    // number into a text column as the sheet shows it, into NUMERIC(12,2) listed as stored
    // (rounded to the scale), a formula without a computed result rejects its row.
    void numberCellsIntoColumns()
    {
        freshDatabase();
        // The definitions have no header text, so row 1 needs no particular headings; the sheet
        // below fills just A1.
        testsupport::runFirebird(m_db, {
            "CREATE TABLE NUM (KOD VARCHAR(10) NOT NULL PRIMARY KEY, B BIGINT, N NUMERIC(12,2), T VARCHAR(30), F DOUBLE PRECISION)",
            "INSERT INTO BEOVEZ VALUES ('NUM', 'NUM', 'KOD', 'A', NULL, 'N', NULL, NULL)",
            "INSERT INTO BEOVEZ VALUES ('NUM', 'NUM', 'B', 'B', NULL, 'I', NULL, NULL)",
            "INSERT INTO BEOVEZ VALUES ('NUM', 'NUM', 'N', 'C', NULL, 'I', NULL, NULL)",
            "INSERT INTO BEOVEZ VALUES ('NUM', 'NUM', 'T', 'D', NULL, 'I', NULL, NULL)",
            "INSERT INTO BEOVEZ VALUES ('NUM', 'NUM', 'F', 'E', NULL, 'I', NULL, NULL)"});
        // The cells are written as raw XML, because the exact characters of a number matter here
        // and the program's own writer would choose them itself.
        auto text = [](const char *ref, const char *t) { return QByteArray("<c r=\"") + ref + "\" t=\"inlineStr\"><is><t>" + t + "</t></is></c>"; };
        auto num = [](const char *ref, const char *v) { return QByteArray("<c r=\"") + ref + "\"><v>" + v + "</v></c>"; };
        const QString file = m_dir.filePath("numbers.xlsx");
        writeXlsx(file, "<row r=\"1\">" + text("A1", "KOD") + "</row>"
                        "<row r=\"2\">" + text("A2", "K1") + num("B2", "5998765432101") + num("C2", "0.125") + num("D2", "0.12345")
                        + num("E2", "1E-4") + "</row>"
                        "<row r=\"3\">" + text("A3", "K2") + num("B3", "9007199254740992") + num("C3", "-99999.995")
                        + num("D3", "1234.5") + num("E3", "1.2E+17") + "</row>"
                        "<row r=\"4\">" + text("A4", "K3") + "<c r=\"B4\"><f>1+1</f></c>" + num("C4", "1") + "</row>");
        XlsImport imp;
        imp.params().filename = file;
        imp.params().beotabla = QStringLiteral("NUM");
        imp.params().modul = QStringLiteral("NUM");
        QCOMPARE(imp.XLSBeolvas(nullptr, true).rejected, 1);
        // 0.125 becomes 0.13 and -99999.995 becomes -100000.00: a half is rounded away from zero
        // to the two decimals of N. The same kind of number going into the text column keeps its
        // digits, 0.12345. 1E-4 is listed as 0.0001, but 1.2E+17 keeps its exponent.
        QCOMPARE(imp.processedList().mid(2), (QStringList{"2;INSERT;K1;5998765432101;0.13;0.12345;0.0001;",
                                                "3;INSERT;K2;9007199254740992;-100000.00;1234.5;1.2e+17;", ""}));
        // B4 has a formula but no value element, so there is nothing to store, and the row is
        // refused rather than stored with an empty B.
        QCOMPARE(imp.rejectedList().mid(2), (QStringList{"4;ERROR;K3;B képlet, kiszámított érték nélkül (mentse újra a munkafüzetet táblázatkezelővel);", ""}));
        QCOMPARE(value("SELECT LIST(KOD || '/' || B || '/' || N || '/' || T, ' ') FROM (SELECT * FROM NUM ORDER BY KOD)").toString(),
                 QStringLiteral("K1/5998765432101/0.13/0.12345 K2/9007199254740992/-100000.00/1234.5"));
        // The floating values are compared as numbers in the database, so the test does not depend
        // on how a double is printed.
        QCOMPARE(value("SELECT COUNT(*) FROM NUM WHERE (KOD = 'K1' AND F = 0.0001e0) OR (KOD = 'K2' AND F = 1.2e17)").toInt(), 2);
    }

    // Every column type's edge values (the table of tests/roundtripcases.h) out through the
    // workbook writer and back through the import, the same workbook through LibreOffice (saved by
    // it as .ods, read back by the import), and the dBase file read back by a reader of the format:
    // each compared with its source row by row in the database. One file per case and writer, one
    // LibreOffice run for all.
    void roundTrip_data()
    {
        QTest::addColumn<bool>("mariadb");
        QTest::newRow("Firebird") << false;
        QTest::newRow("MariaDB") << true;
    }
    void roundTrip()
    {
        QFETCH(bool, mariadb);
        // Done for MariaDB as well: it closes the old connection and leaves m_conn in a known
        // state before the switch.
        freshDatabase();
        if (mariadb) {
            KVARTA_REQUIRE_SERVER(testsupport::mysqlVars());
            useMariaDb();
        }
        Connection &conn = *m_conn;
        // Tables and definitions of this test only (the MariaDB database is shared), dropped again at the end.
        const QString prefix = mariadb ? QStringLiteral("kv_roundtrip_imp") : QStringLiteral("RTI");
        const QString module = mariadb ? QStringLiteral("KV_ROUNDTRIP") : QStringLiteral("RT");
        const QVector<roundtrip::Case> all = roundtrip::cases();
        // The cases of the server under test, kept as indexes into the full table. The index goes
        // into table and file names, so one case can be followed through all the steps.
        QVector<int> mine;
        for (int i = 0; i < all.size(); ++i)
            if ((all.at(i).server == roundtrip::Server::MariaDb) == mariadb) mine << i;
        // Firebird stores unquoted names in capitals, so the name given to the import and written
        // to BEOVEZ is in capitals there, starting with RTI3_ for case 3. On MariaDB it stays as
        // written.
        const auto copyOf = [&](int i, roundtrip::Writer w) {
            const QString name = prefix + QString::number(i) + u'_' + roundtrip::writerName(w);
            return mariadb ? name : name.toUpper();
        };
        const QVector<roundtrip::Writer> writers{roundtrip::Xlsx, roundtrip::Ods, roundtrip::Dbf};
        // Firebird has BEOVEZ from freshDatabase(). On the shared server it may exist already,
        // with rows of this module left by a run that ended early, so those go first.
        if (mariadb) {
            conn.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS BEOVEZ (MODUL VARCHAR(20), TABLANEV VARCHAR(64), TABLAMEZO VARCHAR(64), "
                                        "XLSOSZLOP VARCHAR(3), XLSROVATFEJ VARCHAR(40), TAROLHATO CHAR(1), TORZSTABLA VARCHAR(64), TORZSMEZO VARCHAR(40))"));
            conn.execute(QStringLiteral("DELETE FROM BEOVEZ WHERE MODUL = ?"), {module});
        }
        QStringList tables;
        QHash<QString, QString> writeErrors;   // per file
        for (int i : mine) {
            const roundtrip::Case &c = all.at(i);
            // The source table comes first, then one empty copy for each writer, so a value
            // spoiled on one way cannot hide in the result of another.
            QStringList these{prefix + QString::number(i)};
            for (roundtrip::Writer w : writers) these << copyOf(i, w);
            if (mariadb)
                for (const QString &t : these) conn.execute(QStringLiteral("DROP TABLE IF EXISTS ") + t);
            tables << these;
            roundtrip::fillSource(conn, c, these.at(0));
            for (roundtrip::Writer w : writers) {
                roundtrip::createTable(conn, c, copyOf(i, w));
                // The dBase file is loaded by loadDbase below and not by the import, so its copy
                // needs no definitions.
                if (w == roundtrip::Dbf) continue;
                // ID is the key in column A and V the tested value in column B. The header texts
                // are the field names of the query exported below.
                conn.execute(QStringLiteral("INSERT INTO BEOVEZ VALUES (?, ?, 'ID', 'A', 'ID', 'N', NULL, NULL)"), {module, copyOf(i, w)});
                conn.execute(QStringLiteral("INSERT INTO BEOVEZ VALUES (?, ?, 'V', 'B', 'V', 'I', NULL, NULL)"), {module, copyOf(i, w)});
            }
        }

        QStringList workbooks;
        for (int i : mine) {
            const QString sql = QStringLiteral("SELECT ID, V FROM %1%2 ORDER BY ID").arg(prefix).arg(i);
            // No .ods is written here: it is made from the .xlsx by LibreOffice further down.
            for (const QString &kind : {QStringLiteral("xlsx"), QStringLiteral("dbf")}) {
                const QString file = m_dir.filePath(QStringLiteral("rt%1.%2").arg(i).arg(kind));
                Query q(nullptr, QStringLiteral("q_rtsource"));
                q.setConnection(m_conn);
                q.setSqlText(sql);
                // A case that cannot be written is noted under its file name and the others go on;
                // check() gets the note later.
                try {
                    if (kind == QLatin1String("xlsx")) {
                        exportQueryToWorkbook(q, file, QStringLiteral("RT"));
                        // Reached only if the export did not throw, so LibreOffice is given no
                        // missing file.
                        workbooks << file;
                    } else {
                        q.open();
                        writeDbaseTable(q, file);
                    }
                } catch (const Error &e) {
                    writeErrors[file] = QStringLiteral("writing failed: ") + e.message();
                }
            }
        }
        const bool soffice = !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty();
        if (soffice) {
            // The profile directory carries the process number, so that the conversion does not
            // end up in a LibreOffice already running with the usual profile. The results go
            // beside the sources: rt3.xlsx gives rt3.ods.
            QProcess p;
            p.start(QStringLiteral("soffice"), QStringList{QStringLiteral("--headless"),
                                               QStringLiteral("-env:UserInstallation=file:///tmp/kvarta-rt-%1").arg(QCoreApplication::applicationPid()),
                                               QStringLiteral("--convert-to"), QStringLiteral("ods"), QStringLiteral("--outdir"), m_dir.path()}
                                                   + workbooks);
            // Up to five minutes, as this single run converts the workbooks of all cases.
            QVERIFY(p.waitForFinished(300000));
        }

        // Returns an empty text if no row was rejected, otherwise the rejected lines without the
        // two headings, to be used as the note for check().
        auto importInto = [&](const QString &file, const QString &table) {
            XlsImport imp;
            imp.params().filename = file;
            imp.params().beotabla = table;
            imp.params().modul = module;
            const int rejected = imp.XLSBeolvas(nullptr, true).rejected;
            return rejected == 0 ? QString() : imp.rejectedList().mid(2).join(u'|');
        };
        // The dBase file's records into the table: a blank field as null (dBase III has no null).
        auto loadDbase = [&](const QString &file, const QString &table) {
            QVector<char> types;
            const QVector<QStringList> rows = readDbase(file, types);
            QString refused;
            for (const QStringList &row : rows) {
                const QString v = row.value(1);
                QVariant value = types.value(1) == 'D' ? QVariant(QDate::fromString(v, QStringLiteral("yyyyMMdd"))) : QVariant(v);
                // Whole numbers as numbers: MariaDB would take the characters of a text as the bits of a BIT.
                if (types.value(1) == 'N' && !v.contains(u'.'))
                    value = v.startsWith(u'-') ? QVariant(v.toLongLong()) : QVariant(v.toULongLong());
                if (types.value(1) == 'L') value = v == QLatin1String("T") ? QVariant(true) : v == QLatin1String("F") ? QVariant(false) : QVariant();
                // Has to come after the conversions: a blank number field has become 0 by now and
                // must be turned into a null. The question mark is the format's sign for a logical
                // value not set.
                if (v.isEmpty() || v == QLatin1String("?")) value = QVariant(QMetaType(QMetaType::QString));
                // A refused row is noted and the next one is tried, so one bad value does not hide
                // the others of its case.
                try {
                    conn.execute(QStringLiteral("INSERT INTO %1 (ID, V) VALUES (?, ?)").arg(table), {row.value(0).toInt(), value});
                } catch (const Error &e) {
                    refused += QStringLiteral("row %1 refused: %2 ").arg(row.value(0), e.message());
                }
            }
            return refused;
        };
        QStringList failures;
        for (int i : mine) {
            const roundtrip::Case &c = all.at(i);
            for (roundtrip::Writer w : writers) {
                const QString file = m_dir.filePath(QStringLiteral("rt%1.%2").arg(i).arg(w == roundtrip::Dbf ? "dbf" : roundtrip::writerName(w)));
                // The .ods comes from the .xlsx, so if that could not be written, its error is the
                // one to report for both.
                QString note = writeErrors.value(w == roundtrip::Ods ? m_dir.filePath(QStringLiteral("rt%1.xlsx").arg(i)) : file);
                if (w == roundtrip::Ods && !soffice) continue;   // reported below
                if (note.isEmpty()) {
                    if (!QFileInfo::exists(file)) note = QStringLiteral("no file written");
                    else note = w == roundtrip::Dbf ? loadDbase(file, copyOf(i, w)) : importInto(file, copyOf(i, w));
                }
                // Called even when there is a note, which it gets as its last argument; an empty
                // answer means the case is in order.
                const QString failure = roundtrip::check(conn, c, w, prefix + QString::number(i), copyOf(i, w), note);
                if (!failure.isEmpty()) failures << failure;
            }
        }
        // Before the final check, which leaves the function on a failure and would leave the
        // tables on the shared server. The Firebird file needs no such step, being a file of this
        // test alone.
        if (mariadb) {
            for (const QString &t : tables) conn.execute(QStringLiteral("DROP TABLE IF EXISTS ") + t);
            conn.execute(QStringLiteral("DELETE FROM BEOVEZ WHERE MODUL = ?"), {module});
        }
        for (const QString &f : failures) qWarning().noquote() << f;   // whole: the test's own message is cut
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("\n"))));
        // Stands after the check, so a missing LibreOffice cannot cover up a failure of the other
        // two ways.
        if (!soffice) QSKIP("LibreOffice (soffice) not installed: the .ods leg was not run");
    }

    // MariaDB: BIT and YEAR take whole numbers as numbers, from number or text cells (the text
    // '2730' would be taken as bits, '0' as the year 2000); a BIT still takes "IGEN"; a fraction is
    // refused. An empty text cell is stored as '', as on Firebird, not as null.
    void mariaDbBitYearAndEmptyText()
    {
        freshDatabase();
        KVARTA_REQUIRE_SERVER(testsupport::mysqlVars());
        useMariaDb();
        Connection &conn = *m_conn;
        const QString table = QStringLiteral("kv_importfix_by");
        conn.execute(QStringLiteral("DROP TABLE IF EXISTS ") + table);
        conn.execute(QStringLiteral("CREATE TABLE %1 (KOD VARCHAR(10) NOT NULL PRIMARY KEY, B BIT(12), Y YEAR, T VARCHAR(10))").arg(table));
        conn.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS BEOVEZ (MODUL VARCHAR(20), TABLANEV VARCHAR(64), TABLAMEZO VARCHAR(64), "
                                    "XLSOSZLOP VARCHAR(3), XLSROVATFEJ VARCHAR(40), TAROLHATO CHAR(1), TORZSTABLA VARCHAR(64), TORZSMEZO VARCHAR(40))"));
        conn.execute(QStringLiteral("DELETE FROM BEOVEZ WHERE MODUL = 'KV_IMPORTFIX'"));
        for (const char *def : {"'KOD', 'A', NULL, 'N'", "'B', 'B', NULL, 'I'", "'Y', 'C', NULL, 'I'", "'T', 'D', NULL, 'I'"})
            conn.execute(QStringLiteral("INSERT INTO BEOVEZ VALUES ('KV_IMPORTFIX', '%1', %2, NULL, NULL)").arg(table, def));
        auto text = [](const char *ref, const char *t) { return QByteArray("<c r=\"") + ref + "\" t=\"inlineStr\"><is><t>" + t + "</t></is></c>"; };
        auto num = [](const char *ref, const char *v) { return QByteArray("<c r=\"") + ref + "\"><v>" + v + "</v></c>"; };
        const QString file = m_dir.filePath("bityear.xlsx");
        // 4095 has all 12 bits of B set and 2155 is the last year the type takes. K1 and K4 have
        // no D cell, K4 has a word for its bit, and 2.5 in K3 is to be refused.
        writeXlsx(file, "<row r=\"1\">" + text("A1", "KOD") + "</row>"
                        "<row r=\"2\">" + text("A2", "K1") + text("B2", "2730") + text("C2", "0") + "</row>"
                        "<row r=\"3\">" + text("A3", "K2") + num("B3", "4095") + num("C3", "0") + text("D3", "x") + "</row>"
                        "<row r=\"4\">" + text("A4", "K3") + num("B4", "2.5") + "</row>"
                        "<row r=\"5\">" + text("A5", "K4") + text("B5", "IGEN") + num("C5", "2155") + "</row>");
        XlsImport imp;
        imp.params().filename = file;
        imp.params().beotabla = table;
        imp.params().modul = QStringLiteral("KV_IMPORTFIX");
        // The results are gathered first, and the table and definitions dropped before anything is
        // compared, since a failed comparison leaves the function at once.
        const int rejected = imp.XLSBeolvas(nullptr, true).rejected;
        QStringList stored;
        // B + 0 makes a number of the bits. The brackets tell an empty text, shown as [], from a
        // null, which would read null.
        Execution e = conn.execute(QStringLiteral("SELECT CONCAT(KOD, '/', B + 0, '/', Y, '/', COALESCE(CONCAT('[', T, ']'), 'null')) FROM %1 ORDER BY KOD").arg(table));
        QVector<QVariant> row;
        while (e.cursor && e.cursor->fetch(row)) stored << row.value(0).toString();
        conn.execute(QStringLiteral("DROP TABLE ") + table);
        conn.execute(QStringLiteral("DELETE FROM BEOVEZ WHERE MODUL = 'KV_IMPORTFIX'"));
        QCOMPARE(rejected, 1);
        // The bar at the end comes from joining the list's empty last line.
        QCOMPARE(imp.rejectedList().mid(2).join(u'|'), QStringLiteral("4;ERROR;K3;2.5;B nem egész szám: 2.5;|"));
        // K1 had the texts 2730 and 0 and K2 had number cells, and both arrive as numbers: the
        // year is 0000, not 2000. IGEN became 1.
        QCOMPARE(stored, (QStringList{"K1/2730/0000/[]", "K2/4095/0000/[x]", "K4/1/2155/[]"}));
    }

    // Floating values in dBase N(20,6) fields: written at the field's decimals when they fit (MariaDB
    // sends FLOAT as text, with an exponent for small values); a value too large stops the file
    // with a message naming its row and column.
    void dbaseFloatingValues_data()
    {
        QTest::addColumn<bool>("mariadb");
        QTest::newRow("Firebird") << false;
        QTest::newRow("MariaDB") << true;
    }
    void dbaseFloatingValues()
    {
        QFETCH(bool, mariadb);
        freshDatabase();
        const QString table = mariadb ? QStringLiteral("kv_importfix_dbf") : QStringLiteral("IMPORTFIX_DBF");
        if (mariadb) {
            KVARTA_REQUIRE_SERVER(testsupport::mysqlVars());
            useMariaDb();
            // The table is dropped at the end, after the checks, so a run that failed may have
            // left it on the server.
            m_conn->execute(QStringLiteral("DROP TABLE IF EXISTS ") + table);
        }
        Connection &conn = *m_conn;
        conn.execute(QStringLiteral("CREATE TABLE %1 (ID INTEGER, F FLOAT, D %2)").arg(table, mariadb ? "DOUBLE" : "DOUBLE PRECISION"));
        // The smallest value a FLOAT can hold, far below six decimals, so it has to come out as
        // 0.000000 and not with an exponent.
        conn.execute(QStringLiteral("INSERT INTO %1 VALUES (1, 1.401298464324817e-45, 0.5e0)").arg(table));
        // 1e300 has 301 digits before the point, against a field 20 characters wide.
        conn.execute(QStringLiteral("INSERT INTO %1 VALUES (2, -2.25e0, 1e300)").arg(table));
        auto write = [&](const QString &columns, const QString &file) {
            Query q(nullptr, QStringLiteral("q_dbf"));
            q.setConnection(m_conn);
            q.setSqlText(QStringLiteral("SELECT %1 FROM %2 ORDER BY ID").arg(columns, table));
            // Outside the try block, so an error of the query itself is not taken for the writer's
            // message.
            q.open();
            try {
                writeDbaseTable(q, file);
            } catch (const Error &e) {
                return e.message();
            }
            return QString();
        };
        const QString fits = m_dir.filePath(QStringLiteral("fits.dbf"));
        QCOMPARE(write(QStringLiteral("ID, F"), fits), QString());
        QVector<char> types;
        QCOMPARE(readDbase(fits, types), (QVector<QStringList>{{"1", "0.000000"}, {"2", "-2.250000"}}));
        const QString big = m_dir.filePath(QStringLiteral("big.dbf"));
        const QString message = write(QStringLiteral("ID, D"), big);
        // The start and the end of the message are tested, not the full digits of the value
        // between them.
        QVERIFY2(message.startsWith(QStringLiteral("Row 2, column D: the value 1")), qPrintable(message));
        QVERIFY2(message.endsWith(QStringLiteral("does not fit the dBase number field N(20,6)")), qPrintable(message));
        // The first row would have fitted, so this shows that no half-written file is left behind.
        QVERIFY(!QFileInfo::exists(big));
        if (mariadb) conn.execute(QStringLiteral("DROP TABLE ") + table);
    }

    // Workbooks saved by LibreOffice in its three formats give the same lists and stored rows:
    // a date cell reaches a date column as a date, a number an exact decimal.
    void importsLibreOfficeWorkbooks_data()
    {
        QTest::addColumn<QString>("file");
        for (const char *kind : {"xlsx", "xls", "ods"})
            QTest::newRow(kind) << qEnvironmentVariable("KVARTA_SOURCE_DIR") + "/tests/fixtures/workbooks/import-lo." + kind;
    }
    void importsLibreOfficeWorkbooks()
    {
        QFETCH(QString, file);
        freshDatabase();
        XlsImport imp;
        QCOMPARE(run(imp, file).rejected, 2);
        // Real date cells are listed as 2024-03-01, while a date typed as text keeps its own form
        // (2024.03.01 in importsCheckedRows). Number 3 is missing from both lists, yet the
        // following rows keep their sheet numbers.
        QCOMPARE(imp.processedList().mid(2), (QStringList{"2;INSERT;K1;Alma;12.34;5;2024-03-01;GY;XLS;", "4;INSERT;K2;Körte;0.1;;;ZO;XLS;", ""}));
        QCOMPARE(imp.rejectedList().mid(2), (QStringList{"5;ERROR;K3;NEV üres;",
                                                 "6;ERROR;K4;Szilva;2.5;3;2024-01-02;CSOP nincs a törzsben;", ""}));
        QCOMPARE(value("SELECT LIST(KOD || '/' || CAST(AR AS VARCHAR(10)) || '/' || DB || '/' || COALESCE(DATUM, '-'), ' ') "
                       "FROM (SELECT * FROM ARU ORDER BY KOD)").toString(),
                 QStringLiteral("K1/12.34/5/2024-03-01 K2/0.10/0/-"));
    }

    // A number key under a decimal-comma locale: bound as an exact number (text or number cell),
    // found again by the existence test on the next run.
    void numberKeyUnderHungarianLocale()
    {
        freshDatabase();
        testsupport::runFirebird(m_db, {"CREATE TABLE SZAM (K NUMERIC(6,1) NOT NULL PRIMARY KEY, N VARCHAR(10))",
                                        "INSERT INTO BEOVEZ VALUES ('SZAM', 'SZAM', 'K', 'A', NULL, 'N', NULL, NULL)",
                                        "INSERT INTO BEOVEZ VALUES ('SZAM', 'SZAM', 'N', 'B', NULL, 'I', NULL, NULL)"});
        // Set after the database is ready, so that only the workbook and the import work under it.
        QLocale::setDefault(QLocale(QLocale::Hungarian, QLocale::Hungary));
        // A failed QCOMPARE returns from the test at once, so the locale is set back by a
        // destructor; otherwise the later tests would list their numbers with commas.
        struct Restore {
            ~Restore() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
        } restore;
        // The same kind of key in both forms: a text with a decimal comma and a true number cell.
        const QString file = writeBook(m_dir.filePath("szam.xlsx"), {{"Lap1", {{"K", "N"}, {"1234,5", "a"}, {12.5, "b"}}}});
        XlsImport imp;
        imp.params().filename = file;
        imp.params().beotabla = "SZAM";
        imp.params().modul = "SZAM";
        QCOMPARE(imp.XLSBeolvas(nullptr, true).rejected, 0);
        QCOMPARE(imp.processedList().mid(2), (QStringList{"2;INSERT;1234,5;a;", "3;INSERT;12,5;b;", ""}));
        // The same file again. A key not recognised would be listed as INSERT and then refused by
        // the primary key, so two UPDATE lines and no rejected row show that both were found.
        QCOMPARE(imp.XLSBeolvas(nullptr, true).rejected, 0);
        QCOMPARE(imp.processedList().mid(2), (QStringList{"2;UPDATE;1234,5;a;", "3;UPDATE;12,5;b;", ""}));
        QCOMPARE(value("SELECT LIST(CAST(K AS VARCHAR(10)), ' ') FROM (SELECT K FROM SZAM ORDER BY K)").toString(),
                 QStringLiteral("12.5 1234.5"));
    }

    // Only part of the table's key defined: the existence test finds every row with that part, and
    // the update changes them all; a row found nowhere is inserted (here refused: B has no value).
    void partOfTheKeyUpdatesEveryMatchingRow()
    {
        freshDatabase();
        // The key is A and B together, but the definitions name just A and N, so the import cannot
        // tell (1, x) from (1, y).
        testsupport::runFirebird(m_db, {"CREATE TABLE RESZ (A INTEGER NOT NULL, B VARCHAR(5) NOT NULL, N VARCHAR(10), "
                                        "PRIMARY KEY (A, B))",
                                        "INSERT INTO RESZ VALUES (1, 'x', 'régi')", "INSERT INTO RESZ VALUES (1, 'y', 'régi')",
                                        "INSERT INTO RESZ VALUES (2, 'z', 'régi')",
                                        "INSERT INTO BEOVEZ VALUES ('RESZ', 'RESZ', 'A', 'A', NULL, 'N', NULL, NULL)",
                                        "INSERT INTO BEOVEZ VALUES ('RESZ', 'RESZ', 'N', 'B', NULL, 'I', NULL, NULL)"});
        // Key 1 matches two rows of the table. Key 3 matches none and would need a B, which the
        // table does not allow to be null.
        const QString file = writeBook(m_dir.filePath("resz.xlsx"), {{"Lap1", {{"A", "N"}, {1, "új"}, {3, "más"}}}});
        XlsImport imp;
        imp.params().filename = file;
        imp.params().beotabla = "RESZ";
        imp.params().modul = "RESZ";
        QCOMPARE(imp.XLSBeolvas(nullptr, true).rejected, 1);
        // One line for the sheet's row, although it changed two rows of the table.
        QCOMPARE(imp.processedList().mid(2), (QStringList{"2;UPDATE;1;új;", ""}));
        // Two headings, the refused row and the empty last line.
        QCOMPARE(imp.rejectedList().size(), 4);
        QCOMPARE(imp.rejectedList().at(1), QStringLiteral("ROW;A;N"));
        QVERIFY2(imp.rejectedList().at(2).startsWith("3;ERROR;3;más;"), qPrintable(imp.rejectedList().at(2)));
        // Both rows with A = 1 have the new name, and the row with A = 2 is as it was.
        QCOMPARE(value("SELECT LIST(A || B || N, ' ') FROM (SELECT * FROM RESZ ORDER BY A, B)").toString(),
                 QStringLiteral("1xúj 1yúj 2zrégi"));
    }
};

// Runs on a QCoreApplication, so no display is needed. The .moc include after it is required
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstXlsImport)
#include "tst_xlsimport.moc"
