// The streaming sheet reader on arbitrary files: the first byte chooses the kind (.xlsx, .ods,
// .csv, .xls), the rest is the file; every sheet is read to its end. Unreadable files are expected
// to raise InOutError, nothing else.
#include "export/sheetstream.h"
#include "util/errors.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

using namespace kvarta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    if (size < 1) return 0;
    static const char *const names[] = {"in.xlsx", "in.ods", "in.csv", "in.xls"};
    const QString file = dir.filePath(QString::fromLatin1(names[data[0] & 3]));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) __builtin_trap();
    f.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
    f.close();
    try {
        auto s = sheet::SheetStream::open(file);
        for (int i = 0; i < s->sheetNames().size() && i < 8; ++i) {
            s->selectSheet(i);
            sheet::StreamRow row;
            int previous = 0;
            for (int n = 0; s->nextRow(row) && n < 200000; ++n) {
                // Rows come in ascending order, each with at least one cell.
                if (row.number <= previous || row.cells.isEmpty()) __builtin_trap();
                previous = row.number;
            }
        }
    } catch (const InOutError &) {
    }
    return 0;
}
