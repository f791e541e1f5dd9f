// The spreadsheet layer and the workbook export on real Firebird files: cell values of every
// type and NULLs, overflow sheets, names and widths, awkward texts, the macro-enabled package,
// LibreOffice reading our files back, and a failed write leaving the old file alone.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QtTest>
#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <unzip.h>

#include "db/dataaccess.h"
#include "db/query.h"
#include "export/excelexport.h"
#include "export/spreadsheet.h"
#include "testsupport.h"
#include "workbookread.h"
#include "util/errors.h"
#include "util/scriptedprompter.h"

using namespace kvarta;
using namespace kvarta::sheet;

namespace {

// Stands in for the export's progress display: it keeps the last range and position and counts the
// repaints, so that saveToExcelSheets can read them after the export returns.
struct Progress : ExportProgress {
    int min = 0, max = 0, pos = 0, repaints = 0;
    void setRange(int a, int b) override { min = a; max = b; }
    void setPosition(int p) override { pos = p; }
    int position() const override { return pos; }
    void processEvents() override { ++repaints; }
};

// Puts a scripted prompter in place for one block and puts the former one back at its end, also
// when a failed check returns early. p must stay declared before old: members are built in that
// order, and setPrompter must be given a prompter that already exists.
struct PrompterScope {
    ScriptedPrompter p;
    Prompter *old;
    PrompterScope() : old(setPrompter(&p)) {}
    ~PrompterScope() { setPrompter(old); }
};

// The sheets of a workbook as LibreOffice reads them: one CSV text per sheet (first sheet only
// for the plain CSV filter).
QStringList sofficeCsv(const QString &file, const QString &outDir)
{
    QProcess p;
    // A profile of its own for each test process, so that a soffice already running on the user's
    // profile does not take over the conversion.
    const QString profile = QStringLiteral("file:///tmp/kvarta-lo-%1").arg(QCoreApplication::applicationPid());
    p.start(QStringLiteral("soffice"), {QStringLiteral("--headless"), QStringLiteral("-env:UserInstallation=") + profile,
                                        QStringLiteral("--convert-to"), QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"),
                                        QStringLiteral("--outdir"), outDir, file});
    // Also reached when soffice cannot start. The marker comes back as a single text, so a caller
    // passes its count check and fails on the contents, where the marker is no match.
    if (!p.waitForFinished(180000)) return {QStringLiteral("<timeout>")};
    QStringList sheets;
    QDir d(outDir);
    const QString base = QFileInfo(file).completeBaseName();
    // Every CSV beginning with the workbook's base name is taken, in name order, so outDir has to
    // be fresh for each call; the callers pass a new QTemporaryDir.
    for (const QString &f : d.entryList({base + QStringLiteral("*.csv")}, QDir::Files, QDir::Name)) {
        QFile in(d.filePath(f));
        in.open(QIODevice::ReadOnly);
        sheets << QString::fromUtf8(in.readAll());
    }
    return sheets;
}

// An entry of a zip package, empty when it is missing.
QByteArray zipEntry(const QString &file, const QString &name)
{
    unzFile z = unzOpen64(QFile::encodeName(file).constData());
    if (!z) return {};
    QByteArray data;
    // The 1 asks for a case-sensitive match of the entry name.
    if (unzLocateFile(z, name.toUtf8().constData(), 1) == UNZ_OK && unzOpenCurrentFile(z) == UNZ_OK) {
        char buf[1 << 14];
        int n;
        while ((n = unzReadCurrentFile(z, buf, sizeof buf)) > 0) data.append(buf, n);
        unzCloseCurrentFile(z);
    }
    unzClose(z);
    return data;
}

// The widths our workbook gives the columns (1-based) of its sheet index (from 0).
QMap<int, double> columnWidths(const QString &file, int index)
{
    QMap<int, double> widths;
    QXmlStreamReader x(zipEntry(file, QStringLiteral("xl/worksheets/sheet%1.xml").arg(index + 1)));
    while (!x.atEnd()) {
        // A missing sheet gives empty XML: the first readNext reports an error, atEnd turns true
        // and the map stays empty.
        if (x.readNext() != QXmlStreamReader::StartElement || x.name() != QLatin1String("col")) continue;
        const QXmlStreamAttributes a = x.attributes();
        // One col element covers the columns from min to max, so min 2 and max 4 put the same
        // width under 2, 3 and 4. The cap stops a range that runs past the last column. Columns
        // without an element stay out of the map, which callers test with contains.
        for (int c = a.value(QLatin1String("min")).toInt(); c <= a.value(QLatin1String("max")).toInt() && c <= MaxColumns; ++c)
            widths.insert(c, a.value(QLatin1String("width")).toDouble());
    }
    return widths;
}

// The content type the package declares for a part ("/xl/workbook.xml").
QString contentType(const QString &file, const QString &part)
{
    // Looks at Override elements only; a part typed merely by its file extension through a Default
    // element gives an empty string.
    QXmlStreamReader x(zipEntry(file, QStringLiteral("[Content_Types].xml")));
    while (!x.atEnd())
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("Override")
            && x.attributes().value(QLatin1String("PartName")) == part)
            return x.attributes().value(QLatin1String("ContentType")).toString();
    return {};
}

// Writes NULL as a visible marker, so that it cannot pass for an empty text in a comparison.
QStringList cellTexts(const QVector<QVariant> &row)
{
    QStringList r;
    for (const QVariant &v : row) r << (v.isNull() ? QStringLiteral("<null>") : v.toString());
    return r;
}

} // namespace

// The tests share one database, filled once in initTestCase and only read afterwards. Most write a
// workbook into m_dir and open it again through readBook, so both the writer and the stored file
// are checked. Qt Test runs the slots in the order of their declaration.
class TstSpreadsheet : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Owns the connection and lends it to the queries as a plain pointer. The queries are locals
    // of the test functions, so they are gone before cleanupTestCase resets it.
    std::unique_ptr<Connection> m_conn;
    bool m_soffice = false;

    // Returns an open query owned by the caller. The name matters to the export: it becomes the
    // sheet name where no title is given, and it appears in the error message.
    std::unique_ptr<Query> query(const QString &sql, const QString &name = QStringLiteral("q_sql1"))
    {
        auto q = std::make_unique<Query>(nullptr, name);
        q->setConnection(m_conn.get());
        q->setSqlText(sql);
        q->open();
        return q;
    }

private slots:
    void initTestCase()
    {
        const QString db = testsupport::newFirebirdFile(m_dir);
        // In T, row 1 fills every column, row 2 is NULL except for ID, and row 3 holds edge
        // values: accents, a number beyond 32 bits, small negative fractions and an early date. R
        // holds 1 to 6, and its cross joins give larger sets: two copies more make 6 * 6 * 6 = 216
        // rows.
        testsupport::runFirebird(db, {
            "CREATE TABLE T (ID INTEGER, V VARCHAR(40), BIG BIGINT, N NUMERIC(15,2), F DOUBLE PRECISION, "
            "D DATE, TS TIMESTAMP, M BLOB SUB_TYPE TEXT, S SMALLINT, B BOOLEAN, C CHAR(3))",
            "INSERT INTO T VALUES (1, '00123', 9007199254740993, 1234567.89, 2.34567, DATE '2024-02-29', "
            "TIMESTAMP '2024-01-02 03:04:05', 'memo text', -7, TRUE, 'ab')",
            "INSERT INTO T VALUES (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)",
            "INSERT INTO T VALUES (3, 'árvíztűrő', -5000000000, -0.05, -1.0005, DATE '1899-12-31', NULL, NULL, 0, FALSE, 'x')",
            "CREATE TABLE R (N INTEGER)",
            "INSERT INTO R VALUES (1)", "INSERT INTO R VALUES (2)", "INSERT INTO R VALUES (3)",
            "INSERT INTO R VALUES (4)", "INSERT INTO R VALUES (5)", "INSERT INTO R VALUES (6)"});
        m_conn = std::make_unique<Connection>();
        // A failure here makes Qt Test skip all the test functions, so none of them has to check
        // the connection.
        QVERIFY(FDKonnekt(*m_conn, db, "IB"));
        m_soffice = !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty();
    }
    void cleanupTestCase() { m_conn.reset(); }

    void columnHelpers()
    {
        // Column letters have no zero digit, so the count starts again at each length: 26
        // one-letter names end at index 25, 676 two-letter names end at 26 + 676 - 1 = 701, and
        // AAA is 702. XFD is the last column; the index after it gives NINCS.
        const QList<QPair<int, QString>> letters = {{0, "A"}, {25, "Z"}, {26, "AA"}, {701, "ZZ"}, {702, "AAA"},
                                                    {16383, "XFD"}, {16384, "NINCS"}};
        for (const auto &[i, s] : letters) QCOMPARE(Exceloszlop(i), s);
        // Blanks around the letters and their case do not count: A is 1 and B is 2, so 1 * 26 + 2
        // - 1 = 27.
        QCOMPARE(ExceloszlopX(" ab "), 27);
        QCOMPARE(ExceloszlopX("ZZ"), 701);
        QCOMPARE(ExceloszlopX("a"), 0);
        // The way back is narrower than Exceloszlop: three letters give -1, as does an empty text.
        QCOMPARE(ExceloszlopX("ABC"), -1);
        QCOMPARE(ExceloszlopX(""), -1);
        // The greater column wins, not the later text: AB is column 27 and Z is 25, although AB
        // sorts first as text. An empty name loses to any column.
        QCOMPARE(MaxExcelOszlop("AB", "Z"), QString("AB"));
        QCOMPARE(MaxExcelOszlop("C", "B"), QString("C"));
        QCOMPARE(MaxExcelOszlop("", "A"), QString("A"));
        // The row limit follows the version number in the text: 16384 for 7.0, 65536 for 8.0 and
        // 11.5, 1048576 for 16.0. The last check ties our own workbook's version to the largest
        // limit.
        QCOMPARE(MaxExcelSor("7.0"), 16384);
        QCOMPARE(MaxExcelSor("8.0"), 65536);
        QCOMPARE(MaxExcelSor("11.5"), 65536);
        QCOMPARE(MaxExcelSor("16.0"), 1048576);
        QCOMPARE(MaxExcelSor(Workbook().version()), 1048576);
    }

    // Every type, NULLs, a 64-bit integer, a NUMERIC(15,2) fraction, dates; read by our reader
    // and by LibreOffice.
    void valuesOfEveryType()
    {
        auto q = query("SELECT * FROM T ORDER BY ID");
        const QString file = m_dir.filePath("types.xlsx");
        exportQueryToWorkbook(*q, file, "Types");
        const ReadBook r = readBook(file);
        QCOMPARE(r.names, QStringList{"Types"});
        const auto rows = r.rows(0);
        QCOMPARE(rows.size(), 4);
        QCOMPARE(cellTexts(rows[0]), QStringList({"ID", "V", "BIG", "N", "F", "D", "TS", "M", "S", "B", "C"}));
        QCOMPARE(rows[1].value(1), QVariant(QString("00123")));          // text, not the number 123
        QCOMPARE(rows[1].value(2).toString(), QString("9007199254740993")); // whole, beyond double
        QCOMPARE(rows[1].value(3).toDouble(), 1234567.89);
        QCOMPARE(rows[1].value(4).toDouble(), 2.34567);                   // every digit
        QCOMPARE(rows[1].value(5), QVariant(QDate(2024, 2, 29)));         // a date-formatted serial number
        // UTC on the expected side keeps the machine's time zone out of the comparison.
        QCOMPARE(rows[1].value(6), QVariant(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC)));
        QCOMPARE(rows[1].value(7), QVariant(QString("memo text")));
        QCOMPARE(rows[1].value(8).toDouble(), -7.0);
        QCOMPARE(rows[1].value(9), QVariant(true));
        // CHAR(3) pads the value to three characters in the database; the cell must come without
        // the trailing blank.
        QCOMPARE(rows[1].value(10), QVariant(QString("ab")));
        // The reader may return a shorter row when the trailing cells are empty, so the expected
        // list of ten markers is cut to the length that was read.
        QCOMPARE(cellTexts(rows[2]).mid(1), QStringList(10, "<null>").mid(0, rows[2].size() - 1));
        QCOMPARE(rows[2].value(0).toDouble(), 2.0);
        QCOMPARE(rows[3].value(2).toDouble(), -5000000000.0);
        QCOMPARE(rows[3].value(3).toDouble(), -0.05);
        QCOMPARE(rows[3].value(4).toDouble(), -1.0005);
        QCOMPARE(rows[3].value(5), QVariant(QDate(1899, 12, 31)));        // serial 1: a day from 1899-12-30

        // Our own reader has checked everything by now; the skip gives up only the second opinion.
        if (!m_soffice) QSKIP("LibreOffice (soffice) not installed");
        QTemporaryDir out;
        const QStringList csv = sofficeCsv(file, out.path());
        QCOMPARE(csv.size(), 1);
        const QStringList lines = csv[0].split('\n', Qt::SkipEmptyParts);
        // Dates are shown in LibreOffice's own date form; the other cells exactly.
        QStringList first = lines.value(1).split(',');
        QVERIFY2(first.value(5).contains("2024") && first.value(5).contains("29"), qPrintable(first.value(5)));
        QVERIFY2(first.value(6).contains("2024") && first.value(6).contains("03:04:05"), qPrintable(first.value(6)));
        // The dates were checked loosely above; masking them lets the rest of the row be compared
        // as one exact text.
        first[5] = first[6] = "*";
        QCOMPARE(first.join(','), QString("1,00123,9007199254740993,1234567.89,2.34567,*,*,memo text,-7,TRUE,ab"));
        // ID and ten empty cells: NULL must leave no 0 or FALSE behind.
        QCOMPARE(lines.value(2), QString("2,,,,,,,,,,"));
        QStringList third = lines.value(3).split(',');
        QVERIFY2(third.value(5).contains("1899") && third.value(5).contains("31"), qPrintable(third.value(5)));
        third[5] = "*";
        QCOMPARE(third.join(','), QString("3,árvíztűrő,-5000000000,-0.05,-1.0005,*,,,0,FALSE,x"));
    }

    // Rows beyond the limit go to name_1, name_2 ...; each begins with the header; a data set that
    // fills a sheet exactly ends with a header-only sheet. Widths are widened, never narrowed.
    void overflowSheetsAndWidths()
    {
        // The limit counts the header, so a sheet takes three data rows: 1 to 3, then 4 to 6, and
        // the full second sheet is followed by one with the header alone.
        setExcelRowLimitForTesting(4);
        auto q = query("SELECT N, CAST(N AS VARCHAR(40)) AS WIDE FROM R ORDER BY N", "q_rows");
        const QString file = m_dir.filePath("overflow.xlsx");
        exportQueryToWorkbook(*q, file, "Query");
        // The limit is shared by all exports, so it has to be put back before the later tests,
        // which expect seven rows on one sheet.
        setExcelRowLimitForTesting(0);
        const ReadBook r = readBook(file);
        QCOMPARE(r.names, QStringList({"Query", "Query_1", "Query_2"}));
        QCOMPARE(r.rows(0).size(), 4);
        QCOMPARE(cellTexts(r.rows(1)[0]), QStringList({"N", "WIDE"}));
        QCOMPARE(r.rows(1)[1].value(0).toDouble(), 4.0);
        QCOMPARE(r.rows(1)[3].value(0).toDouble(), 6.0);
        QCOMPARE(r.rows(2).size(), 1);
        // Index 2 is the header-only sheet: it must get the widths too, although no data row
        // reached it.
        const double w = columnWidths(file, 2).value(2);   // the file adds the cell padding
        QVERIFY2(w >= q->fields().at(1).displayWidth && w < q->fields().at(1).displayWidth + 1, qPrintable(QString::number(w)));
        // Without this the check above could pass on a column that never needed widening.
        QVERIFY(q->fields().at(1).displayWidth > DefaultColumnWidth);
        // The narrow column N either has no width of its own in the file or one not below the
        // default.
        QVERIFY(!columnWidths(file, 0).contains(1) || columnWidths(file, 0).value(1) >= DefaultColumnWidth);

        Workbook wb;
        wb.sheet(1).setColumnWidth(1, 30);
        QCOMPARE(wb.sheet(1).columnWidth(1), 30.0);
        QCOMPARE(wb.sheet(1).columnWidth(2), DefaultColumnWidth);
    }

    void sheetNames()
    {
        Workbook wb;
        wb.sheet(1).setName("a[b]:c*d?e/f\\g");
        QCOMPARE(wb.sheet(1).name(), QString("a_b__c_d_e_f_g"));
        // Differs from the first name in case only, which counts as the same name, so ~2 is added.
        wb.addSheet().setName("A_B__C_D_E_F_G");
        QCOMPARE(wb.sheet(2).name(), QString("A_B__C_D_E_F_G~2"));
        wb.addSheet().setName(QString(40, 'x'));
        QCOMPARE(wb.sheet(3).name(), QString(31, 'x'));
        // The first cell written fixes the name; a later setName raises ProgramError.
        wb.sheet(3).setCell(1, 1, 1);
        QVERIFY_THROWS_EXCEPTION(ProgramError, wb.sheet(3).setName("late"));
        // Starting row 2 closes row 1 for good.
        wb.sheet(3).setCell(2, 1, 2);
        QVERIFY_THROWS_EXCEPTION(ProgramError, wb.sheet(3).setCell(1, 2, 3));   // rows go forward only
    }

    // Control characters other than tab and line ends are dropped; texts are cut to 32 767
    // characters; .xlsm declares the macro-enabled workbook type; LibreOffice reads both kinds.
    void awkwardTextsAndMacroWorkbook()
    {
        // 40 000 characters with a marker at the end that the cut must remove. The é takes two
        // bytes in UTF-8, so a cut counted in bytes would come out at the wrong length.
        const QString longText = QString(39999, u'é') + u'Z';
        for (const QString ext : {"xlsx", "xlsm"}) {
            const QString file = m_dir.filePath("texts." + ext);
            {
                // The inner block destroys the workbook before the file is read back.
                Workbook wb(file);
                Worksheet &s = wb.sheet(1);
                // The literals are split because a hex escape takes all the hex digits that
                // follow: "\x01b" would be one character.
                s.setCell(1, 1, QString("a\x01" "b\tc\nd\x1f" "e"));
                s.setCell(1, 2, longText);
                // The leading apostrophe marks a text and is not stored. The cell must read =1+1,
                // not turn into a formula showing 2.
                s.setCell(2, 1, QString("'=1+1"));
                // An empty cell between two filled ones: it must read as null without moving the
                // third value to the left.
                s.setCell(2, 2, QVariant());
                // A character beyond the 16-bit range takes two QChars, and both must survive the
                // check for characters to drop.
                s.setCell(2, 3, QString::fromUtf8("\xF0\x9F\x98\x80"));
                wb.saveAs(file);
            }
            const auto rows = readBook(file).rows(0);
            QCOMPARE(rows[0].value(0).toString(), QString("ab\tc\nde"));
            QCOMPARE(rows[0].value(1).toString().size(), MaxCellChars);
            QCOMPARE(rows[1].value(0).toString(), QString("=1+1"));
            QVERIFY(rows[1].value(1).isNull());
            QCOMPARE(rows[1].value(2).toString(), QString::fromUtf8("\xF0\x9F\x98\x80"));
            QCOMPARE(contentType(file, "/xl/workbook.xml"),
                     ext == QLatin1String("xlsm") ? QString("application/vnd.ms-excel.sheet.macroEnabled.main+xml")
                                                  : QString("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"));
            // Moves on instead of skipping, since QSKIP would leave the function before the .xlsm
            // round.
            if (!m_soffice) continue;
            QTemporaryDir out;
            const QStringList csv = sofficeCsv(file, out.path());
            QCOMPARE(csv.size(), 1);
            // The first cell is quoted because it holds a line end. The comma after the long text
            // stands for the empty third column, there because row 2 is three cells wide.
            QVERIFY2(csv[0].startsWith("\"ab\tc\nde\"," + QString(MaxCellChars, u'é') + ",\n"), qPrintable(csv[0].left(40)));
            QVERIFY2(csv[0].contains("\n=1+1,,"), qPrintable(csv[0].right(60)));
        }
    }

    // The window's export: names, questions, messages, progress; .xls refused without a file.
    void saveToExcelSheets()
    {
        auto a = query("SELECT N FROM R ORDER BY N", "q_a");
        auto b = query("SELECT ID, V FROM T ORDER BY ID", "q_b");
        auto bad = query("SELECT N FROM R", "q_bad");
        // The helper opens what it creates, so the faulty statement can be set only afterwards; it
        // then fails when the export opens the query.
        bad->close();
        bad->setSqlText("SELECT NOSUCH FROM R");
        const QString file = m_dir.filePath("window.xlsx");
        QFile::remove(file);
        {
            PrompterScope ps;
            ps.p.pushAnswer(1);   // "Nem" to opening
            Progress bar;
            // One title for three data sets: the others fall back on their query names. The file
            // does not exist yet, so the only question is about opening it, and the answer pushed
            // above is used there.
            const QString res = SaveToExcelSheets({a.get(), bad.get(), b.get()}, {"Alpha"}, file, false, &bar, true);
            QCOMPARE(res, file);
            QCOMPARE(ps.p.messages, QStringList{"q_bad: az adatok nem tárolhatók (can not save data)"});
            QCOMPARE(ps.p.zidCalls.size(), 1);
            QCOMPARE(ps.p.zidCalls[0].msg, "A fájl: " + file + "elkészült: \rKívánja megnyitni?");
            QCOMPARE(bar.max, 3);
            // The position ends one past the maximum of three data sets.
            QCOMPARE(bar.pos, 4);
        }
        const ReadBook r = readBook(file);
        // The data set that failed keeps its sheet and its place in the order, and the one after
        // it is still exported.
        QCOMPARE(r.names, QStringList({"Alpha", "q_bad", "q_b"}));
        QCOMPARE(r.rows(0).size(), 7);
        QCOMPARE(r.rows(2)[1].value(1).toString(), QString("00123"));
        {
            PrompterScope ps;
            // The file from the block above now exists, so this time the question is about
            // replacing it. Refusing gives an empty result and the message about a valid file
            // name.
            ps.p.pushAnswer(1);   // do not replace
            QCOMPARE(SaveToExcelSheets({a.get()}, {}, file, false, nullptr, false), QString());
            QCOMPARE(ps.p.messages, QStringList{"Adjon meg egy érvényes fájlnevet"});
            QCOMPARE(ps.p.zidCalls[0].msg, "A fájl: " + file + " létezik. Felülírjuk?");
        }
        {
            // No answer is pushed: .xls is refused with a message, not a question. The direct
            // export further down raises InOutError for the same path.
            PrompterScope ps;
            const QString xls = m_dir.filePath("legacy.xls");
            QCOMPARE(SaveToExcelSheets({a.get()}, {}, xls, true, nullptr, false), QString());
            QCOMPARE(ps.p.messages, QStringList{Workbook::xlsUnsupportedReason()});
            QVERIFY(!QFile::exists(xls));
            QVERIFY_THROWS_EXCEPTION(InOutError, exportQueryToWorkbook(*a, xls, "x"));
            QVERIFY(!QFile::exists(xls));
        }
        {
            // Many rows: the window repaints every 100 rows.
            auto many = query("SELECT A.N FROM R A, R B, R C ORDER BY 1", "q_many");   // 216 rows
            PrompterScope ps;
            Progress bar;
            // With true as the fourth argument the existing file is replaced without a question;
            // with false as the last one a plain message replaces the offer to open it.
            QVERIFY(!SaveToExcelSheets({many.get()}, {"M"}, file, true, &bar, false).isEmpty());
            // 216 rows pass 100 and 200, hence two repaints.
            QCOMPARE(bar.repaints, 2);
            QCOMPARE(ps.p.messages, QStringList{"A fájl: " + file + "elkészült: "});
        }
    }

    // A write that fails (file size limit standing in for a full disk, a read-only folder) raises
    // InOutError and leaves the old file and no temporary files.
    void failedWriteKeepsOldFile()
    {
        // A folder of its own, so that the listing below can show any leftover.
        QTemporaryDir dir;
        const QString file = dir.filePath("keep.xlsx");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old contents");
        }
        auto q = query("SELECT A.N, B.N, C.N FROM R A, R B, R C", "q_fill");
        struct rlimit old;
        getrlimit(RLIMIT_FSIZE, &old);
        // Going over the limit sends SIGXFSZ, which ends the process by default. With the signal
        // ignored the write itself fails, and the exporter sees an ordinary error.
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        // Only the soft limit goes down; an unprivileged process could not raise the hard one
        // again.
        small.rlim_cur = 2048;
        setrlimit(RLIMIT_FSIZE, &small);
        bool thrown = false;
        try {
            exportQueryToWorkbook(*q, file, "Fill");
        } catch (const InOutError &) {
            thrown = true;
        }
        // Limit and handler go back before the first check, because a failing QVERIFY returns at
        // once and would leave the small limit on the tests that follow.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(thrown);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("old contents"));
        // Hidden files are listed too, so a temporary file with a leading dot would show.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.xlsx"});

        // A folder the writer cannot write into. Root writes through permissions; the immutable
        // flag stops it (the scope guard lifts it again whatever the outcome).
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        bool immutable = false;
        if (geteuid() == 0) immutable = QProcess::execute("chattr", {"+i", dir.path()}) == 0;
        // Runs on every way out, QSKIP included, and before dir is destroyed, since it was
        // declared later; dir could not delete a locked folder. The flag is lifted first because
        // an immutable folder refuses a change of permissions.
        auto unlock = qScopeGuard([&] {
            if (immutable) QProcess::execute("chattr", {"-i", dir.path()});
            QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        {
            // Tries the lock out: if a file can still be created, the export would succeed and the
            // test would prove nothing.
            QFile probe(dir.filePath("probe"));
            if (probe.open(QIODevice::WriteOnly)) {
                probe.remove();
                QSKIP("this folder cannot be made read-only here");
            }
        }
        QVERIFY_THROWS_EXCEPTION(InOutError, exportQueryToWorkbook(*q, file, "Fill"));
        QVERIFY(f.seek(0));
        QCOMPARE(f.readAll(), QByteArray("old contents"));
    }
};

// No window is created, so a QCoreApplication is enough. The moc include below is needed because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstSpreadsheet)
#include "tst_spreadsheet.moc"
