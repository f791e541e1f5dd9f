#include "maintenance/sqlgen.h"

#include "catalogue/fieldinfo.h"

#include "catalogue/tda.h"
#include "db/query.h"
#include "maintenance/controltables.h"

#include <QSet>

namespace kvarta {

namespace {
void dropLastChar(QStringList &l)
{
    if (!l.isEmpty()) l.last().chop(1);
}


// Words that Firebird reserves: a column named so must be quoted.
const QSet<QString> &firebirdReserved()
{
    static const QSet<QString> words = [] {
        QSet<QString> w;
        for (const char *x :
             {"ADD", "ADMIN", "ALL", "ALTER", "AND", "ANY", "AS", "AT", "AVG", "BEGIN", "BETWEEN", "BIGINT", "BIT_LENGTH",
              "BLOB", "BOOLEAN", "BOTH", "BY", "CASE", "CAST", "CHAR", "CHAR_LENGTH", "CHARACTER", "CHARACTER_LENGTH",
              "CHECK", "CLOSE", "COLLATE", "COLUMN", "COMMIT", "CONNECT", "CONSTRAINT", "CORR", "COUNT", "COVAR_POP",
              "COVAR_SAMP", "CREATE", "CROSS", "CURRENT", "CURRENT_CONNECTION", "CURRENT_DATE", "CURRENT_ROLE",
              "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_TRANSACTION", "CURRENT_USER", "CURSOR", "DATE", "DAY",
              "DEC", "DECIMAL", "DECLARE", "DEFAULT", "DELETE", "DELETING", "DETERMINISTIC", "DISCONNECT", "DISTINCT",
              "DOUBLE", "DROP", "ELSE", "END", "ESCAPE", "EXECUTE", "EXISTS", "EXTERNAL", "EXTRACT", "FALSE", "FETCH",
              "FILTER", "FLOAT", "FOR", "FOREIGN", "FROM", "FULL", "FUNCTION", "GDSCODE", "GLOBAL", "GRANT", "GROUP",
              "HAVING", "HOUR", "IN", "INDEX", "INNER", "INSENSITIVE", "INSERT", "INSERTING", "INT", "INTEGER", "INTO",
              "IS", "JOIN", "LEADING", "LEFT", "LIKE", "LONG", "LOWER", "MAX", "MERGE", "MIN", "MINUTE", "MONTH",
              "NATIONAL", "NATURAL", "NCHAR", "NO", "NOT", "NULL", "NUMERIC", "OCTET_LENGTH", "OF", "OFFSET", "ON",
              "ONLY", "OPEN", "OR", "ORDER", "OUTER", "OVER", "PARAMETER", "PLAN", "POSITION", "POST_EVENT",
              "PRECISION", "PRIMARY", "PROCEDURE", "RDB$DB_KEY", "RDB$RECORD_VERSION", "REAL", "RECORD_VERSION",
              "RECREATE", "RECURSIVE", "REFERENCES", "RELEASE", "RETURN", "RETURNING_VALUES", "RETURNS", "REVOKE",
              "RIGHT", "ROLLBACK", "ROW", "ROW_COUNT", "ROWS", "SAVEPOINT", "SCROLL", "SECOND", "SELECT", "SENSITIVE",
              "SET", "SIMILAR", "SMALLINT", "SOME", "SQLCODE", "SQLSTATE", "START", "STDDEV_POP", "STDDEV_SAMP", "SUM",
              "TABLE", "THEN", "TIME", "TIMESTAMP", "TO", "TRAILING", "TRIGGER", "TRIM", "TRUE", "UNION", "UNIQUE",
              "UNKNOWN", "UPDATE", "UPDATING", "UPPER", "USER", "USING", "VALUE", "VALUES", "VAR_POP", "VAR_SAMP",
              "VARCHAR", "VARIABLE", "VARYING", "VIEW", "WHEN", "WHERE", "WHILE", "WITH", "YEAR"})
            w.insert(QString::fromLatin1(x));
        return w;
    }();
    return words;
}

// Words that SQL Server and MySQL reserve and a table is likely to use as a column name.
const QSet<QString> &commonReserved()
{
    static const QSet<QString> words = [] {
        QSet<QString> w;
        for (const char *x : {"ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "BETWEEN", "BY", "CASE", "CHECK",
                              "COLUMN", "CREATE", "CROSS", "CURRENT", "DATABASE", "DEFAULT", "DELETE", "DESC",
                              "DISTINCT", "DROP", "ELSE", "END", "EXEC", "EXISTS", "FILE", "FOR", "FOREIGN", "FROM",
                              "FULL", "FUNCTION", "GRANT", "GROUP", "HAVING", "IN", "INDEX", "INNER", "INSERT", "INTO",
                              "IS", "JOIN", "KEY", "LEFT", "LIKE", "NOT", "NULL", "OF", "ON", "OR", "ORDER", "OUTER",
                              "PRIMARY", "PROCEDURE", "PUBLIC", "REFERENCES", "RIGHT", "SELECT", "SET", "TABLE",
                              "THEN", "TO", "TOP", "TRAN", "TRANSACTION", "UNION", "UNIQUE", "UPDATE", "USER",
                              "VALUES", "VIEW", "WHEN", "WHERE", "WITH"})
            w.insert(QString::fromLatin1(x));
        return w;
    }();
    return words;
}

bool isAsciiLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// A name the server reads back exactly as written without quotes.
bool isPlainIdentifier(const QString &n, std::optional<DatabaseKind> pkind)
{
    if (n.isEmpty()) return false;
    const bool ib = pkind == DatabaseKind::Firebird;
    const QChar first = n.at(0);
    if (!(ib ? (first >= u'A' && first <= u'Z') : (isAsciiLetter(first) || first == u'_'))) return false;
    for (QChar c : n) {
        const bool ok = ib ? ((c >= u'A' && c <= u'Z') || isAsciiDigit(c) || c == u'_' || c == u'$')
                           : (isAsciiLetter(c) || isAsciiDigit(c) || c == u'_' || c == u'$' || c == u'#' || c == u'@');
        if (!ok) return false;
    }
    return !(ib ? firebirdReserved() : commonReserved()).contains(n.toUpper());
}

// A name that the statement parser reads as one parameter marker.
bool isMarkerName(const QString &n)
{
    if (n.isEmpty() || !(n.at(0).isLetter() || n.at(0) == u'_')) return false;
    for (QChar c : n)
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'$')) return false;
    return true;
}

const QString encodedPrefix = QStringLiteral("Q__");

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

QString sqlIdentifier(const QString &pname, std::optional<DatabaseKind> pkind)
{
    if (isPlainIdentifier(pname, pkind)) return pname;
    if (pkind == DatabaseKind::SqlServer) return u'[' + QString(pname).replace(u']', QLatin1String("]]")) + u']';
    if (pkind == DatabaseKind::MySql) return u'`' + QString(pname).replace(u'`', QLatin1String("``")) + u'`';
    return u'"' + QString(pname).replace(u'"', QLatin1String("\"\"")) + u'"';
}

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
        const int at = int(pcolumns.indexOf(k));
        keyParams << (at >= 0 ? params.at(at) : paramNames({k}).at(0));
    }
    g.update << conditionLines(keys, keyNames, keyParams, QStringLiteral("OLD_"));
    g.del << conditionLines(keys, keyNames, keyParams, QString());
    return g;
}

namespace {
// The database kind whose catalogue and quoting the statements follow; none without a connection.
std::optional<DatabaseKind> statementKind(Query *pfallback)
{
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
    m.walues = g.insert.mid(g.insert.indexOf(QStringLiteral(") VALUES (")));
    m.walues.removeLast();
    if (pinsert) pinsert->setSql(m.winsert);
    if (pupdate) pupdate->setSql(m.wupdate);
    if (pdelete) pdelete->setSql(m.wdelete);
}

} // namespace kvarta
