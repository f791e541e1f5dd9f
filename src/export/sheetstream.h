#pragma once
// Reading a spreadsheet row by row without holding the sheet in memory: .xlsx/.xlsm (the XML is
// streamed out of the zip), legacy .xls (FreeXL, in a child process), OpenDocument .ods and .csv.
// Memory stays small whatever a file holds: a cell's text is cut while it is read, a package's
// XML is refused when a tag, a comment or the nesting grows beyond reason, and a large table of
// shared texts goes to a temporary file.
//
// For every cell the reader gives the value of its own type and the text the spreadsheet program
// shows for it (its number format applied).
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

namespace kvarta::sheet {

struct StreamCell {
    // QString for text, double for numbers, bool for booleans, QDate for a number formatted as a
    // date without a time part, QDateTime for one with a time part, QTime for a time of day;
    // a null QVariant for an empty cell. A QDateTime is a wall-clock value carried in UTC (its
    // date() and time() are the cell's, untouched by the local time zone).
    QVariant value;
    // What the spreadsheet program displays in the cell: the number format applied as LibreOffice
    // shows it in its default en-US locale ("1,234.50", "12%", "2024.03.01"), a text as it is;
    // empty for an empty cell. (.ods: the cell's stored paragraph text; .csv: the field as
    // written; .xls: numbers as General and dates as ISO text, FreeXL giving no formats.)
    QString text;
    // A formula cell whose file holds no computed result (written by a program that does not
    // calculate): value and text are empty, though the cell is not.
    bool formulaWithoutValue = false;
    // The cell holds more characters than a spreadsheet cell can (MaxCellChars): value and text
    // hold only its beginning, the rest was never read into memory. Also set for the cells of a
    // row after its first MaxRowChars characters.
    bool tooLong = false;
};

// The characters of one row the reader holds; cells beyond them count as too long.
constexpr qsizetype MaxRowChars = qsizetype(1) << 22;

struct StreamRow {
    int number = 0;              // the row's number in the sheet, from 1
    QVector<StreamCell> cells;   // from column A at index 0, as wide as the row's last cell
};

class SheetStream {
public:
    virtual ~SheetStream() = default;

    // Opens a workbook by its content (the extension only decides between formats the content
    // cannot tell apart, such as .csv). Raises InOutError with a message fit for the user when
    // the file cannot be opened or is not a spreadsheet.
    static std::unique_ptr<SheetStream> open(const QString &fileName);

    virtual QStringList sheetNames() const = 0;

    // Chooses the sheet to read (0-based) and starts it from its first row. Raises InOutError for
    // an index outside the workbook.
    virtual void selectSheet(int index) = 0;

    // The number of the last used row of the chosen sheet, or -1 while it is not known without
    // reading the whole sheet.
    virtual int lastRow() const = 0;

    // The next row that has at least one cell; false at the end of the sheet. Rows come in
    // ascending order; rows without cells are not returned. Raises InOutError on a damaged file.
    virtual bool nextRow(StreamRow &row) = 0;
};

// The rows of source read on a thread of its own ahead of the caller, who takes them as they
// come: at most `blocks` blocks of a few hundred rows wait, so memory stays flat however fast the
// caller is. An error of the reader reaches the caller after the rows read before it. The
// source's sheet is chosen through the returned stream (selectSheet starts the reading).
std::unique_ptr<SheetStream> readAhead(std::unique_ptr<SheetStream> source, int blocks = 8);

} // namespace kvarta::sheet
