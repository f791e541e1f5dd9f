#pragma once
// Reading the rows of one spreadsheet sheet into a database table under the import definitions
// kept in the table BEOVEZ: every row is checked (required values, dictionary tables, values that
// fit their column), valid rows are inserted or update the row with the same key, and two lists
// say what was stored and what was rejected. No windows and no questions here: a run returns what
// it did and the messages for the user, which the import window and the command line show.
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

namespace kvarta {

class Connection;
class ExportProgress;
class Query;

namespace sheet {
class SheetStream;
struct StreamCell;
}

// The parameters of one import.
struct TXLSbeoparams {
    QString filename;       // the workbook to read
    QString beotabla;       // the target table
    QString modul;          // selects, with the table, the definitions in BEOVEZ
    QString sheet;          // sheet number from 1 as text; empty: sheetname
    QString sheetname;      // used when sheet is empty; both empty: the first sheet
    bool hibatlan = false;  // all or nothing: rows reach the target only when none was rejected
    QString tmpfromtable;   // the table whose structure the working table copies; empty: beotabla
    QString inputpath;      // not used
    QString outputpath;     // folder of the list file opened in the spreadsheet program
};

// One definition row of BEOVEZ.
struct TXLSdef {
    QString mezonev;      // TABLAMEZO
    QString oszlop;       // XLSOSZLOP: column letters, or "-" for a value not read from the sheet
    QString fej;          // XLSROVATFEJ: the header expected in row 1; empty: not checked
    bool tarolhato = false;   // TAROLHATO = "I": may be empty
    bool kulcs = false;       // part of the target table's primary key
    int tombindex = -1;       // 0-based sheet column of oszlop
    QString mezotipus;        // the column's type name in the catalogue, or "missing"
    QString torzstabla;       // TORZSTABLA: dictionary table, "$FIX" or empty
    QString torzsmezo;        // TORZSMEZO: dictionary column, or the fixed value of "$FIX"
};
using AXLSdef = QVector<TXLSdef>;

// Reads the definitions of table ptablanev in module pmodul (both passed as bound values) into
// pxlsdef, and the last sheet column used into maxoszlop. True when there is at least one
// definition and none has both its column and its header empty.
bool XLSdefEll(const QString &pmodul, const QString &ptablanev, AXLSdef &pxlsdef, QString &maxoszlop);

// What one run did.
struct ImportResult {
    enum class Outcome {
        Done,                  // the sheet was read to its end (rows may have been rejected)
        Refused,               // another run was in progress on the same import
        StoppedBeforeReading,  // no file, no key, no definitions ...: nothing read, nothing written
        StoppedByError,        // the run stopped on an error after it had begun reading
    };
    Outcome outcome = Outcome::Done;
    int rowsRead = 0;        // data rows read from the sheet (rows without defined cells not counted)
    int stored = 0;          // rows inserted or updated in the table written to
    int rejected = 0;        // rows listed as rejected
    bool moved = false;      // all or nothing: the working table's rows reached the target
    int stoppedAtRow = 0;    // StoppedByError: the sheet row the run was at, 0 before or after the rows
    QString stopReason;      // StoppedBeforeReading, StoppedByError: why
    QStringList messages;    // for the user, in the order they arose

    bool stopped() const { return outcome == Outcome::StoppedBeforeReading || outcome == Outcome::StoppedByError; }
};

// Opens a workbook for reading; by default the program's streaming reader.
using SheetOpener = std::function<std::unique_ptr<sheet::SheetStream>(const QString &fileName)>;

// One import run after the other, on the connection of the data module's general query. The
// lists and the working table's name live from one run to the next.
class XlsImport {
public:
    XlsImport();
    ~XlsImport();
    XlsImport(const XlsImport &) = delete;
    XlsImport &operator=(const XlsImport &) = delete;

    // The parameters of the next run.
    TXLSbeoparams &params() { return m_beoparams; }
    const TXLSbeoparams &params() const { return m_beoparams; }
    // The working table of all-or-nothing runs (its name made by the first one): made by each run
    // and dropped when it ends, however it ends.
    QString workTableName() const { return wtmpname; }
    const QStringList &rejectedList() const { return m_hiba; }    // the rejected rows
    const QStringList &processedList() const { return m_oke; }    // the processed rows

    // Runs the import. pbar (may be null) follows the sheet's rows and is asked every 10 rows to
    // let the window repaint. psilent: no closing message and, in all-or-nothing mode, no moving of
    // the rows into the target table. A call while a run is in progress is refused (with its
    // message in the result).
    ImportResult XLSBeolvas(ExportProgress *pbar, bool psilent);

    // Moves the rows of the working table into the target table in one statement: rows whose key
    // exists there update the defined columns, the others are inserted.
    void Veglegesit();

    bool running() const { return m_running; }

    // Tests and the command line may read workbooks through another opener.
    void setSheetOpener(SheetOpener opener) { m_opener = std::move(opener); }

    // Called after the header lines are in the lists, every 1000 rows and at the end of a run, so
    // a window can show them.
    void setListsChanged(std::function<void()> f) { listsChanged = std::move(f); }

    // When set, the lines of the processed (okeLine) or rejected (hibaLine) rows go there as they
    // come instead of into the lists: a run without a window need not keep them.
    void setLineSinks(std::function<void(const QString &)> oke, std::function<void(const QString &)> hiba)
    {
        okeLine = std::move(oke);
        hibaLine = std::move(hiba);
    }

private:
    struct RowWork;
    void runImport(ExportProgress *pbar, bool psilent);
    bool prepare();
    void readRows(sheet::SheetStream &book, ExportProgress *pbar, int &result, int &currentRow);
    bool checkRow(const QVector<sheet::StreamCell> &cells, RowWork &w);
    // v may change to the value as the column stores it; why gets the reason of a refusal.
    bool bindValue(const TXLSdef &d, const sheet::StreamCell *cell, QString &v, RowWork &w, QString &why);
    void readColumnShapes();
    bool dictionaryHas(const TXLSdef &d, const QString &value);
    // True when the row was stored; false when the database refused it (the row then rejected).
    bool storeRow(int rowNumber, RowWork &w);
    void writeLog();
    void addOke(const QString &pline);
    void addHiba(const QString &pline);
    void stopBeforeReading(const QString &message);
    void say(const QString &message) { m_result.messages << message; }
    void markWorkTable();
    void dropLeftWorkTables();
    void dropWorkTable();

    TXLSbeoparams m_beoparams;
    QString wtmpname;
    QStringList m_hiba;
    QStringList m_oke;
    std::function<void()> listsChanged;
    std::function<void(const QString &)> okeLine;
    std::function<void(const QString &)> hibaLine;

    SheetOpener m_opener;
    bool m_running = false;
    ImportResult m_result;       // the run's so far
    bool m_okeStarted = false;   // this run's processed-rows list has begun

    // One run's state.
    AXLSdef m_defs;
    QString m_maxoszlop;
    QString m_keyList;
    QString m_target;          // the table written to: beotabla, or the working table
    QStringList m_columns;     // the defined columns, each once, in definition order
    QStringList m_params;      // their parameter names
    QStringList m_keyColumns;  // the defined key columns in definition order
    QVector<int> m_defColumn;  // per definition: its place in m_columns
    QVector<int> m_defKey;     // per definition: its place in m_keyColumns, or -1
    QVector<int> m_defKind;    // per definition: how a value reaches its column (ColumnKind)
    qsizetype m_rowTextHint = 0;   // room for a row's collected text, from the rows before
    QVector<int> m_colScale;   // per defined column: the decimals a number keeps there, -1 for any
    QVector<bool> m_colBinary; // per defined column: it holds bytes (given as hex text)
    QVector<bool> m_colBound;  // per defined column: MySQL's BIT or YEAR, which take a whole number bound as one
    bool m_hasExistenceTest = false;
    bool m_upsert = false;     // rows go to the target through q_upsert (no existence test of their own)
    QSet<QString> m_seenKeys;  // all-or-nothing: keys already in the working table
    int m_inserted = 0;
    int m_updated = 0;
    QHash<QString, bool> m_dictionaryCache;
    QHash<const Query *, QVector<int>> m_paramSlots;   // per statement: parameter positions of the columns, then OLD_ keys

    std::unique_ptr<Query> q_select, q_insert, q_update, q_upsert, q_beoszot, qi_beolog;
};

// The file name of the list opened in the spreadsheet program: "TMP_oke_" + the time as
// yyyy_mm_dd_hh_nn_ss + ".CSV" in poutputpath (the current folder when empty).
QString importListFileName(const QString &poutputpath);

// Writes plines to pfile, one line each, ended by CR LF, in UTF-8. Raises InOutError.
void writeImportList(const QString &pfile, const QStringList &plines);

} // namespace kvarta
