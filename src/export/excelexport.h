#pragma once
// Writing result sets to spreadsheet workbooks (.xlsx, .xlsm) through the spreadsheet layer, and
// the column-letter and row-limit helpers shared with the import.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include "db/fieldtype.h"

namespace kvarta {

class Query;

// What a long export reports to the window: a progress bar and a chance to repaint.
class ExportProgress {
public:
    virtual ~ExportProgress() = default;
    virtual void setRange(int minimum, int maximum) = 0;
    virtual void setPosition(int position) = 0;
    virtual int position() const = 0;
    // Lets the window handle its pending events; by default QCoreApplication::processEvents().
    virtual void processEvents();
};

// Writes the data sets to one workbook, one sheet each (named after pnev, or the data set's
// component name), with overflow sheets name_1, name_2 ... beyond the row limit. pfilename empty:
// asks for a file. Asks before replacing an existing file unless poverwrite. Offers to open the
// workbook when pnyitkerd. Result: the saved file's name, or empty when nothing was saved.
QString SaveToExcelSheets(const QVector<Query *> &pqs, const QStringList &pnev, const QString &pfilename,
                          bool poverwrite, ExportProgress *pbar, bool pnyitkerd);

// Opens the file in the desktop's spreadsheet program; false when the file is missing or no
// program could be asked to open it.
bool OpenXLS(const QString &poutfile);

// Column letters of a 0-based column index: A, Z, AA, ZZ, AAA ... XFD; "NINCS" from 16384 on.
QString Exceloszlop(int psz);
// 0-based column index of one or two column letters (trimmed, any case); -1 for other lengths.
int ExceloszlopX(const QString &ps);
// The later of two columns given by their letters.
QString MaxExcelOszlop(const QString &pstring1, const QString &pstring2);
// Rows of one sheet by the spreadsheet program's version text ("16.0").
int MaxExcelSor(const QString &pwersion);

// Non-interactive: writes q from its first row to fileName (kind by extension: .xlsx, .xlsm; .xls
// is refused), one sheet named title plus overflow sheets. No questions or messages. Raises
// kvarta::Error (InOutError when the file cannot be written; an existing file then stays).
void exportQueryToWorkbook(Query &q, const QString &fileName, const QString &title);

// The cell value written for one field value of a column of the given type.
QVariant excelCellValue(const QVariant &value, FieldType type);

// Tests: rows per sheet instead of the version's limit; 0 restores it.
void setExcelRowLimitForTesting(int rows);

} // namespace kvarta
