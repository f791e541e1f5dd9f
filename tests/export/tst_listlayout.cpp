// The list report: column placement onto three lines, band heights, page orientation and font
// size by the header's first line, rows that outgrow their slots; the PDF of a real Firebird
// result (pages, page header, every row's text).
#include <QDate>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>
#include <memory>

#include "db/dataaccess.h"
#include "db/query.h"
#include "export/listlayout.h"
#include "export/listreport.h"
#include "testsupport.h"

using namespace kvarta;

// Tests how list report columns and rows are placed, first on made-up columns, then in PDFs
// written from a query on a Firebird file. QtTest calls initTestCase first, which fills PARTNER
// with 120 rows and opens the connection that the PDF tests share. The layout tests call
// layoutListReport and hand its result to layoutListRow, because a row is placed by its header.
// The PDF tests build a ListReport from an opened Query, write it and read the text or page data
// back with outside tools. The metatype declared here lets a column list pass through QFETCH.
Q_DECLARE_METATYPE(QVector<kvarta::ListColumn>)

namespace {

// Columns named C1, C2, ... whose slots are the given widths (names shorter than the widths).
QVector<ListColumn> columnsWithSlots(const QVector<int> &widths)
{
    QVector<ListColumn> cols;
    // A slot is two characters wider than its column, so 2 is taken off the wanted width. The name
    // must not be longer than what remains, or the name would set the slot instead: C1 needs a
    // slot of at least 4.
    for (int i = 0; i < widths.size(); ++i) cols.append({QStringLiteral("C%1").arg(i + 1), widths[i] - 2});
    return cols;
}

// The line index of each placement in column order, counted from 0, so that a whole band can be
// compared at once.
QVector<int> linesOf(const ListBandLayout &band)
{
    QVector<int> r;
    for (const ListPlacement &p : band.placements) r.append(p.line);
    return r;
}

// The page count as pdfinfo prints it, or -1 when the tool is not found, does not finish within 30
// seconds or prints no such line. The caller takes a negative count as a reason to skip.
int pdfPages(const QString &pdf)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (tool.isEmpty()) return -1;
    QProcess p;
    p.start(tool, {pdf});
    if (!p.waitForFinished(30000)) return -1;
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

class TestListLayout : public QObject {
    Q_OBJECT
private:
    // Members are destroyed in reverse order, so the directory outlives the connection declared
    // below it.
    QTemporaryDir m_dir;
    QString m_db;
    std::unique_ptr<Connection> m_conn;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_db = testsupport::newFirebirdFile(m_dir, QStringLiteral("list.fdb"));
        // The IDs run from 1 to 120. MEGJ is null in every tenth row and otherwise holds "m" and
        // the ID; the row patterns in pdfOfFirebirdResult depend on both.
        testsupport::runFirebird(m_db, {
            "CREATE TABLE PARTNER (ID INTEGER, NEV VARCHAR(40), MEGJ VARCHAR(10))",
            "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 120) DO BEGIN "
            "INSERT INTO PARTNER VALUES (:I, 'Árvíztűrő ' || :I, IIF(MOD(:I, 10) = 0, NULL, 'm' || :I)); "
            "I = I + 1; END END"});
        m_conn = std::make_unique<Connection>();
        QVERIFY(FDKonnekt(*m_conn, m_db, "IB"));
    }
    void cleanupTestCase() { m_conn.reset(); }

    void header_data()
    {
        QTest::addColumn<QVector<ListColumn>>("columns");
        QTest::addColumn<QVector<int>>("widths");
        QTest::addColumn<QVector<int>>("lines");
        QTest::addColumn<int>("line1Length");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<int>("fontSize");

        QTest::newRow("ID 10, NEV 40: one line, portrait")
            << QVector<ListColumn>{{"ID", 10}, {"NEV", 40}} << QVector<int>{12, 42} << QVector<int>{0, 0}
            << 54 << 20 << false << 10;
        // The name has 16 characters and the display width is 5. The larger one counts, and 2 more
        // make the slot 18.
        QTest::newRow("name longer than the display width")
            << QVector<ListColumn>{{"HOSSZU_OSZLOPNEV", 5}} << QVector<int>{18} << QVector<int>{0} << 18 << 20
            << false << 10;
        QTest::newRow("60 60 60 30: the narrow one back to line 1")
            << columnsWithSlots({60, 60, 60, 30}) << QVector<int>{60, 60, 60, 30} << QVector<int>{0, 0, 1, 0}
            << 150 << 40 << true << 8;
        QTest::newRow("exactly 160 is not below the limit")
            << columnsWithSlots({80, 80}) << QVector<int>{80, 80} << QVector<int>{0, 1} << 80 << 40 << false << 10;
        QTest::newRow("159 still fits line 1")
            << columnsWithSlots({159}) << QVector<int>{159} << QVector<int>{0} << 159 << 20 << true << 8;
        QTest::newRow("a slot of 160 goes to line 3")
            << columnsWithSlots({160}) << QVector<int>{160} << QVector<int>{2} << 0 << 60 << false << 10;
        QTest::newRow("wide slot to line 3, narrow ones stay on 1")
            << columnsWithSlots({20, 200, 30}) << QVector<int>{20, 200, 30} << QVector<int>{0, 2, 0} << 50 << 60
            << false << 10;
        QTest::newRow("three lines filled in turn")
            << columnsWithSlots({100, 100, 100, 100}) << QVector<int>{100, 100, 100, 100}
            << QVector<int>{0, 1, 2, 3} << 100 << 80 << true << 10;
        // Below line 2 a line is closed at the limit too: what would run off the page goes onto
        // lines 4, 5... (DOLGOZO's last columns were lost to the right of line 3).
        QTest::newRow("lines below 2 closed at the limit")
            << columnsWithSlots({100, 100, 70, 80, 120, 20}) << QVector<int>{100, 100, 70, 80, 120, 20}
            << QVector<int>{0, 1, 2, 2, 3, 0} << 120 << 80 << true << 10;
        QTest::newRow("line 1 of 99: portrait")
            << columnsWithSlots({99}) << QVector<int>{99} << QVector<int>{0} << 99 << 20 << false << 10;
        QTest::newRow("line 1 of 139: landscape 10")
            << columnsWithSlots({139}) << QVector<int>{139} << QVector<int>{0} << 139 << 20 << true << 10;
        QTest::newRow("line 1 of 140: landscape 8")
            << columnsWithSlots({140}) << QVector<int>{140} << QVector<int>{0} << 140 << 20 << true << 8;
        QTest::newRow("no columns")
            << QVector<ListColumn>{} << QVector<int>{} << QVector<int>{} << 0 << 20 << false << 10;
    }
    void header()
    {
        QFETCH(QVector<ListColumn>, columns);
        QFETCH(QVector<int>, widths);
        QFETCH(QVector<int>, lines);
        QFETCH(int, line1Length);
        QFETCH(int, height);
        QFETCH(bool, landscape);
        QFETCH(int, fontSize);

        const ListReportLayout r = layoutListReport(columns);
        QCOMPARE(r.slotWidths, widths);
        QCOMPARE(linesOf(r.header), lines);
        // The last slot on the line is padded too, so the length is the sum of the slots placed
        // there: 12 + 42 = 54.
        QCOMPARE(int(r.header.lines[0].size()), line1Length);
        QCOMPARE(r.header.height, height);
        QCOMPARE(r.orientation == ListOrientation::Landscape, landscape);
        QCOMPARE(r.fontSize, fontSize);
        // Line heights follow the band: a used line is 16, an unused lower line 0.
        QCOMPARE(r.header.lineHeights[1], height >= 40 ? 16 : 0);
        QCOMPARE(r.header.lineHeights[2], height >= 60 ? 16 : 0);
        // A header has at least three lines even when the lower ones are unused. A height of 80
        // means four.
        QCOMPARE(r.header.lineHeights.size(), qMax(3, height / 20));
        // Every name stands at its placement, padded to its slot.
        for (int i = 0; i < columns.size(); ++i) {
            const ListPlacement &p = r.header.placements[i];
            // slotWidths keeps the full width, but a placement is cut to one below the limit, so a
            // slot of 200 still fits on a line of its own.
            QCOMPARE(p.width, qMin(widths[i], kListLineLimit - 1));
            QCOMPARE(r.header.lines[p.line].mid(p.start, p.width), columns[i].name.leftJustified(p.width));
        }
    }

    void headerText()
    {
        const ListReportLayout r = layoutListReport({{"ID", 10}, {"NEV", 40}});
        // ID is padded to its slot of 12 and NEV to 42, which leaves 10 and 39 blanks behind the
        // names.
        QCOMPARE(r.header.lines[0], QStringLiteral("ID") + QString(10, u' ') + QStringLiteral("NEV") + QString(39, u' '));
        QVERIFY(r.header.lines[1].isEmpty());
        QVERIFY(r.header.lines[2].isEmpty());
    }

    void rows_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QVector<int>>("lines");
        QTest::addColumn<QVector<int>>("starts");
        QTest::addColumn<int>("height");

        // Header: three slots of 50 on line 1 (150).
        QTest::newRow("short values keep the header's places")
            << QStringList{"a", "b", "c"} << QVector<int>{0, 0, 0} << QVector<int>{0, 50, 100} << 20;
        QTest::newRow("null (empty) values are padded too")
            << QStringList{"", "", "c"} << QVector<int>{0, 0, 0} << QVector<int>{0, 50, 100} << 20;
        // Every value stays under its heading: a longer one is cut inside its slot ("~" marks the
        // cut), leaving a blank before the next column.
        QTest::newRow("a long value is cut in its slot; the rest keep their places")
            << QStringList{QString(70, u'x'), "b", "c"} << QVector<int>{0, 0, 0} << QVector<int>{0, 50, 100} << 20;
        QTest::newRow("a value of exactly the slot is cut too (no blank would be left)")
            << QStringList{QString(50, u'x'), QString(49, u'y'), "c"} << QVector<int>{0, 0, 0}
            << QVector<int>{0, 50, 100} << 20;
    }
    void rows()
    {
        QFETCH(QStringList, values);
        QFETCH(QVector<int>, lines);
        QFETCH(QVector<int>, starts);
        QFETCH(int, height);

        const ListReportLayout r = layoutListReport(columnsWithSlots({50, 50, 50}));
        QCOMPARE(linesOf(r.header), (QVector<int>{0, 0, 0}));
        const ListBandLayout row = layoutListRow(r, values);
        QCOMPARE(linesOf(row), lines);
        QVector<int> s;
        for (const ListPlacement &p : row.placements) s.append(p.start);
        QCOMPARE(s, starts);
        QCOMPARE(row.height, height);
        for (int i = 0; i < values.size(); ++i) {
            const ListPlacement &p = row.placements[i];
            QCOMPARE(p.width, 50);
            // One blank must remain before the next column, so at most 49 characters fit a slot of
            // 50. From 50 on, the first 48 are kept and "~" with a blank fills the slot up again.
            const QString expected = values[i].size() < 50 ? values[i].leftJustified(50)
                                                           : values[i].left(48) + QStringLiteral("~ ");
            QCOMPARE(row.lines[p.line].mid(p.start, p.width), expected);
        }
    }

    // A real result: columns and values read from the query, pages broken, every page headed.
    void pdfOfFirebirdResult()
    {
        Query q(nullptr, QStringLiteral("q_sql1"));
        q.setConnection(m_conn.get());
        q.setSqlText(QStringLiteral("SELECT ID, NEV, MEGJ FROM PARTNER ORDER BY ID"));
        q.open();
        const QVector<ListColumn> cols = listColumns(q);
        QCOMPARE(cols.size(), 3);
        QCOMPARE(cols[1].name, QStringLiteral("NEV"));
        // The width comes from the declared VARCHAR(40), not from the values, of which the longest
        // has 13 characters.
        QCOMPARE(cols[1].displayWidth, 40);

        ListReport report(q, QStringLiteral("PARTNEREK"));
        report.setDate(QDate(2024, 3, 5));
        QCOMPARE(report.layout().orientation, ListOrientation::Portrait);
        const QString pdf = m_dir.filePath(QStringLiteral("partner.pdf"));
        const int pages = report.writePdf(pdf);
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));   // 120 rows of 20 units on A4
        QVERIFY(QFileInfo(pdf).size() > 1000);

        const int counted = pdfPages(pdf);
        const QString text = testsupport::pdfText(pdf);
        // The checks above need no outside tool. From here on the written file is read back, so
        // without the tools the test ends as skipped, not as failed.
        if (counted < 0 || text.isEmpty()) QSKIP("poppler-utils (pdfinfo, pdftotext) not installed");
        QCOMPARE(counted, pages);
        QCOMPARE(text.count(QStringLiteral("PARTNEREK")), pages);
        QCOMPARE(text.count(QStringLiteral("Készült: 2024.03.05")), pages);
        for (int p = 1; p <= pages; ++p) QVERIFY(text.contains(QStringLiteral("Lapszám: %1").arg(p)));
        QVERIFY(!text.contains(QStringLiteral("Lapszám: %1").arg(pages + 1)));
        // The header on every page; the rows in order, each once, nulls empty.
        QCOMPARE(text.count(QRegularExpression(QStringLiteral("ID\\s+NEV\\s+MEGJ"))), pages);
        int from = 0;
        // Each search starts next to the end of the match before it, so the rows must come in ID
        // order. Row 9 must be followed by m9, while row 10 has a null MEGJ and its pattern wants
        // nothing but blanks up to the line end.
        for (int i = 1; i <= 120; ++i) {
            // Trailing blanks of a line are not kept by pdftotext.
            const QRegularExpression row(QStringLiteral("\\b%1\\s+Árvíztűrő %1%2").arg(i).arg(
                i % 10 == 0 ? QStringLiteral("\\s*\n") : QStringLiteral("\\s+m%1\\b").arg(i)));
            const QRegularExpressionMatch m = row.match(text, from);
            QVERIFY2(m.hasMatch(), qPrintable(QStringLiteral("row %1").arg(i)));
            from = int(m.capturedEnd()) - 1;
        }
    }

    // Many wide columns: every one of them is on the page with its values (none runs off to the
    // right of line 3), each value under its own heading.
    void everyColumnOnThePage()
    {
        QStringList names, select;
        for (int i = 1; i <= 13; ++i) {
            // Two digits give OSZLOP01 to OSZLOP13, so no name is part of another. Without the
            // leading zero, OSZLOP1 would also be found inside OSZLOP10 and its loss would go
            // unseen.
            names << QStringLiteral("OSZLOP%1").arg(i, 2, 10, QLatin1Char('0'));
            // The "v" and the dash enclose the column number, so the value of column 1 cannot be
            // found in that of column 11.
            select << QStringLiteral("'v%1-' || NEV AS %2").arg(i).arg(names.last());
        }
        Query q(nullptr, QStringLiteral("q_sql1"));
        q.setConnection(m_conn.get());
        q.setSqlText(QStringLiteral("SELECT %1 FROM PARTNER WHERE ID = 7").arg(select.join(QStringLiteral(", "))));
        q.open();
        ListReport report(q, QStringLiteral("SZELES"));
        // The case must spill over the first three lines, or it would say nothing about the lines
        // added below them.
        QVERIFY(report.layout().header.lines.size() > 3);
        const QString pdf = m_dir.filePath(QStringLiteral("every.pdf"));
        QCOMPARE(report.writePdf(pdf), 1);
        const QString text = testsupport::pdfText(pdf);
        if (text.isEmpty()) QSKIP("pdftotext not installed");
        for (int i = 0; i < names.size(); ++i) {
            QVERIFY2(text.contains(names[i]), qPrintable(names[i]));
            QVERIFY2(text.contains(QStringLiteral("v%1-Árvíztűrő 7").arg(i + 1)), qPrintable(names[i]));
        }
    }

    void wideResultIsLandscape()
    {
        Query q(nullptr, QStringLiteral("q_sql1"));
        q.setConnection(m_conn.get());
        q.setSqlText(QStringLiteral("SELECT ID, NEV, NEV AS NEV2, NEV AS NEV3 FROM PARTNER WHERE ID <= 2"));
        q.open();
        ListReport report(q, QStringLiteral("SZELES"));
        // ID takes 11 + 2 characters and each copy of NEV 40 + 2. One character more would bring
        // the font down to 8.
        QCOMPARE(report.layout().header.lines[0].size(), 13 + 42 * 3);   // 139: landscape, 10 pt
        QCOMPARE(report.layout().orientation, ListOrientation::Landscape);
        QCOMPARE(report.layout().fontSize, 10);
        const QString pdf = m_dir.filePath(QStringLiteral("wide.pdf"));
        QCOMPARE(report.writePdf(pdf), 1);
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
        if (tool.isEmpty()) QSKIP("pdfinfo not installed");
        QProcess p;
        p.start(tool, {pdf});
        QVERIFY(p.waitForFinished(30000));
        // A4 landscape: 842 x 595 points.
        const QString info = QString::fromUtf8(p.readAllStandardOutput());
        // The width may be printed as 841 or 842, with or without decimals.
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+84[12](\\.\\d+)? x 595"))), qPrintable(info));
    }
};

// This main creates a GUI application when Qt Gui is linked in, which Qt needs for work with
// fonts.
QTEST_MAIN(TestListLayout)
#include "tst_listlayout.moc"
