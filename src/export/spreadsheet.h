#pragma once
// The program's own spreadsheet layer: a workbook with sheets, written straight to an Office Open
// XML file (.xlsx, or .xlsm with the macro-enabled content type) by libxlsxwriter in its
// constant-memory mode. Workbooks are read by SheetStream (sheetstream.h).
//
// Writing streams: the rows of one sheet must be written in ascending order (cells of one row in
// any order), and a sheet's name is fixed once its first cell is written. Column widths may be
// read and changed at any time until the workbook is saved.
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

namespace kvarta::sheet {

// The version text the layer reports, in the "major.minor" form of the spreadsheet programs.
QString layerVersion();

// The most characters a cell holds; longer texts are cut to it.
constexpr int MaxCellChars = 32767;
// The default width of a column, in characters.
constexpr double DefaultColumnWidth = 8.43;
// Rows and columns one sheet can have.
constexpr int MaxRows = 1048576;
constexpr int MaxColumns = 16384;

// A text as it can be stored in a cell: characters that XML cannot carry (control characters
// other than tab, line feed and carriage return, unpaired surrogates) are dropped, and the text
// is cut to MaxCellChars without splitting a surrogate pair.
QString cellText(const QString &text);

// Cell text in the file: a text that looks like the file format's character escape "_xHHHH_"
// gets its "_" escaped as "_x005F_", so that spreadsheet programs show it as it is; reading
// turns every escape back into its character.
QString escapeCellText(const QString &text);
QString unescapeCellText(const QString &text);

// The file kind is chosen by the extension.
enum class FileKind { Xlsx, Xlsm, Xls, Other };
FileKind fileKindOf(const QString &fileName);

class Workbook;

class Worksheet {
public:
    QString name() const { return m_name; }
    // The name actually given can differ from the asked one: characters a sheet name cannot hold
    // ([ ] : * ? / \) become "_", it is cut to 31 characters, an empty name keeps the current one,
    // and a name already used by another sheet (case-insensitive) gets "~2", "~3" ... at its end.
    // Raises ProgramError once the sheet has cells.
    void setName(const QString &name);

    // Rows and columns from 1. A string beginning with an apostrophe is stored as text without
    // the apostrophe; every string is stored as text (it is not parsed as a number). A null
    // variant and an empty string leave the cell empty. Raises ProgramError for a row before one
    // already written and for a position outside the sheet.
    void setCell(int row, int column, const QString &value);
    void setCell(int row, int column, qint64 value);   // from ±10^15 on (16 digits) stored as its digits (text)
    void setCell(int row, int column, int value) { setCell(row, column, qint64(value)); }
    // NaN and infinities leave the cell empty; a double that 15 significant digits do not carry
    // is stored as the text of its shortest exact digits.
    void setCell(int row, int column, double value);
    // A value of its own type: strings, whole numbers, doubles, booleans, dates, times and
    // date-times (serial numbers counted from 1899-12-30, shown as yyyy.mm.dd, hh:mm:ss,
    // yyyy.mm.dd hh:mm:ss; dates before 1582-10-15 as ISO text), byte arrays as upper-case hex;
    // any other type by its text.
    void setCell(int row, int column, const QVariant &value);

    double columnWidth(int column) const;               // characters
    void setColumnWidth(int column, double width);

    int lastRow() const { return m_lastRow; }           // 0 while empty

private:
    friend class Workbook;
    Worksheet(Workbook *book, QString name) : m_book(book), m_name(std::move(name)) {}
    void *prepareRow(int row, int column);               // the libxlsxwriter sheet

    Workbook *m_book;
    QString m_name;
    void *m_ws = nullptr;     // lxw_worksheet, created with the first cell or at saving
    int m_lastRow = 0;
    QMap<int, double> m_widths;
};

// A new workbook has one sheet named "Sheet1". The file is written in a temporary file next to the
// place it is meant for (the folder of hintFileName, or the system's temporary folder) and moved
// under its name only by saveAs, so an existing file is replaced only by a complete workbook.
class Workbook {
public:
    explicit Workbook(const QString &hintFileName = {});
    ~Workbook();   // an unsaved workbook's temporary file is removed
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    QString version() const { return layerVersion(); }
    int sheetCount() const { return int(m_sheets.size()); }
    Worksheet &sheet(int index);            // from 1; raises ProgramError when there is none
    Worksheet &addSheet();                  // appended after the last sheet

    // Writes the workbook under fileName, replacing a file of that name. Kind by extension:
    // .xlsx and .xlsm; anything else raises InOutError without writing (see xlsUnsupportedReason).
    // Raises InOutError when the file cannot be written; an existing file then stays as it was.
    // The workbook cannot be used after saving.
    void saveAs(const QString &fileName);

    // Why a legacy .xls workbook is not written.
    static QString xlsUnsupportedReason();

private:
    friend class Worksheet;
    void *lxwBook();
    void materialize(Worksheet &ws);
    void *format(int which);

    QString m_tmpPath;
    void *m_wb = nullptr;      // lxw_workbook
    void *m_formats[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    std::vector<std::unique_ptr<Worksheet>> m_sheets;
    bool m_saved = false;
};

} // namespace kvarta::sheet
