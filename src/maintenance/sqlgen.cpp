/*
 * Writes the statements that store and delete rows of a table, using nothing but its column names.
 * The columns come from the catalogue of the connected server, are turned into statement lines,
 * and end up both in the shared work lists and in the queries passed in. Column and parameter
 * names are made separately: the first may be quoted for the server, the second must be readable
 * as a marker, so whatever binds values has to derive the names through the same rule.
 */
#include "maintenance/sqlgen.h"

#include "catalogue/fieldinfo.h"

#include "catalogue/tda.h"
#include "db/query.h"
#include "maintenance/controltables.h"


namespace kvarta {

namespace {
// The loop in sqlGenLines() ends each column line with a comma; this takes it off the last one.
void dropLastChar(QStringList &l)
{
    if (!l.isEmpty()) l.last().chop(1);
}


// A name that the statement parser reads as one parameter marker.
bool isMarkerName(const QString &n)
{
    if (n.isEmpty() || !(n.at(0).isLetter() || n.at(0) == u'_')) return false;
    for (QChar c : n)
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'$')) return false;
    return true;
}

// A column whose own name begins with this is encoded too, so a marker with this prefix is always
// an encoded name.
const QString encodedPrefix = QStringLiteral("Q__");

// The three lists run in parallel. Keys A and B with the prefix OLD_ give "WHERE A= :OLD_A" and
// "AND B= :OLD_B".
QStringList conditionLines(const QStringList &keys, const QStringList &names, const QStringList &params,
                           const QString &paramPrefix)
{
    QStringList out;
    for (int i = 0; i < keys.size(); ++i)
        out << (i == 0 ? QStringLiteral("WHERE ") : QStringLiteral("AND ")) + names.at(i) + QStringLiteral("= :")
                   + paramPrefix + params.at(i);
    return out;
}
} // namespace

// "A B" becomes Q__412042. With both "Nev" and "NEV" in the list, both are encoded, as Q__4E6576
// and Q__4E4556, which differ even where letter case is ignored. The result has one entry per
// column, in the same order.
QStringList paramNames(const QStringList &pcolumns)
{
    QStringList out;
    for (const QString &c : pcolumns) {
        bool clash = false;
        for (const QString &o : pcolumns)
            clash = clash || (o != c && o.compare(c, Qt::CaseInsensitive) == 0);
        out << ((isMarkerName(c) && !clash && !c.startsWith(encodedPrefix, Qt::CaseInsensitive))
                    ? c
                    : encodedPrefix + QString::fromLatin1(c.toUtf8().toHex().toUpper()));
    }
    return out;
}

// Table T with columns A and B and key A gives the insert lines "INSERT INTO T (", "A,", "B", ")
// VALUES (", ":A,", ":B", ")" and the update lines "UPDATE T SET", "A= :A,", "B= :B", "WHERE A=
// :OLD_A".
GeneratedStatements sqlGenLines(const QString &ptable, const QStringList &pcolumns, const QString &pkey,
                                std::optional<DatabaseKind> pkind, const QStringList &pcomputed)
{
    GeneratedStatements g;
    const QString table = sqlIdentifier(ptable, pkind);
    const QStringList params = paramNames(pcolumns);
    g.update << QStringLiteral("UPDATE ") + table + QStringLiteral(" SET");
    g.insert << QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (");
    g.del << QStringLiteral("DELETE FROM ") + table;
    QStringList values{QStringLiteral(") VALUES (")};
    for (int i = 0; i < pcolumns.size(); ++i) {
        if (pcomputed.contains(pcolumns.at(i))) continue;
        const QString c = sqlIdentifier(pcolumns.at(i), pkind);
        g.insert << c + u',';
        g.update << c + QStringLiteral("= :") + params.at(i) + u',';
        values << u':' + params.at(i) + u',';
    }
    dropLastChar(g.insert);
    dropLastChar(g.update);
    dropLastChar(values);
    g.insert << values << QStringLiteral(")");

    QStringList keys;
    const QString key = pkey.trimmed();
    if (!key.isEmpty()) {
        for (const QString &k : key.split(u',')) keys << k.trimmed();
    } else {
        keys = pcolumns;
    }
    QStringList keyNames, keyParams;
    for (const QString &k : keys) {
        keyNames << sqlIdentifier(k, pkind);
        // The comparison is exact, including case. A key that is not among the columns gets its
        // parameter name on its own, without the check for clashes.
        const int at = int(pcolumns.indexOf(k));
        keyParams << (at >= 0 ? params.at(at) : paramNames({k}).at(0));
    }
    // An update may change the key itself, so the row is found by its earlier values. A delete has
    // no new values and uses the plain names.
    g.update << conditionLines(keys, keyNames, keyParams, QStringLiteral("OLD_"));
    g.del << conditionLines(keys, keyNames, keyParams, QString());
    return g;
}

namespace {
// The database kind whose catalogue and quoting the statements follow; none without a connection.
std::optional<DatabaseKind> statementKind(Query *pfallback)
{
    // The fallback's connection is asked only when the catalogue has no kind, and counts only once
    // it has a driver.
    if (const std::optional<DatabaseKind> k = catalogueKind()) return k;
    const Connection *c = pfallback ? pfallback->connection() : nullptr;
    if (c && !c->driverId().isEmpty()) return c->kind();
    return std::nullopt;
}
} // namespace

QStringList catalogueColumns(const QString &ptable, Query *pfallback)
{
    Tda &d = da();
    if (statementKind(pfallback) == DatabaseKind::MySql) return MYTableColumns(ptable);
    const bool ib = statementKind(pfallback) == DatabaseKind::Firebird;
    Query &q = ib ? *d.q_IBtabledef : *d.q_MStabledef;
    // The borrowed connection stays on the shared catalogue query after this call.
    if (!q.connection() && pfallback) q.setConnection(pfallback->connection());
    QParamOpen(q, {ib ? QStringLiteral("tname") : QStringLiteral("ptable")}, {ptable}, 0);
    QStringList cols;
    const QString column = ib ? QStringLiteral("FIELD_NAME") : QStringLiteral("NAME");
    for (q.first(); !q.eof(); q.next()) cols << catalogueName(q, column);
    q.close();
    return cols;
}

void SQLGen(const QString &ptable, Query *pinsert, Query *pupdate, Query *pdelete, const QString &pkey)
{
    Query *fallback = pinsert ? pinsert : pupdate ? pupdate : pdelete;
    const GeneratedStatements g = sqlGenLines(ptable, catalogueColumns(ptable, fallback), pkey, statementKind(fallback),
                                              ComputedColumns(ptable));
    MaintenanceModule &m = MaintenanceModule::attach(da());
    m.winsert = g.insert;
    m.wupdate = g.update;
    m.wdelete = g.del;
    // Keeps the part from ") VALUES (" on, without the closing bracket: ") VALUES (", ":A,", ":B"
    // in the example above.
    m.walues = g.insert.mid(g.insert.indexOf(QStringLiteral(") VALUES (")));
    m.walues.removeLast();
    if (pinsert) pinsert->setSql(m.winsert);
    if (pupdate) pupdate->setSql(m.wupdate);
    if (pdelete) pdelete->setSql(m.wdelete);
}

} // namespace kvarta
