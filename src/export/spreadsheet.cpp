/*
 * Builds an .xlsx or .xlsm workbook cell by cell through libxlsxwriter and puts it in place of the
 * target file once it is complete. A Workbook owns its sheets and a temporary file; the first cell
 * written creates the library's workbook, and with it the sheet and those before it. The setCell
 * overloads pick a cell type by value, and prepareRow makes them keep rows in ascending order,
 * because the library runs in its constant-memory mode. saveAs applies the column widths, closes
 * the library's workbook, repacks it for .xlsm, checks the result, then renames or copies it to
 * the target; it works once per workbook. The text helpers at the top cut, filter and escape
 * strings so that they fit a cell.
 */
#include "export/spreadsheet.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unzip.h>
#include <zip.h>
#include <xlsxwriter.h>

#include "util/errors.h"
#include "util/floattext.h"
#include "util/safefile.h"

namespace kvarta::sheet {

namespace {

// A spreadsheet shows and keeps 15 significant digits: whole numbers from 10^15 on are written as
// their digits (text).
constexpr qint64 MaxDigitsInteger = 1000000000000000LL;

// writeMacroEnabled searches [Content_Types].xml for exactly these bytes and puts the
// macro-enabled type in their place. If the library declared the workbook part differently, the
// .xlsm save would stop with an error.
const char *const WorkbookMainType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
const char *const MacroWorkbookMainType = "application/vnd.ms-excel.sheet.macroEnabled.main+xml";

// A time with milliseconds is shown with them: a format of whole seconds would show
// 23:59:59.999 rounded up to the next second, on a date's last second the next day.
enum Formats { FmtDate = 0, FmtTime = 1, FmtDateTime = 2, FmtTimeMs = 3, FmtDateTimeMs = 4 };

// Tells whether XML 1.0 can carry the character. Callers pass single UTF-16 units, so half of a
// surrogate pair fails here; whoever wants to keep pairs has to recognise them first, as cellText
// does.
bool xmlChar(char32_t c)
{
    if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    return c != 0xFFFE && c != 0xFFFF;
}

lxw_worksheet *lws(void *p) { return static_cast<lxw_worksheet *>(p); }

QString lxwMessage(lxw_error e) { return QString::fromUtf8(lxw_strerror(e)); }

// Day number of a date: days since 1899-12-30, as LibreOffice and our reader count every serial
// (negative before it). Excel's own count differs before 1900-03-01, where it keeps a
// non-existent 1900-02-29; counting from one day for all dates keeps every date the same in the
// programs that read the file back.
double serialDate(const QDate &d) { return double(QDate(1899, 12, 30).daysTo(d)); }

// Dates before the Gregorian calendar began: LibreOffice shows such serials on the Julian
// calendar, so they are written as ISO text instead.
bool serialDateFits(const QDate &d) { return d.isValid() && d >= QDate(1582, 10, 15); }

// Spreadsheet programs keep 15 significant digits of a number (LibreOffice saves no more): a
// double that needs more to be read back the same is written as text of its shortest digits.
bool numberCellKeeps(double v)
{
    // 0.1 prints as "0.1" and reads back equal, so it can be a number cell. The double sum 0.1 +
    // 0.2 prints as "0.3", which is a different double, so it fails the test.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15G", v);
    return std::strtod(buf, nullptr) == v;
}

// Serial numbers count days, so a time is a part of one: 06:00 is 21600000 ms, which gives 0.25.
double dayFraction(const QTime &t) { return t.msecsSinceStartOfDay() / 86400000.0; }

// Sheet names: no [ ] : * ? / \, at most 31 characters, no apostrophe at either end.
QString cleanSheetName(QString n)
{
    // The test works on UTF-16 units, so a character outside the basic plane, stored as two
    // surrogates, becomes two underscores.
    for (QChar &c : n)
        if (QStringLiteral("[]:*?/\\").contains(c) || !xmlChar(c.unicode())) c = u'_';
    // The cut comes before the apostrophe tests because it can leave an apostrophe as the new last
    // character. An empty name passes both tests untouched and is returned empty, which setName
    // takes as nothing to do.
    n = n.left(31);
    if (n.startsWith(u'\'')) n[0] = u'_';
    if (n.endsWith(u'\'')) n[n.size() - 1] = u'_';
    return n;
}

} // namespace

QString layerVersion() { return QStringLiteral("16.0"); }

namespace {

// True when the seven characters from i have the form _xHHHH_ with four hex digits, the way OOXML
// writes a character by its code. Too little text left after i counts as no escape.
bool isEscapeAt(const QString &t, qsizetype i)
{
    if (i + 7 > t.size() || t.at(i) != u'_' || t.at(i + 1) != u'x' || t.at(i + 6) != u'_') return false;
    // isxdigit is defined only for unsigned char values, so a non-ASCII character is replaced by
    // 'g', which is no hex digit and ends the test.
    for (qsizetype k = i + 2; k < i + 6; ++k)
        if (!isxdigit(t.at(k).unicode() < 0x80 ? char(t.at(k).unicode()) : 'g')) return false;
    return true;
}

} // namespace

// Protects text that merely looks like an escape: a literal "_x0041_" would be read back as "A".
// Only its first underscore is escaped, giving "_x005F_x0041_"; the text's own underscore serves
// as the closing one of _x005F_.
QString escapeCellText(const QString &text)
{
    if (!text.contains(QLatin1String("_x"))) return text;
    QString out;
    out.reserve(text.size() + 12);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Each position is tested on its own, so overlapping forms such as "_x0041_x0042_", which
        // share an underscore, get both of their starts escaped.
        if (isEscapeAt(text, i)) out += QLatin1String("_x005F");
        out += text.at(i);
    }
    return out;
}

// The reverse of escapeCellText. Decoded characters are not looked at again, so "_x005F_x0041_"
// gives "_x0041_" and not "A".
QString unescapeCellText(const QString &text)
{
    if (!text.contains(QLatin1String("_x"))) return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isEscapeAt(text, i)) {
            out += QChar(char16_t(text.mid(i + 2, 4).toUShort(nullptr, 16)));
            // Together with the loop's own step this skips all seven characters of the escape.
            i += 6;
        } else {
            out += text.at(i);
        }
    }
    return out;
}


// Drops the characters XML cannot hold and cuts the text to MaxCellChars UTF-16 units. The limit
// is counted on what is kept, so dropped characters use up none of it.
QString cellText(const QString &text)
{
    QString out;
    out.reserve(qMin<qsizetype>(text.size(), MaxCellChars));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A surrogate pair is kept or left out as a whole: with one unit of room left the text
        // ends before it, since half a pair would not be valid text. Unpaired surrogates fall
        // through to xmlChar and are dropped.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            if (out.size() + 2 > MaxCellChars) break;
            out += c;
            out += text.at(++i);
            continue;
        }
        if (!xmlChar(c.unicode())) continue;
        if (out.size() + 1 > MaxCellChars) break;
        out += c;
    }
    return out;
}

// Judges by the part after the last dot, in any letter case. saveAs turns FileKind::Other away.
FileKind fileKindOf(const QString &fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("xlsx")) return FileKind::Xlsx;
    if (ext == QLatin1String("xlsm")) return FileKind::Xlsm;
    if (ext == QLatin1String("xls")) return FileKind::Xls;
    return FileKind::Other;
}

// ---- Worksheet ---------------------------------------------------------------------------------

void Worksheet::setName(const QString &name)
{
    // The library receives the name when the sheet is created in it, so a later change here would
    // not reach the file.
    if (m_ws) throw ProgramError(QStringLiteral("%1: a sheet cannot be renamed after its first cell").arg(m_name));
    QString n = cleanSheetName(name);
    if (n.isEmpty()) return;
    // Spreadsheet programs treat names that differ only in case as the same, so "data" collides
    // with "Data". The sheet itself is left out, which lets it keep its own name.
    auto taken = [this](const QString &cand) {
        for (const auto &s : m_book->m_sheets)
            if (s.get() != this && s->m_name.compare(cand, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    QString cand = n;
    for (int i = 2; taken(cand); ++i) {
        const QString suffix = QStringLiteral("~%1").arg(i);
        // The name is shortened to make room for the suffix, so the result stays within 31
        // characters: a 31-character name keeps its first 29 and gets "~2".
        cand = n.left(31 - suffix.size()) + suffix;
    }
    m_name = cand;
}

// Every setCell path passes through here before it writes. Rows and columns count from 1. Staying
// in the same row is allowed, going back is not: in constant-memory mode the library has already
// written out the earlier rows. A refused position throws before the sheet is created or the last
// row changes.
void *Worksheet::prepareRow(int row, int column)
{
    if (row < 1 || row > MaxRows || column < 1 || column > MaxColumns)
        throw ProgramError(QStringLiteral("%1: no cell at row %2, column %3").arg(m_name).arg(row).arg(column));
    if (row < m_lastRow)
        throw ProgramError(QStringLiteral("%1: row %2 comes after row %3 was written").arg(m_name).arg(row).arg(m_lastRow));
    if (!m_ws) m_book->materialize(*this);
    m_lastRow = row;
    return m_ws;
}

static void check(lxw_error e, const QString &sheet)
{
    if (e != LXW_NO_ERROR) throw InOutError(sheet + QStringLiteral(": ") + lxwMessage(e));
}

// One leading apostrophe is taken as a text marker and removed: "'001" is stored as "001", "''a"
// as "'a". The text is cut before it is escaped, so the cut cannot split an escape.
void Worksheet::setCell(int row, int column, const QString &value)
{
    void *ws = prepareRow(row, column);
    const QString text = escapeCellText(cellText(value.startsWith(u'\'') ? value.mid(1) : value));
    // No cell is written for an empty text, but the row already counts as reached and the sheet
    // has been created.
    if (text.isEmpty()) return;
    check(worksheet_write_string(lws(ws), lxw_row_t(row - 1), lxw_col_t(column - 1), text.toUtf8().constData(), nullptr),
          m_name);
}

void Worksheet::setCell(int row, int column, qint64 value)
{
    // 999999999999999 is still a number and 1000000000000000 becomes text. Everything below the
    // limit is under 2^53, so the conversion to double is exact.
    if (value >= MaxDigitsInteger || value <= -MaxDigitsInteger) {
        setCell(row, column, QString::number(value));
        return;
    }
    void *ws = prepareRow(row, column);
    check(worksheet_write_number(lws(ws), lxw_row_t(row - 1), lxw_col_t(column - 1), double(value), nullptr), m_name);
}

void Worksheet::setCell(int row, int column, double value)
{
    // Infinity and NaN are kept out of this branch, because NaN would fail numberCellKeeps and end
    // up as text.
    if (std::isfinite(value) && !numberCellKeeps(value)) {
        setCell(row, column, shortestDoubleText(value));
        return;
    }
    void *ws = prepareRow(row, column);
    // A number cell cannot hold infinity or NaN, so the cell stays empty; the position has still
    // been checked and the row counted.
    if (!std::isfinite(value)) return;
    check(worksheet_write_number(lws(ws), lxw_row_t(row - 1), lxw_col_t(column - 1), value, nullptr), m_name);
}

void Worksheet::setCell(int row, int column, const QVariant &value)
{
    // Writes no cell, yet a wrong position still raises an error and the row order moves on as for
    // a written one.
    if (value.isNull()) {
        prepareRow(row, column);
        return;
    }
    // Dates and times are plain numbers in the file; only the format makes a program show them as
    // dates. 2024-03-01 06:00 is written as 45352.25.
    auto number = [&](double v, int fmt) {
        void *ws = prepareRow(row, column);
        check(worksheet_write_number(lws(ws), lxw_row_t(row - 1), lxw_col_t(column - 1), v,
                                     static_cast<lxw_format *>(m_book->format(fmt))),
              m_name);
    };
    switch (value.metaType().id()) {
    case QMetaType::Bool: {
        void *ws = prepareRow(row, column);
        check(worksheet_write_boolean(lws(ws), lxw_row_t(row - 1), lxw_col_t(column - 1), value.toBool(), nullptr), m_name);
        return;
    }
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::Short: case QMetaType::Char:
    case QMetaType::SChar: case QMetaType::Long:
        setCell(row, column, value.toLongLong());
        return;
    case QMetaType::UInt: case QMetaType::ULongLong: case QMetaType::UShort: case QMetaType::UChar:
    case QMetaType::ULong: {
        // Compared while still unsigned: the largest quint64 cast to qint64 would be -1 and pass
        // as a small number.
        const quint64 u = value.toULongLong();
        if (u >= quint64(MaxDigitsInteger)) setCell(row, column, QString::number(u));
        else setCell(row, column, qint64(u));
        return;
    }
    case QMetaType::Double: case QMetaType::Float:
        setCell(row, column, value.toDouble());
        return;
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        // An invalid date takes the text path as well; its ISO text is empty, so no cell is
        // written.
        if (!serialDateFits(d)) setCell(row, column, d.toString(Qt::ISODate));
        else number(serialDate(d), FmtDate);
        return;
    }
    case QMetaType::QTime:
        number(dayFraction(value.toTime()), value.toTime().msec() ? FmtTimeMs : FmtTime);
        return;
    case QMetaType::QDateTime: {
        // The date and time are used as the value carries them, with no conversion between time
        // zones.
        const QDateTime dt = value.toDateTime();
        if (!serialDateFits(dt.date())) setCell(row, column, dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
        else number(serialDate(dt.date()) + dayFraction(dt.time()), dt.time().msec() ? FmtDateTimeMs : FmtDateTime);
        return;
    }
    case QMetaType::QByteArray:
        // Binary values as upper-case hex, as the other exports write them.
        setCell(row, column, QString::fromLatin1(value.toByteArray().toHex().toUpper()));
        return;
    default:
        setCell(row, column, value.toString());
        return;
    }
}

double Worksheet::columnWidth(int column) const { return m_widths.value(column, DefaultColumnWidth); }

void Worksheet::setColumnWidth(int column, double width)
{
    if (column < 1 || column > MaxColumns)
        throw ProgramError(QStringLiteral("%1: no column %2").arg(m_name).arg(column));
    // The width is only remembered here and reaches the library in saveAs, so it can be set after
    // the rows are written. Values outside the range are brought to its ends: 300 becomes 255.
    m_widths[column] = qBound(0.0, width, 255.0);
}

// ---- Workbook ----------------------------------------------------------------------------------

Workbook::Workbook(const QString &hintFileName)
{
    // Beside the real file a link leads to; a device or FIFO gets no temporary files beside it.
    const QString target = hintFileName.isEmpty() ? QString() : resolvedWritePath(hintFileName);
    const bool besideTarget = !target.isEmpty() && !SafeFileWriter(target).isDirect();
    const QString dir = besideTarget ? QFileInfo(target).absolutePath() : QDir::tempPath();
    QTemporaryFile tmp(dir + QStringLiteral("/.kvarta-XXXXXX.tmp"));
    // The file has to outlive this object: its name is reserved here, the library later writes to
    // it by path, and the destructor or saveAs removes it.
    tmp.setAutoRemove(false);
    if (!tmp.open())
        throw InOutError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(dir), tmp.errorString()));
    m_tmpPath = tmp.fileName();
    tmp.close();
    m_sheets.emplace_back(new Worksheet(this, QStringLiteral("Sheet1")));
}

// For a workbook that was not saved, closing is the library's way to free its memory, and it
// writes a package that is then deleted. After saveAs, successful or not, both conditions are
// false and nothing happens.
Workbook::~Workbook()
{
    if (m_wb) workbook_close(static_cast<lxw_workbook *>(m_wb));   // frees; the file is then removed
    if (!m_saved) QFile::remove(m_tmpPath);
}

Worksheet &Workbook::sheet(int index)
{
    if (index < 1 || index > sheetCount()) throw ProgramError(QStringLiteral("no sheet %1").arg(index));
    return *m_sheets[size_t(index - 1)];
}

// The number is raised until the name is free: with one sheet renamed to "sheet2", the next
// becomes "Sheet3". Sheets are held by pointer, so references handed out earlier stay valid.
Worksheet &Workbook::addSheet()
{
    if (m_saved) throw ProgramError(QStringLiteral("the workbook has been saved"));
    int n = sheetCount() + 1;
    auto taken = [this](const QString &c) {
        for (const auto &s : m_sheets)
            if (s->m_name.compare(c, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    while (taken(QStringLiteral("Sheet%1").arg(n))) ++n;
    m_sheets.emplace_back(new Worksheet(this, QStringLiteral("Sheet%1").arg(n)));
    return *m_sheets.back();
}

// Creates the library's workbook on first use and refuses once saving has begun, which is also
// what makes a second saveAs fail.
void *Workbook::lxwBook()
{
    if (m_saved) throw ProgramError(QStringLiteral("the workbook has been saved"));
    if (!m_wb) {
        const QByteArray path = QFile::encodeName(m_tmpPath);
        const QByteArray tmpdir = QFile::encodeName(QFileInfo(m_tmpPath).absolutePath());
        lxw_workbook_options opt{};
        // Finished rows go to a temporary file in tmpdir instead of staying in memory. The row
        // order that prepareRow demands follows from this setting.
        opt.constant_memory = LXW_TRUE;
        opt.tmpdir = const_cast<char *>(tmpdir.constData());
        opt.use_zip64 = LXW_TRUE;
        m_wb = workbook_new_opt(path.constData(), &opt);
        if (!m_wb) throw InOutError(QStringLiteral("%1: the workbook cannot be created").arg(m_tmpPath));
    }
    return m_wb;
}

// Each format is created at its first use and then shared by all sheets. The patterns must stay in
// the order of the Formats values, which index them.
void *Workbook::format(int which)
{
    if (!m_formats[which]) {
        lxw_format *f = workbook_add_format(static_cast<lxw_workbook *>(lxwBook()));
        static const char *const patterns[] = {"yyyy.mm.dd", "hh:mm:ss", "yyyy.mm.dd hh:mm:ss", "hh:mm:ss.000",
                                               "yyyy.mm.dd hh:mm:ss.000"};
        format_set_num_format(f, patterns[which]);
        m_formats[which] = f;
    }
    return m_formats[which];
}

// Sheets reach the file in their order: a sheet is created together with those before it.
void Workbook::materialize(Worksheet &ws)
{
    auto *wb = static_cast<lxw_workbook *>(lxwBook());
    // Writing first to the third sheet also creates the first two, still empty, and from then on
    // their names are fixed too.
    for (auto &s : m_sheets) {
        if (!s->m_ws) {
            s->m_ws = workbook_add_worksheet(wb, s->m_name.toUtf8().constData());
            if (!s->m_ws) throw InOutError(QStringLiteral("%1: the sheet cannot be created").arg(s->m_name));
        }
        if (s.get() == &ws) return;
    }
}

QString Workbook::xlsUnsupportedReason()
{
    return QStringLiteral(
        "Az .xls (Excel 97-2003 bináris) formátumot a program nem tudja írni: csak .xlsx és .xlsm "
        "munkafüzetet készít. Válasszon .xlsx kiterjesztésű fájlt.");
}

namespace {

// A zip package opened for reading with minizip (the one libxlsxwriter writes with, so that a
// single zip implementation lives in the process).
class ZipIn {
public:
    // Opening reads the zip's central directory, so a file that is cut short gives a null handle.
    // Callers check isOpen before they use the handle.
    explicit ZipIn(const QString &path) : m_path(path), m_zip(unzOpen64(QFile::encodeName(path).constData())) {}
    ~ZipIn()
    {
        if (m_zip) unzClose(m_zip);
    }
    ZipIn(const ZipIn &) = delete;
    ZipIn &operator=(const ZipIn &) = delete;
    bool isOpen() const { return m_zip != nullptr; }
    unzFile handle() const { return m_zip; }

    // The whole of the current entry, opened already (raw: as stored, compressed).
    QByteArray readCurrent(const QByteArray &name)
    {
        QByteArray data;
        char buf[1 << 16];
        int n;
        while ((n = unzReadCurrentFile(m_zip, buf, sizeof buf)) > 0) {
            // A damaged or hostile package can claim any size: refuse what no QByteArray holds.
            if (data.size() > MaxEntryBytes - n) {
                unzCloseCurrentFile(m_zip);
                throw InOutError(QStringLiteral("%1: %2 is too large").arg(m_path, QString::fromUtf8(name)));
            }
            data.append(buf, n);
        }
        // n keeps the result of the last read, so the entry is closed before a read error is
        // reported. For an entry read decompressed to its end, closing also compares the checksum.
        const int closed = unzCloseCurrentFile(m_zip);
        if (n < 0 || closed != UNZ_OK)
            throw InOutError(QStringLiteral("%1: %2 cannot be read").arg(m_path, QString::fromUtf8(name)));
        return data;
    }

    // The named entry; empty when it is missing and not required.
    QByteArray entry(const QString &name, bool required)
    {
        const QByteArray n = name.toUtf8();
        if (unzLocateFile(m_zip, n.constData(), 1) != UNZ_OK) {
            if (required) throw InOutError(QStringLiteral("%1: missing from %2").arg(name, m_path));
            return {};
        }
        if (unzOpenCurrentFile(m_zip) != UNZ_OK) throw InOutError(QStringLiteral("%1: cannot be read").arg(name));
        return readCurrent(n);
    }

private:
    // 1 GiB, counted on the bytes as read, which for a raw entry means its compressed size. It
    // also keeps the sizes writeMacroEnabled casts to unsigned within range.
    static constexpr qsizetype MaxEntryBytes = qsizetype(1) << 30;
    QString m_path;
    unzFile m_zip;
};

// Copies the package at from to to, with the workbook part declared macro-enabled. The other
// parts are copied as they are compressed.
void writeMacroEnabled(const QString &from, const QString &to)
{
    ZipIn in(from);
    if (!in.isOpen()) throw InOutError(QStringLiteral("%1: cannot be read back").arg(from));
    zipFile out = zipOpen64(QFile::encodeName(to).constData(), APPEND_STATUS_CREATE);
    if (!out) throw InOutError(QStringLiteral("%1: cannot be created").arg(to));
    // Closes the output when an exception leaves the function.
    struct Closer {
        zipFile z;
        ~Closer() { if (z) zipClose(z, nullptr); }
    } closer{out};
    auto failed = [&](const QByteArray &name) {
        return InOutError(QStringLiteral("%1: %2 cannot be written").arg(to, QString::fromUtf8(name)));
    };
    int r = unzGoToFirstFile(in.handle());
    for (; r == UNZ_OK; r = unzGoToNextFile(in.handle())) {
        unz_file_info64 info;
        char nameBuf[1024];
        if (unzGetCurrentFileInfo64(in.handle(), &info, nameBuf, sizeof nameBuf, nullptr, 0, nullptr, 0) != UNZ_OK)
            throw InOutError(QStringLiteral("%1: cannot be read back").arg(from));
        const QByteArray name(nameBuf);
        zip_fileinfo zi{};
        zi.dosDate = info.dosDate;
        zi.internal_fa = info.internal_fa;
        zi.external_fa = info.external_fa;
        if (name == "[Content_Types].xml") {
            if (unzOpenCurrentFile(in.handle()) != UNZ_OK) throw InOutError(QStringLiteral("%1: %2").arg(from, QString::fromUtf8(name)));
            QByteArray xml = in.readCurrent(name);
            // Without this test the replacement could change nothing, and an ordinary workbook
            // would be saved under the .xlsm name.
            if (!xml.contains(WorkbookMainType)) throw InOutError(QStringLiteral("%1: no workbook part").arg(from));
            xml.replace(WorkbookMainType, MacroWorkbookMainType);
            if (zipOpenNewFileInZip64(out, name.constData(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                      Z_DEFAULT_COMPRESSION, 1) != ZIP_OK
                || zipWriteInFileInZip(out, xml.constData(), unsigned(xml.size())) != ZIP_OK
                || zipCloseFileInZip(out) != ZIP_OK)
                throw failed(name);
        } else {
            int method = 0, level = 0;
            // The last argument asks for raw reading: the bytes come out still compressed, along
            // with the method and level that the new entry must declare.
            if (unzOpenCurrentFile2(in.handle(), &method, &level, 1) != UNZ_OK)
                throw InOutError(QStringLiteral("%1: %2").arg(from, QString::fromUtf8(name)));
            const QByteArray stored = in.readCurrent(name);
            // The entry is opened raw as well, so minizip does not compress again. It then cannot
            // work out the uncompressed size and the CRC itself, and both are passed from the
            // source entry when closing.
            if (zipOpenNewFileInZip2_64(out, name.constData(), &zi, nullptr, 0, nullptr, 0, nullptr, method, level,
                                        1, 1) != ZIP_OK
                || zipWriteInFileInZip(out, stored.constData(), unsigned(stored.size())) != ZIP_OK
                || zipCloseFileInZipRaw64(out, info.uncompressed_size, info.crc) != ZIP_OK)
                throw failed(name);
        }
    }
    // The loop also stops on a damaged directory; only the end-of-list code proves that all
    // entries were copied.
    if (r != UNZ_END_OF_LIST_OF_FILE) throw InOutError(QStringLiteral("%1: cannot be read back").arg(from));
    // Disarms the closer, so that the last zipClose runs once and its result can be checked: it
    // writes the central directory and can still fail.
    closer.z = nullptr;
    if (zipClose(out, nullptr) != ZIP_OK) throw InOutError(QStringLiteral("%1: cannot be written").arg(to));
}

// A complete package on the disk, or InOutError: every byte synced (a full disk shows up here at
// the latest) and the zip's central directory, written last, readable.
void verifyWritten(const QString &written, const QString &fileName)
{
    const int fd = ::open(QFile::encodeName(written).constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    // Saved at once, since the close below may overwrite errno.
    const int err = errno;
    if (fd >= 0) ::close(fd);
    if (!synced) throw InOutError(QStringLiteral("%1: %2").arg(fileName, QString::fromLocal8Bit(std::strerror(err))));
    if (!ZipIn(written).isOpen()) throw InOutError(QStringLiteral("%1: the workbook could not be written whole").arg(fileName));
}

// Copies the file at from into out (not yet opened) and commits it.
void copyInto(const QString &from, SafeFileWriter &out, const QString &fileName)
{
    QFile in(from);
    // out is opened only after in, so in.isOpen() tells which of the two failed and whose message
    // to give.
    if (!in.open(QIODevice::ReadOnly) || !out.open())
        throw InOutError(QStringLiteral("%1: %2").arg(fileName, in.isOpen() ? out.errorString() : in.errorString()));
    char buf[1 << 16];
    qint64 n;
    while ((n = in.read(buf, sizeof buf)) > 0)
        if (!out.write(buf, n)) throw InOutError(QStringLiteral("%1: %2").arg(fileName, out.errorString()));
    // After a read error commit is not reached, so a partial copy is not committed.
    if (n < 0 || !out.commit())
        throw InOutError(QStringLiteral("%1: %2").arg(fileName, n < 0 ? in.errorString() : out.errorString()));
}

} // namespace

void Workbook::saveAs(const QString &fileName)
{
    // The kind is checked before anything is closed, so after a wrong extension the same workbook
    // can still be saved under another name.
    const FileKind kind = fileKindOf(fileName);
    if (kind == FileKind::Xls) throw InOutError(xlsUnsupportedReason());
    if (kind != FileKind::Xlsx && kind != FileKind::Xlsm)
        throw InOutError(QStringLiteral("%1: a workbook is saved as .xlsx or .xlsm").arg(fileName));
    auto *wb = static_cast<lxw_workbook *>(lxwBook());
    for (auto &s : m_sheets) {
        // Sheets without a cell are created now, otherwise they would be missing from the file.
        // Widths are kept by 1-based column, while the library counts from 0.
        if (!s->m_ws) materialize(*s);
        for (auto it = s->m_widths.cbegin(); it != s->m_widths.cend(); ++it)
            worksheet_set_column(lws(s->m_ws), lxw_col_t(it.key() - 1), lxw_col_t(it.key() - 1), it.value(), nullptr);
    }
    // workbook_close frees the workbook even when it fails, so the pointer is dropped first and
    // the destructor cannot close it again. From here on a failed save cannot be repeated on this
    // object.
    m_wb = nullptr;
    m_saved = true;   // the temporary file is removed below on failure
    const lxw_error e = workbook_close(wb);
    QString written = m_tmpPath;
    try {
        if (e != LXW_NO_ERROR)
            throw InOutError(QStringLiteral("%1: %2 (%3)").arg(fileName, lxwMessage(e), QString::fromLocal8Bit(std::strerror(errno))));
        if (kind == FileKind::Xlsm) {
            // The repacked copy gets its own temporary file in the same folder, which keeps the
            // later rename as possible as it was for the first one.
            QTemporaryFile tmp(QFileInfo(m_tmpPath).absolutePath() + QStringLiteral("/.kvarta-XXXXXX.tmp"));
            tmp.setAutoRemove(false);
            if (!tmp.open()) throw InOutError(QStringLiteral("%1: %2").arg(fileName, tmp.errorString()));
            written = tmp.fileName();
            tmp.close();
            writeMacroEnabled(m_tmpPath, written);
            QFile::remove(m_tmpPath);
        }
        // Checked before the target is touched, so an incomplete package leaves the old file as it
        // was.
        verifyWritten(written, fileName);
        const QString target = resolvedWritePath(fileName);
        SafeFileWriter out(target);
        if (out.isDirect()) {
            // A device or FIFO takes the bytes; renaming would replace the node by a regular file.
            copyInto(written, out, fileName);
        } else {
            // The umask can be read only by setting it, so it is set and put back at once.
            // QTemporaryFile creates its files for the owner alone; with a umask of 022 the saved
            // file gets the usual 0644.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            ::chmod(QFile::encodeName(written).constData(), 0666 & ~mask);
            // rename() replaces the target (a link's real file, not the link) in one step, so the
            // old file stays whole until then.
            if (std::rename(QFile::encodeName(written).constData(), QFile::encodeName(target).constData()) != 0) {
                const int err = errno;
                if (err != EXDEV) throw InOutError(QStringLiteral("%1: %2").arg(fileName, QString::fromLocal8Bit(std::strerror(err))));
                // Another file system: copied there through a file beside the target.
                copyInto(written, out, fileName);
            }
        }
        // After a rename nothing is left under this name; the call matters for the two copying
        // paths.
        QFile::remove(written);
    } catch (...) {
        // For .xlsm there can be two temporary files at this point, for .xlsx both names are the
        // same one; removing a file that is already gone does nothing.
        QFile::remove(written);
        QFile::remove(m_tmpPath);
        throw;
    }
}

} // namespace kvarta::sheet
