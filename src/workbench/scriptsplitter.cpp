#include "workbench/scriptsplitter.h"

#include <algorithm>

namespace kvarta {

namespace {

void chopTrailingBlanks(QString &s)
{
    int n = int(s.size());
    while (n > 0 && s.at(n - 1).isSpace()) --n;
    s.truncate(n);
}

// Drops the blank lines at the end and the blanks ending the last line.
void trimEnd(QStringList &lines)
{
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
    if (!lines.isEmpty()) chopTrailingBlanks(lines.last());
}

bool isWord(const QString &line, const SqlToken &t, const char *word)
{
    return t.kind == SqlToken::Word && QStringView(line).mid(t.start, t.length).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

} // namespace

void ScriptSplitter::reset()
{
    m_lines.clear();
    m_raw.clear();
    m_started = m_rawStarted = m_hasCode = false;
    m_contentLines = 0;
    m_firstLine = m_rawFirstLine = m_lastContentLine = -1;
}

// The trigger rule looks at the statement's part of the line, up to the next terminator: a word
// TRIGGER with a blank on both sides starts a trigger body, unless the part ends "INACTIVE;" (a
// one-line ALTER TRIGGER ... INACTIVE is an ordinary statement).
bool ScriptSplitter::startsTriggerBody(const QString &line, const SqlToken &first) const
{
    // Most lines cannot hold the word at all.
    if (!line.contains(QLatin1String("TRIGGER"), Qt::CaseInsensitive)) return false;
    QVector<SqlToken> part{first};
    SqlScanner look = m_scanner;
    SqlToken t;
    while (part.last().kind != SqlToken::Terminator && look.next(t)) part << t;
    bool trigger = false;
    for (int i = 0; i < part.size(); ++i) {
        if (isWord(line, part.at(i), "TRIGGER") && i > 0 && part.at(i - 1).kind == SqlToken::Space
            && i + 1 < part.size() && part.at(i + 1).kind == SqlToken::Space)
            trigger = true;
        if (isWord(line, part.at(i), "INACTIVE") && i + 1 < part.size() && part.at(i + 1).kind == SqlToken::Terminator
            && m_scanner.terminator() == QLatin1String(";"))
            return false;
    }
    return trigger;
}

void ScriptSplitter::finish(QVector<Statement> &out, bool terminated, const QString &error, int endColumn)
{
    Statement st;
    st.terminated = terminated;
    st.firstLine = m_firstLine >= 0 ? m_firstLine : m_rawFirstLine;
    st.lastLine = terminated && endColumn >= 0 ? m_lineNo - 1 : m_lastContentLine;
    st.endColumn = terminated ? endColumn : -1;
    if (!error.isEmpty()) {
        st.lines = m_raw;
        trimEnd(st.lines);
        st.error = error;
    } else {
        if (!m_hasCode) {
            reset();
            return;
        }
        st.lines = m_lines;
        trimEnd(st.lines);
        if (m_trigger) {
            // A trigger body runs to the end of the text; its final terminator is not sent.
            const QString &term = m_scanner.terminator();
            while (!st.lines.isEmpty() && st.lines.last().endsWith(term)) {
                st.lines.last().chop(term.size());
                st.terminated = true;
                trimEnd(st.lines);
            }
        }
        if (!m_trigger) {
            // SET TERM is the script's own business: it changes the terminator and is not sent.
            // (Most statements do not hold the word at all.)
            const bool mayBeSetTerm = std::any_of(st.lines.cbegin(), st.lines.cend(), [](const QString &l) {
                return l.contains(QLatin1String("TERM"), Qt::CaseInsensitive);
            });
            const QString newTerminator = mayBeSetTerm ? setTermArgument(st.lines.join(u'\n')) : QString();
            if (!newTerminator.isEmpty()) {
                m_scanner.setTerminator(newTerminator);
                m_setTermSeen = true;
                reset();
                return;
            }
        }
    }
    for (const QString &l : st.lines) {
        const QString t = l.trimmed();
        if (!t.isEmpty()) st.logLines << t;
    }
    if (!st.lines.isEmpty()) out << st;
    reset();
}

QVector<ScriptSplitter::Statement> ScriptSplitter::feed(const QString &rawLine, bool isLastLine)
{
    QVector<Statement> out;
    ++m_lineNo;
    QString cur, curRaw;   // the statement's part of this line: as sent, as typed
    cur.reserve(rawLine.size());
    curRaw.reserve(rawLine.size());
    bool lineCounted = false;
    // A line that only held a removed comment adds no line to the statement.
    bool removedComment = !m_keepComments && insideComment();
    bool dropSpace = false;

    m_scanner.begin(rawLine, m_lineNo);
    SqlToken t;
    while (m_scanner.next(t)) {
        const QStringView text = QStringView(rawLine).mid(t.start, t.length);
        if (t.kind == SqlToken::Terminator && !m_trigger) {
            if (m_started && (lineCounted || !removedComment)) m_lines << cur;
            if (m_rawStarted) m_raw << curRaw;
            finish(out, true, QString(), t.start);
            cur.clear();
            curRaw.clear();
            lineCounted = removedComment = dropSpace = false;
            continue;
        }
        if (t.kind != SqlToken::Space) {
            // Where a statement starts is told by its code; comments before it count only for
            // one that has nothing else (an unclosed comment).
            if (m_firstLine < 0 && !t.isComment()) m_firstLine = m_lineNo - 1;
            if (m_rawFirstLine < 0) m_rawFirstLine = m_lineNo - 1;
            m_lastContentLine = m_lineNo - 1;
        }
        if (t.kind != SqlToken::Space || m_rawStarted) {
            m_rawStarted = true;
            curRaw += text;
        }
        if (t.kind == SqlToken::BlockComment && !m_keepComments) {
            // Dropped; the words on both sides stay apart, without doubling the blanks.
            removedComment = true;
            const bool spaceBefore = cur.isEmpty() || cur.back().isSpace();
            const bool spaceAfter = t.end() >= rawLine.size() || rawLine.at(t.end()).isSpace();
            if (t.end() >= rawLine.size()) chopTrailingBlanks(cur);
            else if (spaceBefore) dropSpace = true;
            else if (!spaceAfter) cur += u' ';
            continue;
        }
        if (t.kind == SqlToken::Space) {
            if (dropSpace) dropSpace = false;
            else if (m_started) cur += text;
            continue;
        }
        dropSpace = false;
        m_started = true;
        if (!lineCounted) {
            lineCounted = true;
            if (++m_contentLines <= 2 && !m_trigger && !m_setTermSeen && startsTriggerBody(rawLine, t)) m_trigger = true;
        }
        if (!t.isComment()) m_hasCode = true;
        cur += text;
    }
    if (m_started && (lineCounted || !removedComment)) m_lines << cur;
    if (m_rawStarted) m_raw << curRaw;

    if (isLastLine) {
        if (m_scanner.insideOpen()) finish(out, false, m_scanner.openConstructMessage());
        else finish(out, false);
    }
    return out;
}

QList<QStringList> splitScript(const QString &text, bool keepComments)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QStringList lines = t.split(u'\n');
    ScriptSplitter splitter(keepComments);
    QList<QStringList> out;
    for (int i = 0; i < lines.size(); ++i)
        for (const ScriptSplitter::Statement &st : splitter.feed(lines.at(i), i == lines.size() - 1))
            out << st.lines;
    return out;
}

QVector<ScriptSplitter::Statement> splitScriptLines(const QStringList &lines, bool keepComments, bool backslashEscapes)
{
    ScriptSplitter splitter(keepComments, backslashEscapes);
    QVector<ScriptSplitter::Statement> out;
    for (int i = 0; i < lines.size(); ++i) out += splitter.feed(lines.at(i), i == lines.size() - 1);
    return out;
}

int statementIndexAt(const QVector<ScriptSplitter::Statement> &statements, int line, int column)
{
    int lastOnLine = -1;
    for (int i = 0; i < statements.size(); ++i) {
        const ScriptSplitter::Statement &st = statements.at(i);
        if (st.firstLine > line) break;
        if (st.lastLine < line) continue;
        // The cursor's line is one of this statement's lines.
        if (st.lastLine > line || st.endColumn < 0 || column <= st.endColumn) return i;
        lastOnLine = i;
    }
    return lastOnLine;
}

} // namespace kvarta
