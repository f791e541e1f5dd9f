#pragma once
// The list query builder's rules as plain functions: the field grid with its seven columns,
// filling it from VEZERLO rows or from the table's columns, what selecting a cell does (ranks and
// sort positions that close up, and/or cycling), the condition pieces of the operator list, and
// building the SELECT with its condition, field list and order. The window (listbuilderwindow.h)
// keeps the grid in a table widget and calls these.
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <optional>

#include "db/connection.h"

namespace kvarta {

// Columns of the field grid.
constexpr int xNO = 0;
constexpr int xMEZONEV = 1;
constexpr int xKELL = 2;
constexpr int xSORREND = 3;
constexpr int xANDOR = 4;
constexpr int xFELTETEL = 5;
constexpr int xMEZO = 6;
constexpr int cOSZLOPOK = 7;

extern const QString cBETUK;   // the ranks, "1" first
constexpr int cBETUKHOSSZ = 35;

// The headings of columns 0 to 5 (column 6 has none and is not shown).
QStringList mazsiHeadings();

// The field rows of the grid; row numbers in the functions below are the grid's own, 1 being the
// first field row (row 0 is the heading).
struct MazsiGrid {
    QVector<std::array<QString, cOSZLOPOK>> rows;

    int fieldRows() const { return int(rows.size()); }
    QString &cell(int col, int row) { return rows[row - 1][size_t(col)]; }
    const QString &cell(int col, int row) const { return rows.at(row - 1)[size_t(col)]; }
};

// The builder's counters.
struct MazsiCounters {
    int wrow = 1, wcol = 1;
    int wmaxkell = 0;    // 0 .. 35
    int wmaxorder = 0;
};

// One field definition of VEZERLO (SORREND order) or one column of the table.
struct MazsiField {
    QString label;   // MEGNEVEZES, or the column name
    QString name;    // MEZO, or the column name
};
// The grid for the fields: "No." 1, 2, ..., label, the hidden name, the other cells empty.
MazsiGrid mazsiGridFor(const QVector<MazsiField> &pfields);
MazsiField columnField(const QString &pcolumn);

// The counters on showing the builder again: they continue from the highest rank and sort
// position already in the grid, so that no new mark repeats one.
void resumeCounters(const MazsiGrid &pg, MazsiCounters &pc);

// Selecting the cell (pcol, prow). False when the selection is refused (column 1). A "Sor." cell
// that is not a number raises ConvertError.
bool sgSelectCell(MazsiGrid &pg, MazsiCounters &pc, int pcol, int prow);

// The operator list and the condition piece of an item for the trimmed values pv and pw. The
// values are written as text literals (quotes doubled).
QStringList lb_muvItems();
QString operatorOf(const QString &pitem);   // the item's first four characters, trimmed
QString conditionPiece(const QString &pitem, const QString &pv, const QString &pw);
// Appends the condition of pitem to the row's "Feltétel" cell (" and " before a "<>" piece,
// " or " before any other when the cell is not empty) and sets its "és/vagy" to "and".
void appendCondition(MazsiGrid &pg, int prow, const QString &pitem, const QString &pv, const QString &pw);

// The expression a row's condition cell pc gives for the qualified field pq (see the .cpp).
QString conditionExpression(const QString &pq, const QString &pc);

struct MazsiSql {
    QStringList lines;   // the text of the SQL box
    QString wmezok;      // the SELECT field list, "," between
    QString wpwhere;     // the condition
    QString worder;      // the ORDER BY list, " , " between
};
// Builds the SELECT of the table from the grid.
// Table and field names that need it are quoted for a pkind server (see sqlIdentifier).
MazsiSql buildMazsiSql(const MazsiGrid &pg, const QString &ptable, std::optional<DatabaseKind> pkind = std::nullopt);

// One field of the result of "Befejez".
struct TSelecter {
    QString mezonev;
    int kell = 0;        // the rank as an integer (a letter rank gives -1)
    int sorrend = 0;     // the sort position, 0 when none
    QString esvagy;
    QString feltetel;
};
// One entry per field row whose trimmed rank or condition is not empty, in row order.
QVector<TSelecter> buildSelected(const MazsiGrid &pg);

// "Új lekérdezés": empties "Feltétel", "Kell?" and "Sor." of every row; the counters go to 0.
void newQuery(MazsiGrid &pg, MazsiCounters &pc);

// The distinct-values look-up of a field, two lines.
QStringList distinctSql(const QString &pfield, const QString &ptable, std::optional<DatabaseKind> pkind = std::nullopt);

} // namespace kvarta
