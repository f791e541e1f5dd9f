#pragma once
#include <QString>
#include <QStringList>
#include <QVector>

namespace kvarta {

// The named parameter markers (":name") of an SQL text, found outside string literals, quoted
// identifiers and comments. A name used twice is one parameter bound at both places.
struct ParsedSql {
    QStringList names;          // distinct parameter names in order of first use, as written
    QString positional;         // the text with every marker replaced by "?"
    QVector<int> markerParams;  // for each "?" in order, the index into names
};

ParsedSql parseSqlParams(const QString &sql);

// Statements whose body is procedural SQL (triggers, procedures, EXECUTE BLOCK) use ":name" for
// their own variables; no parameters are made from them.
bool isProceduralBody(const QString &sql);

// What kind of statement a text is, judged by its first keyword(s).
enum class StatementKind { Select, Dml, Other };
StatementKind statementKind(const QString &sql);

} // namespace kvarta
