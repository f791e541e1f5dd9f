/*
 * Prepares statement text for execution: replaces named markers by "?" and sorts statements by
 * their leading words. The scanner supplies the tokens and words, so this code does no lexing
 * itself.
 */
#include "db/sqlparams.h"

#include "db/sqlscanner.h"

namespace kvarta {

ParsedSql parseSqlParams(const QString &sql)
{
    ParsedSql out;
    // Names with a colon in such a body are its own variables, so the text passes unchanged and
    // names stays empty.
    if (isProceduralBody(sql)) {
        out.positional = sql;
        return out;
    }
    out.positional.reserve(sql.size());
    for (const SqlToken &t : sqlTokens(sql)) {
        const QStringView text = QStringView(sql).mid(t.start, t.length);
        // "?" stays as written; only named markers become parameters.
        if (t.kind != SqlToken::Parameter || t.length < 2) {
            out.positional += text;
            continue;
        }
        const QString name = text.mid(1).toString();
        int idx = -1;
        for (int k = 0; k < out.names.size(); ++k)
            if (out.names.at(k).compare(name, Qt::CaseInsensitive) == 0) { idx = k; break; }
        if (idx < 0) { idx = int(out.names.size()); out.names << name; }
        // One entry per replaced marker, pointing into names. With :id, :ID and :x, names is id, x
        // and markerParams is 0, 0, 1; the first spelling is kept.
        out.markerParams << idx;
        out.positional += u'?';
    }
    return out;
}

bool isProceduralBody(const QString &sql)
{
    // Five words leave room for longer openings: in CREATE OR ALTER TRIGGER the deciding word is
    // the fourth.
    const QStringList w = sqlLeadingWords(sql, 5);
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
    const QStringList w = sqlLeadingWords(sql, 2);
    const QString first = w.value(0);
    if (first == QLatin1String("SELECT")) return StatementKind::Select;
    static const QStringList dml = {QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
                                    QStringLiteral("DELETE"), QStringLiteral("MERGE"),
                                    QStringLiteral("UPSERT"), QStringLiteral("REPLACE")};
    if (dml.contains(first)) return StatementKind::Dml;
    // EXECUTE needs its second word: EXECUTE PROCEDURE counts as Dml, EXECUTE BLOCK as Other.
    if (first == QLatin1String("EXECUTE") && w.value(1) == QLatin1String("PROCEDURE"))
        return StatementKind::Dml;
    return StatementKind::Other;
}

} // namespace kvarta
