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

// The statement giving, in one pass over the rows, the two upper-case values of the column that
// a text would stand between in a sorted list: the greatest not above it and the least not below
// it (parameter :KT, the text in upper case). Whatever prefix of the text some row starts with,
// one of the two starts with it too.
QStringList neighboursSql(const QString &table, const QString &where, const QString &column);
// The length of the longest prefix of text (letter case not minded) that a or b starts with.
int commonPrefixLength(const QString &text, const QVariant &a, const QVariant &b);

// The statement reading the order values of the first row, in the order terms, whose column
// starts with prefix (letter case not minded). Parameter :KPFX.
QStringList firstWithPrefixSql(const QString &table, const QString &where, const QString &column,
                               const QVector<OrderTerm> &terms, std::optional<DatabaseKind> kind);
// The value bound to :KPFX for prefix.
QVariant prefixParam(const QString &prefix, std::optional<DatabaseKind> kind);

} // namespace kvarta
