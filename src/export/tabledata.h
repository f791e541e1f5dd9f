#pragma once
// "Save tables": the data of chosen tables as INSERT scripts, all into one file or one file per
// table, each table read by the script runner ("Select * From" the table) and written by SQLbe.
// The "Save database" page's handlers call these; they hold no widgets.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "util/prompt.h"

namespace kvarta {

class Query;
class ScriptRunner;
struct ScriptRunOptions;

// One item of the page's table check list (cb_selecttable).
struct TableCheckItem {
    QString name;
    bool checked = false;
};

// The inputs of the "Save database" page, with the page's initial states.
struct SaveTablesPage {
    QString fileName;              // e_saveall, as typed
    bool oneFile = true;           // rb_1file "1 file / all tables"; false: rb_sokfile "1 file / table"
    bool withDelete = true;        // cb_withdelete: each table's script starts with "Delete From"
    bool ignoreTmp = true;         // cb_notmp: "Select all" leaves TMP tables unchecked
    bool overwrite = true;         // cb_overwrite: replace rather than extend existing files
    QList<TableCheckItem> tables;  // cb_selecttable, in list order
};


// "Select all": every item checked, then the TMP ones unchecked when ignoreTmp is set.
void selectAllTables(SaveTablesPage &page);
// "Select none".
void selectNoTables(SaveTablesPage &page);

// The save dialog of "Script file name", proposing the connection's database parameter + ".SQL".
FileDialogRequest tableScriptDialogRequest(const QString &databaseParam);
// Asks for the target through the prompter; empty when the user cancelled (e_saveall keeps its text).
QString chooseTableScriptFile(const QString &databaseParam);

// Whether the page names a target file (its text, trimmed, is not empty). Without one "Go" only
// moves the focus to "Script file name".
bool tableScriptFileGiven(const SaveTablesPage &page);

// The file a table's script goes to. One file: the trimmed file name F. One file per table: F
// without its last four characters (the extension) + "_" + the table in upper case + ".sql", so
// C:\DATA\SHOP.GDB.SQL and ORDERS give C:\DATA\SHOP.GDB_ORDERS.sql.
QString tableScriptFile(const QString &fileName, bool oneFile, const QString &table);

// The two command-area lines that read a table: "Select *" and "From " + table in upper case + ";"
// (the name as given when keepCase).
QStringList tableSelectLines(const QString &table, bool keepCase = false);

// "Go": for every checked table in list order (names upper-cased, except on a server whose
// table names are case-sensitive, see tableNamesCaseSensitive), puts its SELECT into the command
// area (through showCommand, when given), runs it through runner and writes the open result with
// SQLbe: one file for all tables (started empty at the first checked table when overwriting,
// extended otherwise) or one file per table (replaced when overwriting). Tables without rows write
// nothing. q_sql1 must be the runner's result query; it is walked forward only, so a table of any size is never held
// in memory, and it is closed at the end, also when the save fails.
// The one file for all tables takes the place of the old one only when every table has been
// written; a file per table when its table has been written. A failure leaves the old file whole.
// Does nothing and returns false when no file name is given. Errors propagate: a failing SELECT,
// which the runner has logged, ends the save with SilentAbort (as "Abort after error" does), a
// row that cannot be read raises its DatabaseError, a file error its InOutError; the tables after
// it are not written.
bool saveTableScripts(const SaveTablesPage &page, Query &q_sql1, ScriptRunner &runner,
                      const ScriptRunOptions &options,
                      const std::function<void(const QStringList &)> &showCommand = {});

// "Compare databases": the plain message "not ready yet".
void showCompareNotReady();

} // namespace kvarta
