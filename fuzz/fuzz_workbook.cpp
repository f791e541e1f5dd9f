// The workbook reader on arbitrary files: the first byte chooses the kind (.xlsx or .xls), the
// rest is the file. Unreadable files are expected to raise InOutError, nothing else.
#include "export/spreadsheet.h"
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
    const QString file = dir.filePath((data[0] & 1) ? QStringLiteral("in.xls") : QStringLiteral("in.xlsx"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) __builtin_trap();
    f.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
    f.close();
    try {
        const sheet::WorkbookReader reader(file);
        for (int i = 0; i < reader.sheetNames().size(); ++i) {
            reader.rows(i);
            reader.columnWidths(i);
        }
    } catch (const InOutError &) {
    }
    return 0;
}
