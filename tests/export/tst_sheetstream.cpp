// The streaming workbook reader on real files: workbooks saved by LibreOffice (.xlsx, .ods, .xls)
// and a hand-made package, their displayed texts compared cell by cell with LibreOffice's own CSV
// of the same file (made by tests/fixtures/workbooks/make_reader_fixtures.py, en-US); typed values;
// our own writer's files; .csv encodings and separators; OpenDocument repeats; damaged files.
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include "sheetfixtures.h"

#include "export/numberformat.h"
#include "export/sheetstream.h"
#include "export/spreadsheet.h"
#include "fixtures/hostilebooks.h"
#include "util/errors.h"

using namespace kvarta;
using namespace kvarta::sheet;

namespace {

// Reads workbooks through SheetStream and compares names, rows, values and displayed texts with
// what is expected. The usual path is that a test takes a fixture or writes a file into a
// temporary directory, SheetStream::open gives a reader for it, and readSheet selects a sheet and
// gathers the rows from nextRow in a map by row number. Errors may come at opening or only while
// rows are read, so the error tests put both steps into one try block. The fixtures are found
// through KVARTA_SOURCE_DIR, which must be set for the run. NumberFormat is also tested alone,
// without a workbook.
QString fixture(const QString &name)
{
    return QString::fromLocal8Bit(qgetenv("KVARTA_SOURCE_DIR")) + QStringLiteral("/tests/fixtures/workbooks/") + name;
}

// RFC 4180 records of a UTF-8 CSV text.
QVector<QStringList> parseCsv(const QString &text)
{
    // The quoted flag decides what a character means: inside quotes, commas and line ends belong
    // to the field, outside they close a field or a record. The quotes themselves are not kept.
    QVector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Two quotes in a row stand for one, and the second is skipped at once. Otherwise it
            // would be read as the closing quote: "say ""hi""" must give say "hi".
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') field += c, ++i;
            else if (c == u'"') quoted = false;
            else field += c;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
        } else if (c == u'\n') {
            row << field;
            field.clear();
            rows << row;
            row.clear();
        } else if (c != u'\r') {
            // A carriage return outside quotes is dropped, so files with CRLF and with LF give the
            // same records.
            field += c;
        }
    }
    // A last record without a line end is still added. After a final line end both the field and
    // the row are empty, and no extra record appears.
    if (!field.isEmpty() || !row.isEmpty()) rows << (row << field);
    return rows;
}

// The rows of one sheet by their numbers.
QMap<int, QVector<StreamCell>> readSheet(SheetStream &s, int sheet)
{
    // Selecting the sheet comes first, as nextRow delivers the rows of the selected sheet. A sheet
    // can be read again by another call with the same index.
    s.selectSheet(sheet);
    QMap<int, QVector<StreamCell>> rows;
    StreamRow r;
    // Rows are numbered from 1, so 0 lies below the first valid number.
    int previous = 0;
    while (s.nextRow(r)) {
        // The map would hide rows that come twice or out of order, so the order is checked before
        // the row goes in. It throws because a failed QVERIFY returns without a value, which a
        // function with a result cannot do.
        if (r.number <= previous) throw ProgramError(QStringLiteral("row %1 after %2").arg(r.number).arg(previous));
        previous = r.number;
        rows.insert(r.number, r.cells);
    }
    return rows;
}

// A minimal .ods whose single table holds the given rows; tablePrefix renames the table
// namespace's prefix throughout.
void writeOds(const QString &path, const QByteArray &rows, const QByteArray &tablePrefix = "table")
{
    // The three column entries cover one column, then one with the default style ce1, then 1022
    // more: 1024 in all. ce1 leads to the date style N1, which has a year and a month but no time,
    // and odsRepeats relies on column B having it. The rows go in unescaped, so a caller may even
    // close the table and open a second one.
    const QByteArray content =
        "<?xml version=\"1.0\"?><office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\" xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\">"
        "<office:automatic-styles><number:date-style style:name=\"N1\"><number:year/><number:text>.</number:text><number:month/></number:date-style>"
        "<style:style style:name=\"ce1\" style:family=\"table-cell\" style:data-style-name=\"N1\"/></office:automatic-styles>"
        "<office:body><office:spreadsheet><table:table table:name=\"Lap1\"><table:table-column table:number-columns-repeated=\"1\"/>"
        "<table:table-column table:default-cell-style-name=\"ce1\"/><table:table-column table:number-columns-repeated=\"1022\"/>"
        + rows + "</table:table></office:spreadsheet></office:body></office:document-content>";
    // The prefix is replaced as plain text in start tags, end tags, attributes and its own
    // declaration. The "<", "</" or blank in front keeps the replacement away from the namespace
    // address, where "table:" follows a colon. The default prefix changes nothing.
    writeZip(path, {{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"},
                    {QStringLiteral("content.xml"), QByteArray(content)
                                                         .replace("<table:", "<" + tablePrefix + ":")
                                                         .replace("</table:", "</" + tablePrefix + ":")
                                                         .replace(" table:", " " + tablePrefix + ":")
                                                         .replace("xmlns:table=", "xmlns:" + tablePrefix + "=")}});
}

// The InOutError of opening path and reading its first sheet; empty when there is none.
QString firstSheetError(const QString &path)
{
    // Only InOutError is turned into a message. An exception of another type leaves this function,
    // so it cannot pass for the expected report of a bad file.
    try {
        auto s = SheetStream::open(path);
        readSheet(*s, 0);
    } catch (const InOutError &e) {
        return e.message();
    }
    return {};
}

// Gives the type as text so that a failed comparison prints it; an invalid variant has no type
// name and becomes "null".
QString typeName(const QVariant &v) { return v.isValid() ? QString::fromLatin1(v.typeName()) : QStringLiteral("null"); }

} // namespace

// There are no members, and the files that tests write lie in a QTemporaryDir local to the slot,
// so a test can be run alone by its name. The one setting that reaches beyond a slot is
// KVARTA_XLS_READER, and the test that sets it also removes it.
class TestSheetStream : public QObject {
    Q_OBJECT

private slots:
    void displayedTextAsLibreOffice_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("csv");
        QTest::addColumn<bool>("formatsKnown");
        QTest::newRow("hand-made xlsx") << "reader-source.xlsx" << "reader-source-xlsx.csv" << true;
        QTest::newRow("xlsx saved by LibreOffice") << "reader-lo.xlsx" << "reader-lo-xlsx.csv" << true;
        QTest::newRow("ods saved by LibreOffice") << "reader-lo.ods" << "reader-lo-ods.csv" << true;
        // FreeXL gives no number formats: only texts are compared.
        QTest::newRow("xls saved by LibreOffice") << "reader-lo.xls" << "reader-lo-xls.csv" << false;
    }

    void displayedTextAsLibreOffice()
    {
        QFETCH(QString, file);
        QFETCH(QString, csv);
        QFETCH(bool, formatsKnown);
        QFile f(fixture(csv));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QVector<QStringList> expected = parseCsv(QString::fromUtf8(f.readAll()));
        // An empty or shortened CSV would leave the loops below with little to compare, and the
        // test would pass without showing anything.
        QVERIFY(expected.size() > 50);
        auto stream = SheetStream::open(fixture(file));
        QCOMPARE(stream->sheetNames(), QStringList({QStringLiteral("Formats"), QStringLiteral("Második")}));
        const auto rows = readSheet(*stream, 0);
        // Without formats only the cells that hold texts are compared (as LibreOffice's .xlsx of
        // the same content has them).
        QMap<int, QVector<StreamCell>> texts;
        if (!formatsKnown) {
            auto lo = SheetStream::open(fixture(QStringLiteral("reader-lo.xlsx")));
            texts = readSheet(*lo, 0);
        }
        int compared = 0;
        QStringList mismatches;
        for (int i = 0; i < expected.size(); ++i) {
            const QStringList &want = expected[i];
            const bool empty = std::all_of(want.begin(), want.end(), [](const QString &s) { return s.isEmpty(); });
            // Record i of the CSV is sheet row i + 1. A row with no text in any column must not be
            // delivered at all, and one with some text must be.
            QCOMPARE(rows.contains(i + 1), !empty);
            const QVector<StreamCell> got = rows.value(i + 1);
            for (int c = 0; c < want.size(); ++c) {
                // A row's cells may end before the CSV record does. What lies beyond the end
                // counts as an empty cell and must match an empty text.
                const StreamCell cell = c < got.size() ? got[c] : StreamCell{};
                // A position outside the LibreOffice rows gives a default cell, whose value is no
                // string, so it is skipped as well.
                if (!formatsKnown && texts.value(i + 1).value(c).value.typeId() != QMetaType::QString) continue;
                // FreeXL gives neither the text result of a formula nor an error value, nor the
                // text format ("Total: "@) of a text cell.
                if (!formatsKnown && (want[c] == QLatin1String("xy") || want[c] == QLatin1String("#N/A") || want[0].contains(u'@'))) continue;
                ++compared;
                // Differences are gathered instead of ending the test at the first one, so a
                // single run shows them together. Long texts are cut to 60 characters to keep the
                // list readable.
                if (cell.text != want[c])
                    mismatches << QStringLiteral("row %1 col %2: \"%3\" instead of \"%4\"").arg(i + 1).arg(c + 1).arg(cell.text.left(60), want[c].left(60));
            }
        }
        QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(u'\n')));
        // The second half of the guard: cells skipped above are not counted, so too many skips
        // fail the test. The .xls case compares texts alone and has a lower minimum.
        QVERIFY(compared > (formatsKnown ? 500 : 60));
    }

    void typedValues_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xlsx") << "reader-lo.xlsx";
        QTest::newRow("ods") << "reader-lo.ods";
    }

    // The value of each kind of cell: column F holds 45352.75125 (2024-03-01 18:01:48) under the
    // row's format, column J the text "abc".
    void typedValues()
    {
        QFETCH(QString, file);
        auto stream = SheetStream::open(fixture(file));
        const auto rows = readSheet(*stream, 0);
        // Column A names the format and column F holds the number, so a value is looked up by its
        // format and not by a row number that changes with the fixture. Rows of fewer than six
        // cells have no column F and are left out. A format that occurs twice would keep its last
        // row.
        QHash<QString, QVariant> byFormat;
        for (const auto &cells : rows)
            if (cells.size() > 5) byFormat.insert(cells[0].text, cells[5].value);
        // Day 45352 is 2024-03-01, and 0.75125 of a day is 64908 seconds, which is 18:01:48.
        const QDateTime stamp(QDate(2024, 3, 1), QTime(18, 1, 48), Qt::UTC);
        // The format decides the type of one and the same number. A format with a date alone gives
        // a QDate, one with both parts a QDateTime, one with a time alone a QTime, and a plain
        // number format leaves the double whole.
        QCOMPARE(byFormat.value(QStringLiteral("yyyy-mm-dd")), QVariant(stamp.date()));
        QCOMPARE(byFormat.value(QStringLiteral("14")), QVariant(stamp.date()));
        QCOMPARE(byFormat.value(QStringLiteral("yyyy.mm.dd hh:mm:ss")), QVariant(stamp));
        QCOMPARE(byFormat.value(QStringLiteral("hh:mm:ss")), QVariant(stamp.time()));
        QCOMPARE(byFormat.value(QStringLiteral("4")), QVariant(45352.75125));
        QCOMPARE(byFormat.value(QStringLiteral("10")), QVariant(45352.75125));
        const auto &header = rows.value(1);
        QCOMPARE(header.value(2).value, QVariant(QStringLiteral("ÁRVÍZTŰRŐ tükörfúrógép")));
        QCOMPARE(header.value(3).value, QVariant(7.0));
        // A QMap runs in key order and its iterator yields the cells, so this finds the lowest row
        // whose column A starts with "r".
        const auto rich = std::find_if(rows.begin(), rows.end(), [](const auto &c) { return c.value(0).text.startsWith(u'r'); });
        QVERIFY(rich != rows.end());
        QCOMPARE(rich->value(0).value, QVariant(QStringLiteral("rich bold  run")));
        QCOMPARE(rich->value(1).value, QVariant(true));
        QCOMPARE(rich->value(2).value, QVariant(false));
        QCOMPARE(rich->value(3).value.toString().size(), 8099);
        // Merged cells: the covered ones are empty.
        const auto merged = rows.last();
        // The covered cells still take their places in the row, so the 5 in column D stays at
        // index 3.
        QCOMPARE(merged.value(0).text, QStringLiteral("merged"));
        QVERIFY(merged.value(1).value.isNull() && merged.value(2).value.isNull());
        QCOMPARE(merged.value(3).value, QVariant(5.0));
        // The second sheet starts at B3.
        const auto second = readSheet(*stream, 1);
        QCOMPARE(second.keys(), QList<int>{3});
        // The empty rows above are left out, but the empty column A is not: it comes as a null
        // cell, and index 1 goes on meaning column B.
        QVERIFY(second[3].value(0).value.isNull());
        QCOMPARE(second[3].value(1).text, QStringLiteral("second"));
    }

    void xlsxDetails()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("d.xlsx"));
        // 1904 dates, cells without references or types, inline and shared rich texts, a row
        // without a number, empty styled cells, a phonetic hint that is not part of the text.
        writeXlsx(path,
                  "<row r=\"2\"><c s=\"1\"><v>0</v></c><c s=\"1\"><v>45000.5</v></c><c t=\"inlineStr\"><is><r><t>a</t></r><r><t>b</t></r></is></c>"
                  "<c r=\"E2\" t=\"s\"><v>0</v></c><c r=\"F2\" s=\"2\"/></row>"
                  "<row><c r=\"A3\" s=\"2\"><v>-1.5</v></c><c r=\"B3\" s=\"3\" t=\"inlineStr\"><is><t>x</t></is></c></row>"
                  "<row r=\"5\"><c r=\"C5\" s=\"2\"/></row>",
                  "<numFmts><numFmt numFmtId=\"164\" formatCode=\"yyyy.mm.dd hh:mm\"/><numFmt numFmtId=\"165\" formatCode=\"&quot;[&quot;@&quot;]&quot;\"/></numFmts>"
                  "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"4\"/><xf numFmtId=\"165\"/></cellXfs>",
                  "<workbookPr date1904=\"1\"/>",
                  "<si><r><t>rich</t></r><r><t xml:space=\"preserve\"> text</t></r><rPh><t>ignored</t></rPh></si>");
        auto s = SheetStream::open(path);
        QCOMPARE(s->sheetNames(), QStringList{QStringLiteral("S")});
        const auto rows = readSheet(*s, 0);
        // The row without a number follows row 2 and becomes 3. Row 5 holds just a styled cell
        // without content, so it is not delivered.
        QCOMPARE(rows.keys(), QList<int>({2, 3}));
        QCOMPARE(s->lastRow(), -1);   // no <dimension>
        const auto &r2 = rows[2];
        // Cells without a reference take the next free column, here A, B and C. E2 then leaves D
        // as an empty cell, and the empty F2 at the end is dropped, which makes five.
        QCOMPARE(r2.size(), 5);
        // In the 1904 date system day 0 is 1904-01-01 itself.
        QCOMPARE(r2[0].value, QVariant(QDateTime(QDate(1904, 1, 1), QTime(0, 0), Qt::UTC)));
        QCOMPARE(r2[0].text, QStringLiteral("1904.01.01 00:00"));
        // 45000 days after 1904-01-01 is 2027-03-16, and the half day is noon. Counted from 1900,
        // the same number would fall about four years earlier.
        QCOMPARE(r2[1].value, QVariant(QDateTime(QDate(2027, 3, 16), QTime(12, 0), Qt::UTC)));
        QCOMPARE(r2[1].text, QStringLiteral("2027.03.16 12:00"));
        QCOMPARE(r2[2].value, QVariant(QStringLiteral("ab")));
        QVERIFY(r2[3].value.isNull());
        QCOMPARE(r2[4].text, QStringLiteral("rich text"));
        // The s attribute counts the xf entries from 0: s="2" is the third, with numFmtId 4, which
        // shows two decimals.
        QCOMPARE(rows[3][0].text, QStringLiteral("-1.50"));
        // A text format changes what is displayed and not the value, so the brackets are in text
        // and the next check finds a plain x.
        QCOMPARE(rows[3][1].text, QStringLiteral("[x]"));
        QCOMPARE(rows[3][1].value, QVariant(QStringLiteral("x")));
    }

    // Formulas as other programs write them: without a result (flagged, never an empty cell or 0),
    // with an empty text result, with a number result; "_xHHHH_" escapes in shared and inline texts.
    void formulasAndEscapes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.xlsx"));
        writeXlsx(path,
                  "<row r=\"1\"><c r=\"A1\"><f>1+1</f></c><c r=\"B1\" t=\"str\"><f>\"\"</f><v></v></c>"
                  "<c r=\"C1\"><f>1+1</f><v>2</v></c><c r=\"D1\" t=\"s\"><v>0</v></c>"
                  "<c r=\"E1\" t=\"inlineStr\"><is><t>a_x005F_x000D_b</t></is></c></row>",
                  {}, {}, "<si><t>x_x000D__x000A_y</t></si>");
        auto s = SheetStream::open(path);
        const auto rows = readSheet(*s, 0);
        const auto &r = rows[1];
        QCOMPARE(r.size(), 5);
        // A1 has a formula but no v element. Its value is null like that of an empty cell, and the
        // flag alone tells the two apart.
        QVERIFY(r[0].formulaWithoutValue);
        QVERIFY(r[0].value.isNull());
        // An empty v element with the type str is a result, namely an empty text. So the flag
        // stays off although the value is null here too.
        QVERIFY(!r[1].formulaWithoutValue);
        QVERIFY(r[1].value.isNull());
        QVERIFY(!r[2].formulaWithoutValue);
        QCOMPARE(r[2].value, QVariant(2.0));
        QCOMPARE(r[3].value, QVariant(QStringLiteral("x\r\ny")));
        // _x005F_ stands for an underscore, so the stored text means a_x000D_b. Escapes must be
        // decoded once: a second pass would turn the rest into a carriage return.
        QCOMPARE(r[4].value, QVariant(QStringLiteral("a_x000D_b")));
    }

    void ownWriterRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("own.xlsx"));
        // The longest text a cell may hold must come back uncut. The letter takes two bytes in
        // UTF-8, so a limit counted in bytes instead of characters would show up here.
        const QString longText(MaxCellChars, u'é');
        {
            // The inner block destroys the Workbook before the file is opened for reading.
            Workbook wb(path);
            Worksheet &ws = wb.sheet(1);
            ws.setName(QStringLiteral("Adatok"));
            ws.setCell(1, 1, QStringLiteral("KOD"));
            ws.setCell(1, 2, QVariant(QDate(2024, 2, 29)));
            ws.setCell(1, 3, QVariant(QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59), Qt::UTC)));
            ws.setCell(1, 4, QVariant(QTime(7, 5, 3)));
            ws.setCell(1, 5, QVariant(true));
            ws.setCell(2, 1, qint64(12345678901));
            ws.setCell(2, 2, 0.1 + 0.2);
            ws.setCell(2, 3, longText);
            // The leading apostrophe makes the entry a text and is not part of it, so 0012 comes
            // back with its zeros and not as the number 12.
            ws.setCell(4, 2, QStringLiteral("'0012"));
            Worksheet &two = wb.addSheet();
            two.setCell(1000000, 1, 1.0);
            wb.saveAs(path);
        }
        auto s = SheetStream::open(path);
        QCOMPARE(s->sheetNames().size(), 2);
        QCOMPARE(s->sheetNames().first(), QStringLiteral("Adatok"));
        const auto rows = readSheet(*s, 0);
        // The last row is known for this file, unlike the hand-made one above. It counts row 3
        // too, although that has no cells and is absent from the map.
        QCOMPARE(s->lastRow(), 4);
        QCOMPARE(rows.keys(), QList<int>({1, 2, 4}));
        QCOMPARE(rows[1][1].value, QVariant(QDate(2024, 2, 29)));
        QCOMPARE(rows[1][1].text, QStringLiteral("2024.02.29"));
        QCOMPARE(rows[1][2].value, QVariant(QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59), Qt::UTC)));
        QCOMPARE(rows[1][2].text, QStringLiteral("2023.12.31 23:59:59"));
        QCOMPARE(rows[1][3].value, QVariant(QTime(7, 5, 3)));
        QCOMPARE(rows[1][3].text, QStringLiteral("07:05:03"));
        QCOMPARE(rows[1][4].value, QVariant(true));
        // Whole numbers come back as doubles too. This one does not fit 32 bits, but a double
        // holds it exactly.
        QCOMPARE(rows[2][0].value, QVariant(12345678901.0));
        QCOMPARE(rows[2][0].text, QStringLiteral("12345678901"));
        // 15 digits, all a spreadsheet keeps of a number, do not carry this double: its exact
        // digits are kept as text.
        QCOMPARE(rows[2][1].value, QVariant(QStringLiteral("0.30000000000000004")));
        QCOMPARE(rows[2][2].value.toString(), longText);
        QCOMPARE(rows[4][1].value, QVariant(QStringLiteral("0012")));
        s->selectSheet(1);
        QCOMPARE(s->lastRow(), 1000000);
        // The sheet's one filled row is far down. The first call must deliver it with its own
        // number, without the empty rows before it, and the next call must report the end.
        StreamRow r;
        QVERIFY(s->nextRow(r));
        QCOMPARE(r.number, 1000000);
        QVERIFY(!s->nextRow(r));
    }

    void csvEncodingsAndQuotes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("expected");   // row number|cell;cell...
        // The empty record after the second line is not delivered but keeps its number, so the
        // last record is 4. The line break between quotes belongs to its field and starts no new
        // record.
        QTest::newRow("utf-8 with bom, semicolons, rfc 4180 quotes")
            << QByteArray("\xEF\xBB\xBFkod;n\xC3\xA9v;\xC3\xB6sszeg\r\n1;\"a;b\";12,5\r\n\r\n2;\"say \"\"hi\"\"\nsecond line\";007\r\n")
            << QStringList({QStringLiteral("1|kod;név;összeg"), QStringLiteral("2|1;a;b;12,5"),
                            QStringLiteral("4|2;say \"hi\"\nsecond line;007")});
        // A quoted empty field is an empty text (our CSV writer keeps it apart from a null so).
        QTest::newRow("windows-1250, commas")
            << QByteArray("k\xF3""d,n\xE9v\n\xC1rv\xEDzt\xFBr\xF5,2024-03-01,\"\"\n")
            << QStringList({QStringLiteral("1|kód;név"), QStringLiteral("2|Árvíztűrő;2024-03-01;")});
    }

    void csvEncodingsAndQuotes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.csv"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        auto s = SheetStream::open(path);
        // A CSV file counts as a workbook with one sheet, named after the file without its
        // extension.
        QCOMPARE(s->sheetNames(), QStringList{QStringLiteral("t")});
        const auto rows = readSheet(*s, 0);
        QStringList got;
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            // The cells are joined with semicolons just for the comparison, so "a;b" in the
            // expected text may be one cell. That is why the values are checked by index further
            // down.
            QStringList cells;
            for (const auto &c : *it) cells << c.text;
            got << QString::number(it.key()) + u'|' + cells.join(u';');
        }
        // The separator detected shows in the split of "a;b" (quoted) and "12,5" (one field).
        QCOMPARE(got, expected);
        if (bytes.startsWith("\xEF")) {
            // The file is separated by semicolons, so the comma in 12,5 is a decimal comma and the
            // cell becomes a number.
            QCOMPARE(rows[2][2].value, QVariant(12.5));
            QCOMPARE(rows[2][0].value, QVariant(1.0));
            QCOMPARE(typeName(rows[4][2].value), QStringLiteral("QString"));   // leading zeros: a code
        } else {
            // This file has commas between its fields, and a text in ISO date form becomes a
            // QDate.
            QCOMPARE(rows[2][1].value, QVariant(QDate(2024, 3, 1)));
        }
    }

    void odsRepeats()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r.ods"));
        writeOds(path,
                 "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell/></table:table-row>"
                 "<table:table-row table:number-rows-repeated=\"3\"><table:table-cell table:number-columns-repeated=\"2\"/>"
                 "<table:table-cell office:value-type=\"string\" table:number-columns-repeated=\"3\"><text:p>x<text:s text:c=\"2\"/>y</text:p><text:p>z</text:p></table:table-cell>"
                 "<table:table-cell office:value-type=\"float\" office:value=\"2.5\"><text:p>2.50</text:p></table:table-cell>"
                 "<table:table-cell table:number-columns-repeated=\"16000\"/></table:table-row>"
                 "<table:table-row><table:table-cell office:value-type=\"time\" office:time-value=\"PT25H00M00S\"><text:p>25:00</text:p></table:table-cell>"
                 "<table:table-cell office:value-type=\"date\" office:date-value=\"2024-03-01T10:30:00\"><text:p>03/01/24</text:p></table:table-cell></table:table-row>"
                 "<table:table-row table:number-rows-repeated=\"1048570\"><table:table-cell table:number-columns-repeated=\"16384\"/></table:table-row>");
        auto s = SheetStream::open(path);
        const auto rows = readSheet(*s, 0);
        // The two empty rows are skipped but counted, so the row repeated three times comes as 3,
        // 4 and 5 and the next one as 6. The closing run of 1048570 fills the sheet up to row
        // 1048576 and must deliver nothing.
        QCOMPARE(rows.keys(), QList<int>({3, 4, 5, 6}));
        for (int r = 3; r <= 5; ++r) {
            // Two empty cells, the text three times and the number make six. The 16000 repeated
            // empty cells behind them are dropped and not stored.
            QCOMPARE(rows[r].size(), 6);
            QVERIFY(rows[r][1].value.isNull());
            // The text:s element with a count of 2 gives two blanks, and the second paragraph
            // starts a new line.
            QCOMPARE(rows[r][4].text, QStringLiteral("x  y\nz"));
            QCOMPARE(rows[r][5].value, QVariant(2.5));
        }
        // 25 hours are more than a QTime can hold, so the value is given in days: 25 / 24.
        QCOMPARE(rows[6][0].value, QVariant(25.0 / 24));
        // Column B's default style shows a date only: the date-time value is a date.
        QCOMPARE(rows[6][1].value, QVariant(QDate(2024, 3, 1)));
    }

    // Sheet names are found by another way when the table namespace has an unusual prefix.
    void odsSheetNamesAnyPrefix()
    {
        QTemporaryDir dir;
        for (const QByteArray prefix : {QByteArray("table"), QByteArray("tb")}) {
            const QString path = dir.filePath(QString::fromLatin1(prefix) + QStringLiteral(".ods"));
            // The text passed as rows closes the first table and opens another, which gives the
            // workbook a second sheet. Its name holds a reference that must be decoded to "B & C".
            writeOds(path, "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>a</text:p></table:table-cell></table:table-row>"
                           "</table:table><table:table table:name=\"B &amp; C\"><table:table-row><table:table-cell "
                           "office:value-type=\"float\" office:value=\"2\"><text:p>2</text:p></table:table-cell></table:table-row>",
                     prefix);
            auto s = SheetStream::open(path);
            QCOMPARE(s->sheetNames(), QStringList({QStringLiteral("Lap1"), QStringLiteral("B & C")}));
            const auto second = readSheet(*s, 1);
            QCOMPARE(second.value(1).value(0).value, QVariant(2.0));
        }
    }

    void badFilesRaiseInOutError_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QFile lo(fixture(QStringLiteral("reader-lo.xlsx")));
        lo.open(QIODevice::ReadOnly);
        const QByteArray good = lo.readAll();
        QFile xls(fixture(QStringLiteral("reader-lo.xls")));
        xls.open(QIODevice::ReadOnly);
        const QByteArray goodXls = xls.readAll();
        QTest::newRow("empty") << "e.xlsx" << QByteArray();
        QTest::newRow("text named xlsx") << "t.xlsx" << QByteArray("just some text\n");
        QTest::newRow("pdf named ods") << "p.ods" << QByteArray("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
        // The directory of a zip package stands at its end, so the first half alone has none.
        QTest::newRow("truncated xlsx") << "h.xlsx" << good.left(good.size() / 2);
        QTest::newRow("ole header only") << "o.xls" << goodXls.left(600);
        QByteArray flipped = good;
        // One byte in 97 is changed. The first and last 200 bytes stay as they are, so the file
        // still begins and ends like a zip package, and the damage has to be noticed further in.
        for (int i = 200; i < flipped.size() - 200; i += 97) flipped[i] = char(flipped[i] ^ 0x5A);
        QTest::newRow("bit-flipped xlsx") << "f.xlsx" << flipped;
        QTest::newRow("compound file named xlsx (as an encrypted one)") << "c.xlsx" << goodXls;
        QTest::newRow("truncated xls") << "s.xls" << goodXls.left(goodXls.size() * 3 / 5);
        // The length is given because the bytes contain zeros. Without it the array would end at
        // the first one and hold a single byte.
        QTest::newRow("binary csv") << "b.csv" << QByteArray("\x01\x00\xFF\xFE\x00\x80", 6);
    }

    // Every damaged file ends in InOutError (at opening or while reading), never in a crash or a
    // silent success.
    void badFilesRaiseInOutError()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        QString message;
        try {
            auto s = SheetStream::open(path);
            // All the sheets are read, as the damage may lie in a later one and come to light only
            // when its rows are unpacked.
            for (int i = 0; i < s->sheetNames().size(); ++i) readSheet(*s, i);
        } catch (const InOutError &e) {
            message = e.message();
        }
        // Bit flips may hit only parts the reader never looks at; the package must still fail
        // somewhere: the flipped bytes land in every deflated part.
        QVERIFY2(!message.isEmpty(), "no error");
        // The message must begin with the path, so that a user with several files can tell which
        // one is meant.
        QVERIFY2(message.startsWith(path), qPrintable(message));
    }

    void malformedXlsxParts_data()
    {
        QTest::addColumn<QByteArray>("sheetData");
        QTest::addColumn<QByteArray>("shared");
        QTest::addColumn<QString>("expect");
        QTest::newRow("shared index out of range") << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>5</v></c></row>") << QByteArray("<si><t>a</t></si>") << "shared text 5";
        // The cells carry no references here, so the row numbers are the one thing wrong with this
        // sheet.
        QTest::newRow("rows out of order") << QByteArray("<row r=\"3\"><c><v>1</v></c></row><row r=\"2\"><c><v>1</v></c></row>") << QByteArray() << "after row 3";
        QTest::newRow("cell of another row") << QByteArray("<row r=\"1\"><c r=\"A7\"><v>1</v></c></row>") << QByteArray() << "cell \"A7\" in row 1";
        // XFD is the last column of an .xlsx sheet and XFE the next. The row below does the same
        // with row 1048576.
        QTest::newRow("column beyond the sheet") << QByteArray("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>") << QByteArray() << "cell \"XFE1\"";
        QTest::newRow("row beyond the sheet") << QByteArray("<row r=\"1048577\"><c><v>1</v></c></row>") << QByteArray() << "row \"1048577\"";
        QTest::newRow("not a number") << QByteArray("<row r=\"1\"><c r=\"A1\"><v>12abc</v></c></row>") << QByteArray() << "not a number";
        QTest::newRow("broken xml") << QByteArray("<row r=\"1\"><c r=\"A1\"><v>1</v></row>") << QByteArray() << "damaged";
        QTest::newRow("unknown reference") << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&nbsp;</t></is></c></row>") << QByteArray() << "damaged";
        QTest::newRow("unclosed cell") << QByteArray("<row r=\"1\"><c r=\"A1\"><v>1</v>") << QByteArray() << "damaged";
        QTest::newRow("quote left open") << QByteArray("<row r=\"1\"><c r=\"A1><v>1</v></c></row>") << QByteArray() << "damaged";
    }

    void malformedXlsxParts()
    {
        QFETCH(QByteArray, sheetData);
        QFETCH(QByteArray, shared);
        QFETCH(QString, expect);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("m.xlsx"));
        writeXlsx(path, sheetData, {}, {}, shared);
        const QString message = firstSheetError(path);
        // Just a part of the message is compared, enough to show that the file was refused for the
        // intended reason.
        QVERIFY2(message.contains(expect), qPrintable(message));
    }

    // The worksheet's markup in the forms XML allows: references, CDATA, line ends, comments and
    // processing instructions inside a value, prefixed elements, quotes and blanks in attributes,
    // empty elements, phonetic hints in a shared text; each gives the text an XML parser gives.
    void worksheetMarkup_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QByteArray>("shared");
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("value");
        const QByteArray in = "<c r=\"A1\" t=\"inlineStr\"><is><t>";
        const QByteArray out = "</t></is></c>";
        // The last reference lies beyond 16 bits, so it must become two QChars and not be cut to
        // one.
        QTest::newRow("references") << in + "a &amp; b &lt;c&gt; &quot;&apos; &#233;&#x20AC;&#x1F600;" + out << QByteArray() << 0
                                    << QVariant(QStringLiteral("a & b <c> \"' é€😀"));
        // XML turns CRLF and a single CR into LF before a program sees the text.
        QTest::newRow("line ends") << in + "x\r\ny\rz\n" + out << QByteArray() << 0 << QVariant(QStringLiteral("x\ny\nz\n"));
        // Inside CDATA, tags and references are ordinary characters, so &amp; stays as written.
        // The "!" after the section is joined to it.
        QTest::newRow("CDATA") << in + "<![CDATA[<b>&amp;</b>]]>!" + out << QByteArray() << 0 << QVariant(QStringLiteral("<b>&amp;</b>!"));
        QTest::newRow("blanks kept") << QByteArray("<c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">  s p  </t></is></c>") << QByteArray() << 0
                                     << QVariant(QStringLiteral("  s p  "));
        // The pieces around the comment and the instruction join to 125. The comment holds a ">",
        // so a tag search that ends at the first one would go wrong.
        QTest::newRow("comment and instruction in a value") << QByteArray("<c r=\"B1\"><v>1<!-- a > b -->2<?x y?>5</v></c>") << QByteArray()
                                                            << 1 << QVariant(125.0);
        // The blanks around "=", the single quotes, the line break between attributes and the
        // blank before the end tag's ">" are allowed by XML. The value 0 is an index into the
        // shared texts, which gives "hi".
        QTest::newRow("prefixes, quotes, blanks") << QByteArray("<x:c xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                                                                "r = 'C1'\n t='s' ><x:v>0</x:v ></x:c>")
                                                  << QByteArray("<si><t>hi</t></si>") << 2 << QVariant(QStringLiteral("hi"));
        QTest::newRow("empty elements") << QByteArray("<c r=\"A1\"/><c r=\"B1\" s=\"0\"><f/><v>7</v></c>") << QByteArray() << 1 << QVariant(7.0);
        QTest::newRow("phonetic hints") << QByteArray("<c r=\"A1\" t=\"s\"><v>0</v></c>")
                                        << QByteArray("<si><r><t>ab</t></r><rPh sb=\"0\" eb=\"1\"><t>X</t></rPh><r><rPr><b/></rPr><t>c</t></r></si>") << 0
                                        << QVariant(QStringLiteral("abc"));
        QTest::newRow("escape in a shared text") << QByteArray("<c r=\"A1\" t=\"s\"><v>0</v></c>") << QByteArray("<si><t>a_x0009_b</t></si>") << 0
                                                 << QVariant(QStringLiteral("a\tb"));
    }
    void worksheetMarkup()
    {
        QFETCH(QByteArray, row);
        QFETCH(QByteArray, shared);
        QFETCH(int, column);
        QFETCH(QVariant, value);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("m.xlsx"));
        writeXlsx(path, "<row r=\"1\">" + row + "</row>", {}, {}, shared);
        auto s = SheetStream::open(path);
        const auto rows = readSheet(*s, 0);
        QCOMPARE(rows.keys(), QList<int>{1});
        QCOMPARE(rows.value(1).value(column).value, value);
        // The cells before the expected column must be null, so a value that lands in the wrong
        // column as well is noticed.
        for (int c = 0; c < column; ++c) QVERIFY(rows.value(1).value(c).value.isNull());
    }

    // Rows read ahead on their own thread are the rows read directly, in blocks or not; an error
    // comes after the rows before it; a reader given up half-way ends without waiting for the rest.
    void readAheadSameRows()
    {
        // Compares the row numbers first, so each lookup in the second map finds its row, and then
        // value, text and both flags of each cell.
        auto same = [](const QMap<int, QVector<StreamCell>> &a, const QMap<int, QVector<StreamCell>> &b) {
            if (a.keys() != b.keys()) return false;
            for (auto it = a.begin(); it != a.end(); ++it) {
                const QVector<StreamCell> &x = it.value(), &y = b.value(it.key());
                if (x.size() != y.size()) return false;
                for (int i = 0; i < x.size(); ++i)
                    if (x[i].value != y[i].value || x[i].text != y[i].text || x[i].tooLong != y[i].tooLong
                        || x[i].formulaWithoutValue != y[i].formulaWithoutValue)
                        return false;
            }
            return true;
        };
        for (const char *name : {"reader-lo.xlsx", "reader-lo.ods", "reader-lo.xls", "reader-source.xlsx"}) {
            auto direct = SheetStream::open(fixture(QString::fromLatin1(name)));
            // The same rows are expected from both settings. The direct reader goes through its
            // sheets again for the second one, so selectSheet must also bring it back to a sheet
            // it has finished.
            for (int blocks : {1, 8}) {
                auto ahead = readAhead(SheetStream::open(fixture(QString::fromLatin1(name))), blocks);
                QCOMPARE(ahead->sheetNames(), direct->sheetNames());
                for (int sheet = 0; sheet < direct->sheetNames().size(); ++sheet) {
                    const auto want = readSheet(*direct, sheet);
                    // Two empty results would be equal as well, so an empty one counts as a
                    // failure.
                    QVERIFY(!want.isEmpty());
                    QVERIFY2(same(readSheet(*ahead, sheet), want), name);
                    QCOMPARE(ahead->lastRow(), direct->lastRow());
                }
            }
        }

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("late.xlsx"));
        QByteArray rows;
        // Each row holds its own number as its value, so the counter below checks order and
        // completeness together. The bad value comes in row 1001, after a thousand good rows.
        for (int r = 1; r <= 1000; ++r) rows += "<row r=\"" + QByteArray::number(r) + "\"><c><v>" + QByteArray::number(r) + "</v></c></row>";
        writeXlsx(path, rows + "<row r=\"1001\"><c><v>x1</v></c></row>");
        auto ahead = readAhead(SheetStream::open(path), 2);
        ahead->selectSheet(0);
        StreamRow r;
        int got = 0;
        QString message;
        try {
            while (ahead->nextRow(r)) QCOMPARE(r.cells.at(0).value.toInt(), ++got);
        } catch (const InOutError &e) {
            message = e.message();
        }
        // The error is met by the reading thread but raised in nextRow. It must wait until the
        // rows already read have been handed over: had it come at once, this count would be lower.
        QCOMPARE(got, 1000);
        QVERIFY2(message.contains(QLatin1String("not a number")), qPrintable(message));

        auto early = readAhead(SheetStream::open(path), 1);
        early->selectSheet(0);
        QVERIFY(early->nextRow(r));
        QCOMPARE(r.number, 1);
        // The reader is destroyed after one row of 1001. If its thread could not be stopped, the
        // test would hang here.
        early.reset();
    }

    void sheetIndexOutside()
    {
        // The workbook has two sheets, so 2 is the first index past the end.
        auto s = SheetStream::open(fixture(QStringLiteral("reader-lo.ods")));
        QVERIFY_THROWS_EXCEPTION(InOutError, s->selectSheet(2));
        QVERIFY_THROWS_EXCEPTION(InOutError, s->selectSheet(-1));
        QVERIFY_THROWS_EXCEPTION(InOutError, SheetStream::open(QStringLiteral("/nonexistent/x.xlsx")));
    }

    // FreeXL runs in a reader program of its own: a reader that dies (as FreeXL does on some
    // damaged files), fails, stops in the middle of a record or cannot be started makes the file
    // unreadable, with an InOutError naming it, and never takes the caller along. The reader is
    // replaced (KVARTA_XLS_READER) by scripts that behave so, in front of the real one.
    void xlsReaderFailuresContained_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("expect");
        // XLS_READER is a string literal joined in at compile time. exec replaces the shell by the
        // real reader, so the caller sees that program's own exit status.
        const QByteArray real = "exec '" XLS_READER "' \"$@\"\n";
        QTest::newRow("dies at once") << QByteArray("kill -SEGV $$\n") << "not a readable .xls workbook";
        // The script dies when its first argument is "rows" and passes other calls to the real
        // reader, so the failure strikes after the workbook has been opened.
        QTest::newRow("dies reading rows") << "[ \"$1\" = rows ] && kill -SEGV $$\n" + real << "not a readable .xls workbook";
        // The rows arrive complete and the exit status alone shows the failure, so the caller must
        // look at the status before it takes the end of the output as the end of the sheet.
        QTest::newRow("fails after its rows") << "[ \"$1\" = rows ] && { '" XLS_READER "' \"$@\"; exit 1; }\n" + real
                                              << "not a readable .xls workbook";
        // The script ends normally but its output breaks off inside a record, so here the data
        // must give the failure away and not the exit status.
        QTest::newRow("half a record") << QByteArray("printf '\\100\\000\\000\\000abc'\n") << "not a readable .xls workbook";
        // An empty script leaves the path pointing to a file that is never created.
        QTest::newRow("cannot be started") << QByteArray() << "cannot be started";
    }

    void xlsReaderFailuresContained()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, expect);
        QTemporaryDir dir;
        QString reader = dir.filePath(QStringLiteral("missing-reader"));
        if (!script.isEmpty()) {
            reader = dir.filePath(QStringLiteral("reader.sh"));
            QFile f(reader);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\n" + script);
            // The script is closed before use so that it is written out in full when it is
            // started.
            f.close();
            // Without the right to execute, each script would end as "cannot be started" and the
            // other cases would not be reached.
            QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        qputenv("KVARTA_XLS_READER", QFile::encodeName(reader));
        // A failed check returns from the function at once. The guard removes the variable then
        // too, or the tests that follow would read .xls files through the broken script.
        const auto restore = qScopeGuard([] { qunsetenv("KVARTA_XLS_READER"); });
        const QString path = fixture(QStringLiteral("reader-lo.xls"));
        const QString message = firstSheetError(path);
        QVERIFY2(message.startsWith(path) && message.contains(expect), qPrintable(message));
        // The real reader reads the same file afterwards.
        qunsetenv("KVARTA_XLS_READER");
        auto s = SheetStream::open(path);
        QVERIFY(!readSheet(*s, 0).isEmpty());
    }

    // Cases of the formats beyond the LibreOffice workbook: rounding half away from zero on the
    // decimal digits, conditions, engineering notation, a 1904 date.
    void numberFormats_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // The double nearest to 2.675 is slightly smaller, so rounding the binary value would give
        // 2.67. Rounding its decimal digits gives 2.68, and the same holds for 1.005 in the next
        // row.
        QTest::newRow("half up on decimals") << "0.00" << 2.675 << "2.68";
        QTest::newRow("half up 1.005") << "0.00" << 1.005 << "1.01";
        QTest::newRow("grouping big") << "#,##0" << 1234567890.0 << "1,234,567,890";
        // A question mark holds its place with a blank when there is no digit, which leaves two
        // blanks after 1.5.
        QTest::newRow("question marks") << "0.0??" << 1.5 << "1.5  ";
        QTest::newRow("condition") << "[<100]\"small\";\"big\"" << 5.0 << "small";
        QTest::newRow("condition else") << "[<100]\"small\";\"big\"" << 500.0 << "big";
        // Three places before the point make the exponent a multiple of 3: 12345 is 12.345E+3,
        // shown with one decimal.
        QTest::newRow("engineering") << "##0.0E+0" << 12345.0 << "12.3E+3";
        // The currency sign is taken from the brackets, but the locale number behind it does not
        // change the separators.
        QTest::newRow("currency locale") << "[$€-407]#,##0.00" << 1234.5 << "€1,234.50";
        QTest::newRow("general small") << "General" << 0.00012 << "0.00012";
        QTest::newRow("general large") << "General" << 1e16 << "1E+016";
        // The sixteenth digit is a 5, so the fifteenth goes up from 8 to 9.
        QTest::newRow("general 15 digits half up") << "General" << 3 / 7.0 << "0.428571428571429";
        QTest::newRow("general 15 digits scientific") << "General" << 1 / 7.0 * 1e20 << "1.42857142857143E+019";
        QTest::newRow("month name short") << "mmm d" << 45352.0 << "Mar 1";
        QTest::newRow("12 hour") << "h:mm:ss AM/PM" << 0.0 << "12:00:00 AM";
        // The sign stands once in front of the whole part, and the rest of 0.25 becomes 1/4.
        QTest::newRow("fraction") << "# ?/?" << -1.25 << "-1 1/4";
    }

    // Workbooks made to hurt: a cell beyond a cell's limit comes cut to it and marked too long
    // (the rows around it read as usual); a shared-texts table too big for memory is read back
    // from its temporary file; endless empty cells are no rows; nesting, a tag or a comment
    // without end make the part damaged. (Their memory is measured in bench/import_hostile_rss.sh.)
    void hostileWorkbooks_data()
    {
        QTest::addColumn<QString>("kind");
        // The size handed to the generator; n << 20 is n mebibytes, so 3 << 20 is 3145728.
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("row2");     // B2's text; "*" for one cut to the cell limit
        QTest::addColumn<QString>("error");    // or the message
        QTest::newRow("inline cell") << "inline-cell" << qint64(3 << 20) << "*" << "";
        QTest::newRow("shared cell") << "shared-cell" << qint64(3 << 20) << "*" << "";
        QTest::newRow("shared texts beyond memory") << "shared-many" << qint64(16 << 20) << "x" << "";
        QTest::newRow("long shared texts beyond memory") << "shared-long" << qint64(10 << 20) << "*" << "";
        QTest::newRow("empty cells") << "empty-cells" << qint64(4 << 20) << "Második" << "";
        QTest::newRow("ods cell") << "ods-cell" << qint64(3 << 20) << "*" << "";
        QTest::newRow("ods spaces") << "ods-spaces" << qint64(1 << 20) << "*" << "";
        QTest::newRow("ods repeats") << "ods-repeats" << qint64(4 << 20) << "Második" << "";
        QTest::newRow("csv cell") << "csv-cell" << qint64(3 << 20) << "*" << "";
        QTest::newRow("deep nesting") << "deep-nesting" << qint64(1 << 20) << "" << "nested deeper than 1000";
        QTest::newRow("endless tag") << "endless-tag" << qint64(3 << 20) << "" << "a tag longer than";
        QTest::newRow("endless comment") << "endless-comment" << qint64(3 << 20) << "" << "a comment longer than";
    }

    void hostileWorkbooks()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, bytes);
        QFETCH(QString, row2);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = hostile::make(kind, dir.path(), bytes);
        QMap<int, QVector<StreamCell>> rows;
        QString message;
        try {
            auto s = SheetStream::open(path);
            rows = readSheet(*s, 0);
        } catch (const InOutError &e) {
            message = e.message();
        }
        // A case with an expected message ends here. The exception left readSheet before it
        // returned, so there are no rows to look at.
        if (!error.isEmpty()) {
            QVERIFY2(message.contains(error), qPrintable(message));
            return;
        }
        QVERIFY2(message.isEmpty(), qPrintable(message));
        // The workbooks share the same three rows, and the special content concerns B2 or the
        // space around it. Checking the rows before and after shows that the reader found its way
        // past it.
        QCOMPARE(rows.keys(), (QList<int>{1, 2, 3}));
        QCOMPARE(rows[1].value(1).text, QStringLiteral("Név"));
        const StreamCell b2 = rows[2].value(1);
        if (row2 == QLatin1String("*")) {
            QVERIFY(b2.tooLong);
            // The text is cut to exactly the limit, and the value must be cut the same way, or the
            // two would tell different stories.
            QCOMPARE(b2.text.size(), qsizetype(MaxCellChars));
            QCOMPARE(b2.value.toString(), b2.text);
        } else {
            QVERIFY(!b2.tooLong);
            QCOMPARE(b2.text, row2);
        }
        QCOMPARE(rows[3].value(0).value, QVariant(3.0));
        QCOMPARE(rows[3].value(1).text, QStringLiteral("Harmadik"));
        QVERIFY(!rows[3].value(1).tooLong);
    }

    void numberFormats()
    {
        QFETCH(QString, code);
        QFETCH(double, value);
        QFETCH(QString, text);
        // The format code is applied directly, so a failure here lies in NumberFormat and not in
        // the reading of a file.
        QCOMPARE(NumberFormat(code).format(value), text);
    }
};

QTEST_GUILESS_MAIN(TestSheetStream)
#include "tst_sheetstream.moc"
