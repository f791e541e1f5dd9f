// kvarta-xlsreader: reads a legacy .xls workbook with FreeXL for SheetStream (sheetstream.cpp),
// which starts it as a process of its own: FreeXL reads outside its buffers on some damaged files,
// and a reader that dies only makes that file unreadable.
//
//   kvarta-xlsreader sheets FILE     the sheets' names and row counts
//   kvarta-xlsreader rows N FILE     the rows of sheet N (from 0)
//
// Records (export/xlsrecords.h) go to standard output. Exit status 0 when the file was read to its
// end.
#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QIODevice>
#include <QStringList>
#include <QVector>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include <freexl.h>

#include "export/spreadsheet.h"
#include "export/xlsrecords.h"

using namespace kvarta::sheet;

namespace {

bool send(const QByteArray &payload)
{
    const quint32 n = quint32(payload.size());
    QByteArray rec(reinterpret_cast<const char *>(&n), sizeof n);
    rec += payload;
    qsizetype done = 0;
    while (done < rec.size()) {
        const ssize_t w = ::write(STDOUT_FILENO, rec.constData() + done, size_t(rec.size() - done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += w;
    }
    return true;
}

// A cell's UTF-8 text cut after MaxCellChars + 1 characters: enough to tell a text too long.
QByteArray cappedUtf8(const char *text)
{
    if (!text) return {};
    qsizetype chars = 0, i = 0;
    for (; text[i]; ++i)
        if ((uchar(text[i]) & 0xC0) != 0x80 && ++chars > MaxCellChars + 1) break;
    return QByteArray(text, i);
}

bool sendSheets(const QByteArray &path)
{
    const void *h = nullptr;
    if (freexl_open(path.constData(), &h) != FREEXL_OK) return false;
    unsigned int count = 0;
    bool ok = freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &count) == FREEXL_OK && count <= 65535;
    QStringList names;
    QVector<int> rows;
    for (unsigned short s = 0; ok && s < count; ++s) {
        const char *name = nullptr;
        freexl_get_worksheet_name(h, s, &name);
        names << QString::fromUtf8(name ? name : "");
        unsigned int nrows = 0;
        unsigned short ncols = 0;
        ok = freexl_select_active_worksheet(h, s) == FREEXL_OK && freexl_worksheet_dimensions(h, &nrows, &ncols) == FREEXL_OK;
        rows << int(qMin<unsigned>(nrows, unsigned(MaxRows)));
    }
    freexl_close(h);
    if (!ok) return false;
    QByteArray out;
    QDataStream st(&out, QIODevice::WriteOnly);
    st << names << rows;
    return send(out);
}

// The kind of a FreeXL cell that holds something.
bool cellKind(const FreeXL_CellValue &cell, XlsCellKind &kind)
{
    switch (cell.type) {
    case FREEXL_CELL_INT: case FREEXL_CELL_DOUBLE: kind = XlsNumber; return true;
    case FREEXL_CELL_TEXT: case FREEXL_CELL_SST_TEXT: kind = XlsText; return true;
    case FREEXL_CELL_DATE: kind = XlsDate; return true;
    case FREEXL_CELL_DATETIME: kind = XlsDateTime; return true;
    case FREEXL_CELL_TIME: kind = XlsTime; return true;
    default: return false;
    }
}

bool sendRows(const QByteArray &path, unsigned short sheet)
{
    const void *h = nullptr;
    if (freexl_open(path.constData(), &h) != FREEXL_OK) return false;
    unsigned int nrows = 0;
    unsigned short ncols = 0;
    if (freexl_select_active_worksheet(h, sheet) != FREEXL_OK || freexl_worksheet_dimensions(h, &nrows, &ncols) != FREEXL_OK
        || nrows > unsigned(MaxRows) || ncols > 256) {
        freexl_close(h);
        return false;
    }
    bool ok = true;
    for (unsigned int r = 0; ok && r < nrows; ++r) {
        QByteArray out;
        QDataStream st(&out, QIODevice::WriteOnly);
        st << qint32(r + 1);
        int cells = 0;
        for (unsigned short c = 0; c < ncols; ++c) {
            FreeXL_CellValue cell;
            XlsCellKind kind = XlsText;
            if (freexl_get_cell_value(h, r, c, &cell) != FREEXL_OK || !cellKind(cell, kind)) continue;
            if (kind == XlsNumber) {
                const double n = cell.type == FREEXL_CELL_INT ? double(cell.value.int_value) : cell.value.double_value;
                st << qint32(c) << qint32(kind) << n << QByteArray();
            } else {
                st << qint32(c) << qint32(kind) << 0.0 << cappedUtf8(cell.value.text_value);
            }
            ++cells;
        }
        if (cells > 0) ok = send(out);
    }
    freexl_close(h);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "sheets") == 0) return sendSheets(QByteArray(argv[2])) ? 0 : 1;
    if (argc == 4 && std::strcmp(argv[1], "rows") == 0) {
        bool ok = false;
        const uint sheet = QByteArray(argv[2]).toUInt(&ok);
        if (!ok || sheet > 65535) return 2;
        return sendRows(QByteArray(argv[3]), static_cast<unsigned short>(sheet)) ? 0 : 1;
    }
    static const char usage[] = "usage: kvarta-xlsreader sheets FILE | rows SHEET FILE\n";
    [[maybe_unused]] const ssize_t w = ::write(STDERR_FILENO, usage, sizeof usage - 1);
    return 2;
}
