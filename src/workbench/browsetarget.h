#pragma once
// Which table "Browse" opens when the "Tables" list has none chosen.
#include <QString>
#include <QStringList>

namespace kvarta {

// The first of: the table chosen in the "Tables" list, the one chosen in the Objects panel, the
// one the command area names at its cursor. Empty: nothing is chosen, the user is to be asked.
QString browseTarget(const QString &listed, const QString &objectsChoice, const QString &commandTable);

// The table of tables the command area points at with its cursor (line and column 0-based): the
// word under the cursor when it names one, else the first one the statement under the cursor
// names after FROM, JOIN, INTO, UPDATE or TABLE. Names match regardless of case unless quoted;
// the result is spelt as in tables. Empty when there is none.
QString commandAreaTable(const QStringList &lines, int line, int column, const QStringList &tables);

} // namespace kvarta
