/*
 * Picks one table name out of three candidates, and works out one of those candidates from SQL
 * text and a cursor position. The word at the cursor is tried first, then the names after certain
 * keywords in the statement around it. Both go through the same lookup in the table list, so a
 * name that is no known table is passed over and the result keeps the list's spelling.
 */
#include "workbench/browsetarget.h"

#include <QRegularExpression>

#include "workbench/scriptsplitter.h"

namespace kvarta {

namespace {

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// The entry of tables a name written in SQL stands for: exactly when it was quoted, else
// regardless of case.
QString tableNamed(const QString &name, bool quoted, const QStringList &tables)
{
    if (name.isEmpty()) return {};
    for (const QString &t : tables)
        if (quoted ? t == name : t.compare(name, Qt::CaseInsensitive) == 0) return t;
    return {};
}

} // namespace

QString browseTarget(const QString &listed, const QString &objectsChoice, const QString &commandTable)
{
    for (const QString &t : {listed, objectsChoice, commandTable})
        if (!t.trimmed().isEmpty()) return t.trimmed();
    return {};
}

QString commandAreaTable(const QStringList &lines, int line, int column, const QStringList &tables)
{
    if (line < 0 || line >= lines.size()) return {};
    const QString &text = lines.at(line);
    // The word under the cursor (also right after its last letter).
    int from = qBound(0, column, int(text.size()));
    int to = from;
    while (from > 0 && isNameChar(text.at(from - 1))) --from;
    while (to < text.size() && isNameChar(text.at(to))) ++to;
    // Quoted only when the quotes touch the word on both sides: with the cursor on My in "My
    // Table", My is looked up as an unquoted name.
    const bool quoted = from > 0 && to < text.size() && text.at(from - 1) == u'"' && text.at(to) == u'"';
    if (const QString t = tableNamed(text.mid(from, to - from), quoted, tables); !t.isEmpty()) return t;

    const QVector<ScriptSplitter::Statement> statements = splitScriptLines(lines);
    const int at = statementIndexAt(statements, line, column);
    if (at < 0) return {};
    static const QRegularExpression named(
        QStringLiteral(R"re(\b(?:FROM|JOIN|INTO|UPDATE|TABLE)\s+(?:"([^"]+)"|([A-Za-z_][A-Za-z0-9_$]*)))re"),
        QRegularExpression::CaseInsensitiveOption);
    auto it = named.globalMatch(statements.at(at).lines.join(u'\n'));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // The quoted form needs at least one character, so a length above 0 means group 1 matched
        // and group 2 did not.
        const bool q = m.capturedLength(1) > 0;
        if (const QString t = tableNamed(q ? m.captured(1) : m.captured(2), q, tables); !t.isEmpty()) return t;
    }
    return {};
}

} // namespace kvarta
