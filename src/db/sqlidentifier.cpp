/*
 * Decides whether a table or column name can stand bare in a statement and quotes it in the
 * server's own way if not. sqlIdentifier asks isPlainIdentifier, which checks the characters first
 * and then looks the name up in a list of reserved words, one list for Firebird and one for the
 * other servers and the unknown one. The name must be a single part: a dot is not a plain
 * character, so on SQL Server dbo.Orders would come out as [dbo.Orders], one name instead of two.
 */
#include "db/sqlidentifier.h"

#include <QSet>

namespace kvarta {

namespace {

// Words that Firebird reserves: a column named so must be quoted.
const QSet<QString> &firebirdReserved()
{
    // Built once, on the first call, and then shared. The words are in upper case, so a lookup
    // must bring the name to upper case first.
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
    // Kept apart from the Firebird list because the words differ: KEY and TOP are only here, while
    // VALUE and DAY are only in the other.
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

// Plain ranges instead of QChar::isLetter, which also accepts accented letters; a name with one of
// those gets quoted.
bool isAsciiLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// A name the server reads back exactly as written without quotes.
bool isPlainIdentifier(const QString &n, std::optional<DatabaseKind> pkind)
{
    // An empty name is not plain either, so it comes back as a pair of quotes.
    if (n.isEmpty()) return false;
    const bool ib = pkind == DatabaseKind::Firebird;
    const QChar first = n.at(0);
    // Firebird turns unquoted names into upper case, so only names already in upper case survive
    // bare: ORDERS stays, while Orders must be quoted. For the others either case will do, and a
    // leading underscore too. A digit in first place means quoting everywhere.
    if (!(ib ? (first >= u'A' && first <= u'Z') : (isAsciiLetter(first) || first == u'_'))) return false;
    for (QChar c : n) {
        const bool ok = ib ? ((c >= u'A' && c <= u'Z') || isAsciiDigit(c) || c == u'_' || c == u'$')
                           : (isAsciiLetter(c) || isAsciiDigit(c) || c == u'_' || c == u'$' || c == u'#' || c == u'@');
        if (!ok) return false;
    }
    // Upper-casing matters for the other servers, where "order" has passed the character test and
    // must still be found as ORDER.
    return !(ib ? firebirdReserved() : commonReserved()).contains(n.toUpper());
}

} // namespace

QString sqlIdentifier(const QString &pname, std::optional<DatabaseKind> pkind)
{
    if (isPlainIdentifier(pname, pkind)) return pname;
    // Doubling the closing bracket keeps it part of the name: a]b becomes [a]]b]. The opening one
    // needs no doubling. The copy is there because replace changes the string it is called on.
    if (pkind == DatabaseKind::SqlServer) return u'[' + QString(pname).replace(u']', QLatin1String("]]")) + u']';
    // Backticks, since MySQL by default reads double quotes as a string literal.
    if (pkind == DatabaseKind::MySql) return u'`' + QString(pname).replace(u'`', QLatin1String("``")) + u'`';
    // Firebird and the unknown server: a"b becomes "a""b".
    return u'"' + QString(pname).replace(u'"', QLatin1String("\"\"")) + u'"';
}

} // namespace kvarta
