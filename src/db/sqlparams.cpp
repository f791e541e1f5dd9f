#include "db/sqlparams.h"

#include <QRegularExpression>

namespace kvarta {

namespace {
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }
bool isIdentStart(QChar c) { return c.isLetter() || c == u'_'; }

// The first words of a text, upper-cased, skipping leading blanks, comments and "(".
QStringList leadingWords(const QString &sql, int count)
{
    QStringList words;
    const int n = sql.size();
    int i = 0;
    while (i < n && words.size() < count) {
        const QChar c = sql.at(i);
        if (c.isSpace() || c == u'(') { ++i; continue; }
        if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            while (i < n && sql.at(i) != u'\n') ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            continue;
        }
        int j = i;
        while (j < n && isIdentChar(sql.at(j))) ++j;
        if (j == i) break;
        words << sql.mid(i, j - i).toUpper();
        i = j;
    }
    return words;
}
} // namespace

ParsedSql parseSqlParams(const QString &sql)
{
    ParsedSql out;
    if (isProceduralBody(sql)) {
        out.positional = sql;
        return out;
    }
    const int n = sql.size();
    out.positional.reserve(n);
    int i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == u'\'' || c == u'"' || c == u'`') {
            // literal or quoted identifier; a doubled quote stays inside
            int j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            const int end = qMin(j + 1, n);
            out.positional += QStringView(sql).mid(i, end - i);
            i = end;
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            int j = sql.indexOf(u'\n', i);
            if (j < 0) j = n;
            out.positional += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            int j = sql.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out.positional += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == u':' && i + 1 < n && isIdentStart(sql.at(i + 1))
                   && (i == 0 || (!isIdentChar(sql.at(i - 1)) && sql.at(i - 1) != u':'))) {
            int j = i + 1;
            while (j < n && isIdentChar(sql.at(j))) ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            int idx = -1;
            for (int k = 0; k < out.names.size(); ++k)
                if (out.names.at(k).compare(name, Qt::CaseInsensitive) == 0) { idx = k; break; }
            if (idx < 0) { idx = int(out.names.size()); out.names << name; }
            out.markerParams << idx;
            out.positional += u'?';
            i = j;
        } else {
            out.positional += c;
            ++i;
        }
    }
    return out;
}

bool isProceduralBody(const QString &sql)
{
    const QStringList w = leadingWords(sql, 5);
    if (w.isEmpty()) return false;
    if (w.value(0) == QLatin1String("EXECUTE") && w.value(1) == QLatin1String("BLOCK")) return true;
    if (w.value(0) != QLatin1String("CREATE") && w.value(0) != QLatin1String("ALTER")
        && w.value(0) != QLatin1String("RECREATE"))
        return false;
    static const QStringList bodies = {QStringLiteral("TRIGGER"), QStringLiteral("PROCEDURE"),
                                       QStringLiteral("FUNCTION"), QStringLiteral("PACKAGE")};
    for (int k = 1; k < w.size(); ++k)
        if (bodies.contains(w.at(k))) return true;
    return false;
}

StatementKind statementKind(const QString &sql)
{
    const QStringList w = leadingWords(sql, 2);
    const QString first = w.value(0);
    if (first == QLatin1String("SELECT")) return StatementKind::Select;
    static const QStringList dml = {QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
                                    QStringLiteral("DELETE"), QStringLiteral("MERGE"),
                                    QStringLiteral("UPSERT"), QStringLiteral("REPLACE")};
    if (dml.contains(first)) return StatementKind::Dml;
    if (first == QLatin1String("EXECUTE") && w.value(1) == QLatin1String("PROCEDURE"))
        return StatementKind::Dml;
    return StatementKind::Other;
}

} // namespace kvarta
