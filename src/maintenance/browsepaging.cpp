/*
 * Builds SQL text and bound values that find a row by search text and count its place in a sorted
 * table without fetching the rows before it. For a search, the two results of neighboursSql go to
 * commonPrefixLength, the prefix of that length goes through prefixParam into firstWithPrefixSql,
 * and the order values read there can feed rowsBefore and then positionSql. Nothing is executed or
 * kept between calls, so the same terms and database kind must be passed throughout.
 */
#include "maintenance/browsepaging.h"

namespace kvarta {

namespace {

// A non-blank where must begin with the five letters of WHERE, since they are cut off by count.
QString andWhere(const QString &where, const QString &condition)
{
    const QString w = where.trimmed();
    if (w.isEmpty()) return QStringLiteral("WHERE ") + condition;
    // The window's own condition is kept whole: an OR in it must not bind to ours.
    return QStringLiteral("WHERE (") + w.mid(5).trimmed() + QStringLiteral(") AND ") + condition;
}

// An unset kind compares unequal, so it takes the Firebird branches.
bool isMySql(std::optional<DatabaseKind> kind) { return kind == DatabaseKind::MySql; }

// The column starts with the parameter, letter case not minded.
QString startsWith(const QString &column, const QString &param, std::optional<DatabaseKind> kind)
{
    // MySQL: LIKE with the pattern made from the prefix ("\" escapes % and _); Firebird: STARTING WITH.
    if (isMySql(kind)) return QStringLiteral("UPPER(%1) LIKE %2").arg(column, param);
    return QStringLiteral("UPPER(%1) STARTING WITH %2").arg(column, param);
}

} // namespace

// For NAME, ID ascending with values B, 7, a row comes before if NAME is below B or null, or if
// NAME equals B and ID is below 7 or null. A value missing from the list counts as NULL.
BoundCondition rowsBefore(const QVector<OrderTerm> &terms, const QVariantList &values)
{
    BoundCondition c;
    QStringList alternatives;
    QStringList equalSoFar;
    for (int i = 0; i < terms.size(); ++i) {
        const OrderTerm &t = terms.at(i);
        const QVariant v = values.value(i);
        const QString p = QStringLiteral(":KV%1").arg(i + 1);
        QString before;
        if (v.isNull()) {
            // NULLs come first ascending: nothing is before one; last descending: every value is.
            if (t.descending) before = t.column + QStringLiteral(" IS NOT NULL");
        } else {
            before = t.descending ? QStringLiteral("%1 > %2").arg(t.column, p)
                                  : QStringLiteral("(%1 < %2 OR %1 IS NULL)").arg(t.column, p);
        }
        if (!before.isEmpty()) alternatives << QStringLiteral("(") + (equalSoFar + QStringList{before}).join(QStringLiteral(" AND ")) + u')';
        // Added only after this term's alternative is built, so each alternative demands equality
        // on the earlier terms alone.
        equalSoFar << (v.isNull() ? t.column + QStringLiteral(" IS NULL") : QStringLiteral("%1 = %2").arg(t.column, p));
        if (!v.isNull()) {
            // NULL terms bind nothing, so the names may skip a number, but params and values stay
            // paired.
            c.params << p.mid(1);
            c.values << v;
        }
    }
    c.sql = alternatives.isEmpty() ? QStringLiteral("1 = 0") : u'(' + alternatives.join(QStringLiteral(" OR ")) + u')';
    return c;
}

QStringList positionSql(const QString &table, const QString &where, const BoundCondition &before)
{
    return {QStringLiteral("SELECT COUNT(*) FROM ") + table, andWhere(where, before.sql)};
}

QVariant prefixParam(const QString &prefix, std::optional<DatabaseKind> kind)
{
    const QString upper = prefix.toUpper();
    if (!isMySql(kind)) return upper;
    QString p = upper;
    // The backslash is doubled first; later it would double the escapes added for % and _. A_B
    // becomes A\_B%.
    p.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
    return p + u'%';
}

QStringList neighboursSql(const QString &table, const QString &where, const QString &column)
{
    // The column's upper-case form is made once per row, in a derived table; one pass, no sort.
    return {QStringLiteral("SELECT MAX(CASE WHEN KV_U <= :KT THEN KV_U END), MIN(CASE WHEN KV_U >= :KT THEN KV_U END)"),
            QStringLiteral("FROM (SELECT UPPER(%1) KV_U FROM %2").arg(column, table), where + QStringLiteral(") KV_P")};
}

// Only text is upper-cased here, so a and b must already be. For "kova", KOSA gives 2 and KOVACS
// 4, so the result is 4; two NULLs give 0.
int commonPrefixLength(const QString &text, const QVariant &a, const QVariant &b)
{
    const QString t = text.toUpper();
    int best = 0;
    for (const QVariant &v : {a, b}) {
        if (v.isNull()) continue;
        const QString s = v.toString();
        int n = 0;
        while (n < t.size() && n < s.size() && s.at(n) == t.at(n)) ++n;
        best = qMax(best, n);
    }
    return best;
}

QStringList firstWithPrefixSql(const QString &table, const QString &where, const QString &column,
                               const QVector<OrderTerm> &terms, std::optional<DatabaseKind> kind)
{
    // Columns are selected in term order, matching the values rowsBefore expects; terms must not
    // be empty.
    QStringList cols, order;
    for (const OrderTerm &t : terms) {
        cols << t.column;
        order << t.column + (t.descending ? QStringLiteral(" DESC") : QString());
    }
    QStringList lines{QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + table,
                      andWhere(where, startsWith(column, QStringLiteral(":KPFX"), kind)),
                      QStringLiteral("ORDER BY ") + order.join(QStringLiteral(", "))};
    lines << (isMySql(kind) ? QStringLiteral("LIMIT 1") : QStringLiteral("ROWS 1"));
    return lines;
}

} // namespace kvarta
