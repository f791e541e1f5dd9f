#pragma once
// Questions the master-data window asks the server instead of walking the rows of a big table:
// where a row stands in the window's order, and the first row matching the longest prefix of a
// search text. Plain statement builders; the window runs them.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <optional>

#include "db/connection.h"

namespace kvarta {

// One term of an ORDER BY: a column name as it stands in a statement, and its direction. Both
// servers put NULLs first ascending and last descending.
struct OrderTerm {
    QString column;
    bool descending = false;
};

// A condition with named parameters and their values.
struct BoundCondition {
    QString sql;
    QStringList params;
    QVariantList values;
};

// True for the rows that come before the row whose values of the order terms are values, when
// the terms order the rows completely (the key columns are among them). Parameters :KV1, :KV2 ...
BoundCondition rowsBefore(const QVector<OrderTerm> &terms, const QVariantList &values);

// The statement counting the rows of "FROM table where" that come before a row: its position
// (0-based) in that order. where is empty or a "WHERE ..." text.
QStringList positionSql(const QString &table, const QString &where, const BoundCondition &before);

// The statement giving the length of the longest prefix of text (at most maxLength characters)
// that some row's column starts with, letter case not minded; one pass over the rows. Parameters
// :KP1 (the longest) ... :KPn; returns the lines and fills params/values.
QStringList longestPrefixSql(const QString &table, const QString &where, const QString &column,
                             const QString &text, int maxLength, std::optional<DatabaseKind> kind,
                             QStringList &params, QVariantList &values);

// The statement reading the order values of the first row, in the order terms, whose column
// starts with prefix (letter case not minded). Parameter :KPFX.
QStringList firstWithPrefixSql(const QString &table, const QString &where, const QString &column,
                               const QVector<OrderTerm> &terms, std::optional<DatabaseKind> kind);
// The value bound to :KPFX for prefix.
QVariant prefixParam(const QString &prefix, std::optional<DatabaseKind> kind);

} // namespace kvarta
