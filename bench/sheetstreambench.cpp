// Helper of bench/sheetstream_rss.sh: writes a large workbook with our own writer, and streams a
// workbook through the reader, printing what it read (so that a reader that skips work shows).
//   kvarta_sheetstreambench write ROWS FILE.xlsx
//   kvarta_sheetstreambench read FILE
//   kvarta_sheetstreambench hostile KIND DIR BYTES   (a workbook of tests/fixtures/hostilebooks.h
//                                                      unpacking to about BYTES; prints its path)
//   kvarta_sheetstreambench csv FILE     (the displayed texts of the first sheet as CSV, to compare
//                                         with LibreOffice's own CSV of the same file)
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTextStream>
#include <cstdio>

#include "export/sheetstream.h"
#include "export/spreadsheet.h"
#include "fixtures/hostilebooks.h"
#include "util/errors.h"

using namespace kvarta::sheet;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.size() == 4 && args[1] == QLatin1String("write")) {
            const int rows = args[2].toInt();
            Workbook wb(args[3]);
            Worksheet &ws = wb.sheet(1);
            const QDate base(2000, 1, 1);
            for (int r = 1; r <= rows; ++r) {
                ws.setCell(r, 1, qint64(r));
                ws.setCell(r, 2, QStringLiteral("text %1").arg(r));
                ws.setCell(r, 3, r / 7.0);
                ws.setCell(r, 4, QVariant(base.addDays(r % 10000)));
                ws.setCell(r, 5, QStringLiteral("row %1").arg(r % 1000));
                ws.setCell(r, 6, qint64(-r));
                ws.setCell(r, 7, r * 1.5);
                ws.setCell(r, 8, QVariant(QDateTime(base.addDays(r % 365), QTime(r % 24, r % 60))));
                ws.setCell(r, 9, QStringLiteral("x%1").arg(r));
                ws.setCell(r, 10, qint64(r % 1000));
            }
            wb.saveAs(args[3]);
            return 0;
        }
        if (args.size() == 5 && args[1] == QLatin1String("hostile")) {
            std::printf("%s\n", qPrintable(kvarta::hostile::make(args[2], args[3], args[4].toLongLong())));
            return 0;
        }
        if (args.size() == 3 && args[1] == QLatin1String("csv")) {
            auto s = SheetStream::open(args[2]);
            s->selectSheet(0);
            StreamRow row;
            int next = 1;
            QTextStream out(stdout);
            out.setEncoding(QStringConverter::Utf8);
            while (s->nextRow(row)) {
                for (; next < row.number; ++next) out << "\n";
                for (int c = 0; c < row.cells.size(); ++c) {
                    QString t = row.cells[c].text;
                    if (t.contains(u',') || t.contains(u'"') || t.contains(u'\n')) t = u'"' + t.replace(u'"', QStringLiteral("\"\"")) + u'"';
                    out << (c ? "," : "") << t;
                }
                out << "\n";
                ++next;
            }
            return 0;
        }
        if (args.size() == 3 && args[1] == QLatin1String("read")) {
            QElapsedTimer t;
            t.start();
            auto s = SheetStream::open(args[2]);
            s->selectSheet(0);
            StreamRow row;
            qint64 rows = 0, cells = 0, chars = 0;
            while (s->nextRow(row)) {
                ++rows;
                for (const StreamCell &c : row.cells) {
                    if (!c.value.isNull()) ++cells;
                    chars += c.text.size();
                }
            }
            std::printf("rows %lld cells %lld text characters %lld last row %d seconds %.2f\n", (long long)rows,
                        (long long)cells, (long long)chars, s->lastRow(), t.elapsed() / 1000.0);
            return 0;
        }
    } catch (const kvarta::Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: %s write ROWS FILE.xlsx | read FILE | csv FILE | hostile KIND DIR BYTES\n", argv[0]);
    return 2;
}
