#pragma once
// The export targets: which file kinds a result set can be saved as, the target-file dialog and
// the rule that makes a file name of what the user typed, and the dispatcher that hands the rows
// to the writer of the file's kind.
#include <QString>
#include <QStringList>
#include <functional>

namespace kvarta {

class Query;

// The dialog's file kinds as description/pattern pairs joined by "|"; a kind's number is its
// position, counted from 1: XLS, XLSX, DBF (dBase III), TXT, SQL, XLSM.
QString exportFilterText();

// The patterns of a "|" filter, upper-cased, in order ("*.XLS", "*.XLSX", ...).
QStringList filterPatterns(const QString &filter);

// The extension of kind k of a "|" filter: the text between its (2k-1)-th and 2k-th "|", without
// the leading "*", upper-cased (".XLS"). Empty for a kind that is not there.
QString kindExtension(const QString &filter, int kind);

// Up to five characters from the last "." of a file name (not the first or the last character),
// upper-cased: ".XLSX", ".TXT"; empty when there is none.
QString fileKindExtension(const QString &fileName);

// The name with the kind's extension ensured: appended (as given, in upper case) when the name
// has no extension or another one ("data.csv" with ".TXT" gives "data.csv.TXT"); unchanged when
// its extension is the kind's, whatever its case.
QString withKindExtension(const QString &fileName, const QString &extension);

// What the dialog proposes from the name of its last use: the name cut before its first "."
// (the folder part counts too); unchanged when it has none.
QString proposalFromRemembered(const QString &remembered);

// The dialog of the export targets: it keeps the last chosen file name and kind.
struct ExportFileDialog {
    QString title = QStringLiteral("Eredmény mentése más táblába");
    QString filter = exportFilterText();
    QString fileName;    // the name in the dialog's name box; the last result after a call
    int filterIndex = 1; // the kind preselected; the last chosen kind after a call
};

// Whether exportQueryToFile writes a file of this name: its extension (fileKindExtension) is one
// of ".XLS", ".XLSX", ".XLSM", ".SQL", ".TXT", ".DBF", ".CSV".
bool isExportFileName(const QString &fileName);

// Writes all rows of an open query to fileName by the kind its extension names (".XLS",
// ".XLSX", ".XLSM": a workbook with one sheet named after the query; ".SQL": an INSERT script
// for tableName, or the table its SQL reads when empty; ".TXT": fixed-width text; ".DBF":
// dBase III; ".CSV": comma-separated values). Throws Error for any other extension and for any
// failure of the writer; a file that is not written completely leaves an existing one as it was.
void exportQueryToFile(Query &q, const QString &fileName, const QString &tableName);

// The export holder "window": never shown, created once and kept for the whole run.
class Tqexportfm {
public:
    Tqexportfm();   // fills wextomb from the dialog's filter

    ExportFileDialog sd1;
    QStringList wextomb;   // the kinds' patterns, upper-cased, in the filter's order

    // Called with the file name after a workbook was written; when set, the user is asked
    // whether to open it ("... Kívánja megnyitni?") and it is called on "Igen".
    std::function<void(const QString &)> openWorkbook;

    // The kind (1 ...) whose pattern is "*" + pext upper-cased; 0 when none.
    int ExtX(const QString &pext) const;

    // Asks for the target file (prompter().saveFileName) and returns its full name with the
    // chosen kind's extension ensured; empty when the user cancels. pfilename is a proposal (may
    // be empty), pfixext the kind to preselect when nothing better is known. The dialog returns
    // only a name, so the chosen kind is the one its extension names, or the preselected kind when
    // it names none.
    QString Targetfile(const QString &pfilename, int pfixext);

    // Saves all rows of pq (opened when it is not): "Nincs adat, amit tárolni lehetne." and an
    // empty result for an empty result set; pfilename empty asks with Targetfile (kind 1), and no
    // file chosen gives an empty result without a message. ptablename is the table of the SQL
    // kind's INSERT statements (empty: the one pq's SQL reads). A query that would keep every row
    // it passes (a grid's) is walked through a one-way copy run with the same SQL, so that only
    // a few rows are ever in memory. Returns the file written. Writer errors are thrown.
    QString SaveToDbf(Query &pq, const QString &pfilename, const QString &ptablename);
};

} // namespace kvarta
