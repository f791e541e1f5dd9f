#pragma once
// What a fresh connection puts into the two table lists of the main window.
#include <QString>
#include <QStringList>

namespace kvarta {

// Whether the first three characters of the name are exactly "TMP" (case-sensitive).
bool startsWithTmp(const QString &name);

struct TableLists {
    QStringList tablak;        // items of the "Tables" drop-down (cb_tablak), in list order
    QStringList selectTables;  // items of the "Save database" check list (cb_selecttable)
    QStringList wsql;          // the work list after qualifiers were removed
};

// names: table and view names as the server lists them ("owner.name" where it has owners).
// noOpenTmp: "No table like  "TMP%"" is checked.
// A TMP name is kept out of the drop-down only while it is unqualified; every other name loses
// everything up to its last "." and goes into the drop-down. Any resulting entry without "$"
// goes into the check list.
TableLists buildTableLists(const QStringList &names, bool noOpenTmp);

// The order in which the program's sorted lists show their items: case-insensitive, ties
// broken case-sensitively.
QStringList sortedForList(QStringList items);

} // namespace kvarta
