#pragma once
// The INSERT, UPDATE and DELETE statements of a maintained table, generated from its catalogue
// columns. Every value is a named parameter (the column's name; "OLD_" + key column for the values
// the row had before editing), so nothing a user types ever becomes statement text.
#include <QString>
#include <QStringList>
#include <optional>

#include "db/connection.h"
#include "db/sqlidentifier.h"

namespace kvarta {

class Query;

struct GeneratedStatements {
    QStringList insert;
    QStringList update;
    QStringList del;
};

// The parameter name of each column: the column name itself, except for a name that cannot be
// a parameter marker (blanks, signs, a leading digit) or that another column of the list differs
// from only by letter case; those get "Q__" + the hexadecimal UTF-8 bytes of the name, which
// paramColumn() reads back.
QStringList paramNames(const QStringList &pcolumns);

// The statements' lines for table ptable with columns pcolumns (catalogue order). pkey is a
// comma-separated key list; an empty one makes every column a key column. Names that need quoting
// on a pkind server are quoted. Columns of pcomputed (values the database computes) are neither
// inserted nor set; they may still be key columns of the condition.
GeneratedStatements sqlGenLines(const QString &ptable, const QStringList &pcolumns, const QString &pkey,
                                std::optional<DatabaseKind> pkind = DatabaseKind::Firebird,
                                const QStringList &pcomputed = {});

// The table's columns in catalogue order, by the driver of the data module's connection
// (Firebird: q_IBtabledef, otherwise q_MStabledef). A catalogue query without a connection takes
// the one of pfallback.
QStringList catalogueColumns(const QString &ptable, Query *pfallback = nullptr);

// Sets the statement texts of the given queries (any may be null); the lines are assembled in the
// data module's work lists winsert, walues, wupdate, wdelete. Computed columns are left out of
// the insert and of the update's SET list.
void SQLGen(const QString &ptable, Query *pinsert, Query *pupdate, Query *pdelete, const QString &pkey);

} // namespace kvarta
