/*
 * Cuts SQL text into tokens that cover it without gaps, each starting where the one before ended.
 * A caller hands over a text with begin() and then calls next() until it returns false; the kind
 * is decided from the current character and its neighbours. A literal, quoted name or block
 * comment left unclosed is remembered in the scanner, so the following text resumes inside it. The
 * free functions at the end each run a scanner of their own over a whole text to list its tokens,
 * read its leading words or recognise a terminator change.
 */
#include "db/sqlscanner.h"

#include <QStringList>

namespace kvarta {

namespace {

bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }
// A null QChar is no letter, so the tests in next() that look past the end of the text fail here
// without a bounds check.
bool isIdentStart(QChar c) { return c.isLetter() || c == u'_'; }

// The closing delimiter of a q'x...x' literal: brackets close with their partner.
QChar qClosing(QChar open)
{
    switch (open.unicode()) {
    case '(': return u')';
    case '[': return u']';
    case '{': return u'}';
    case '<': return u'>';
    default: return open;
    }
}

} // namespace

SqlScanner::SqlScanner(const QString &terminator) : m_terminator(terminator) {}

// Resets only the position. What is open, its closing delimiter and where it was opened survive,
// which lets a literal run on into the next line. The text is held as a view, so its characters
// must stay alive until scanning ends.
void SqlScanner::begin(QStringView text, int lineNumber)
{
    m_text = text;
    m_pos = 0;
    m_line = lineNumber;
    m_lineStart = 0;
}

SqlToken::Kind SqlScanner::openKind() const
{
    switch (m_inside) {
    case InString:
    case InQString: return SqlToken::String;
    case InQuoted:
    case InBacktick: return SqlToken::QuotedIdentifier;
    case InComment: return SqlToken::BlockComment;
    case None: break;
    }
    return SqlToken::Space;
}

// Uses the position stored by markOpen(), not the point reached, so the message names the opening
// line even when many lines were fed since. Empty when nothing is open.
QString SqlScanner::openConstructMessage() const
{
    switch (m_inside) {
    case InString:
    case InQString:
        return QStringLiteral("Unterminated string: the literal opened at line %1, column %2 is not closed.")
            .arg(m_openLine).arg(m_openColumn);
    case InQuoted:
    case InBacktick:
        return QStringLiteral("Unterminated quoted identifier: the name opened at line %1, column %2 is not closed.")
            .arg(m_openLine).arg(m_openColumn);
    case InComment:
        return QStringLiteral("Unterminated comment: the \"/*\" at line %1, column %2 is not closed.")
            .arg(m_openLine).arg(m_openColumn);
    case None: break;
    }
    return {};
}

// The search starts at from, which must lie past the opening quote. For 'it''s' and from 1, the
// quotes at 3 and 4 are taken as a pair and the one at 6 closes, giving 7.
int SqlScanner::scanQuoted(int from, QChar quote) const
{
    const int n = int(m_text.size());
    for (int j = from; j < n; ++j) {
        if (m_backslashEscapes && m_text[j] == u'\\') {
            // A backslash as the last character moves j past the end, so the run counts as not
            // closed.
            ++j;
            continue;
        }
        if (m_text[j] != quote) continue;
        if (j + 1 < n && m_text[j + 1] == quote) {
            ++j;   // a doubled quote stands for itself
            continue;
        }
        return j + 1;
    }
    return -1;
}

// Must run before advance(), which moves m_line and m_lineStart on to the end of the token.
void SqlScanner::markOpen(Inside what, int at)
{
    m_inside = what;
    m_openLine = m_line;
    m_openColumn = at - m_lineStart + 1;
}

void SqlScanner::advance(int end)
{
    for (int i = m_pos; i < end; ++i) {
        if (m_text[i] == u'\n') {
            ++m_line;
            m_lineStart = i + 1;
        }
    }
    m_pos = end;
}

// Resumes the construct an earlier text left open. Without a closing delimiter the whole text
// becomes one open token and m_inside stays set for the next one.
bool SqlScanner::continueOpen(SqlToken &token)
{
    const int n = int(m_text.size());
    token.start = m_pos;
    token.continued = true;
    token.open = false;
    // Read while m_inside is still set; it is cleared below once the end is found.
    token.kind = openKind();
    int end = -1;
    switch (m_inside) {
    case InComment: {
        const int at = int(m_text.indexOf(QLatin1String("*/"), m_pos));
        end = at < 0 ? -1 : at + 2;
        break;
    }
    case InString: end = scanQuoted(m_pos, u'\''); break;
    case InQuoted: end = scanQuoted(m_pos, u'"'); break;
    case InBacktick: end = scanQuoted(m_pos, u'`'); break;
    case InQString: {
        // Only the delimiter directly followed by a quote closes the literal, so a lone quote or
        // bracket inside it is plain text.
        const QChar closing[2] = {m_qClose, u'\''};
        const int at = int(m_text.indexOf(QStringView(closing, 2), m_pos));
        end = at < 0 ? -1 : at + 2;
        break;
    }
    case None: break;
    }
    if (end < 0) {
        end = n;
        token.open = true;
    } else {
        m_inside = None;
    }
    token.length = end - m_pos;
    advance(end);
    return true;
}

bool SqlScanner::next(SqlToken &token)
{
    const int n = int(m_text.size());
    // An empty line yields no token, even inside an open literal, which simply stays open.
    if (m_pos >= n) return false;
    if (m_inside != None) return continueOpen(token);

    const int i = m_pos;
    const QChar c = m_text[i];
    // Outside the text both neighbours are null characters, which match none of the tests below.
    const QChar nextChar = i + 1 < n ? m_text[i + 1] : QChar();
    const QChar prev = i > 0 ? m_text[i - 1] : QChar();
    token.start = i;
    token.open = false;
    token.continued = false;
    int end = i + 1;

    const auto quoted = [&](SqlToken::Kind kind, Inside inside, QChar quote) {
        token.kind = kind;
        end = scanQuoted(i + 1, quote);
        if (end < 0) {
            end = n;
            token.open = true;
            markOpen(inside, i);
        }
    };

    // The order of the tests matters: comments and quotes come before the terminator, so a ";"
    // inside them is never seen as one, and the terminator comes before parameters, numbers and
    // words, which could start with the same character.
    if (c.isSpace()) {
        token.kind = SqlToken::Space;
        while (end < n && m_text[end].isSpace()) ++end;
    } else if (c == u'-' && nextChar == u'-') {
        token.kind = SqlToken::LineComment;
        const int nl = int(m_text.indexOf(u'\n', i));
        // The line break is left for the Space token that follows.
        end = nl < 0 ? n : nl;
    } else if (c == u'/' && nextChar == u'*') {
        token.kind = SqlToken::BlockComment;
        const int at = int(m_text.indexOf(QLatin1String("*/"), i + 2));
        if (at < 0) {
            end = n;
            token.open = true;
            markOpen(InComment, i);
        } else {
            end = at + 2;
        }
    } else if (c == u'\'') {
        quoted(SqlToken::String, InString, u'\'');
    } else if ((c == u'q' || c == u'Q') && nextChar == u'\'' && i + 2 < n && !isIdentChar(prev)
               && !m_text[i + 2].isSpace()) {
        token.kind = SqlToken::String;
        m_qClose = qClosing(m_text[i + 2]);
        const QChar closing[2] = {m_qClose, u'\''};
        const int at = int(m_text.indexOf(QStringView(closing, 2), i + 3));
        if (at < 0) {
            end = n;
            token.open = true;
            markOpen(InQString, i);
        } else {
            end = at + 2;
        }
    } else if (c == u'"') {
        quoted(SqlToken::QuotedIdentifier, InQuoted, u'"');
    } else if (c == u'`') {
        quoted(SqlToken::QuotedIdentifier, InBacktick, u'`');
    } else if (!m_terminator.isEmpty() && m_text.mid(i).startsWith(m_terminator)
               && !(isIdentChar(m_terminator.front()) && isIdentChar(prev))
               && !(isIdentChar(m_terminator.back()) && i + m_terminator.size() < n
                    && isIdentChar(m_text[i + m_terminator.size()]))) {
        // A terminator made of letters is one only as a word of its own.
        token.kind = SqlToken::Terminator;
        end = i + int(m_terminator.size());
    } else if (c == u':' && isIdentStart(nextChar) && !isIdentChar(prev) && prev != u':') {
        // The checks on prev leave casts alone: in "a::int" the first colon is followed by no name
        // and the second follows a colon, so both become symbols.
        token.kind = SqlToken::Parameter;
        end = i + 1;
        while (end < n && isIdentChar(m_text[end])) ++end;
    } else if (c == u'?') {
        token.kind = SqlToken::Parameter;
    } else if (c.isDigit()) {
        // Letters are taken too, so "1.5e10" is one token, but a sign ends it: "1e-5" gives "1e",
        // "-" and "5".
        token.kind = SqlToken::Number;
        while (end < n && (isIdentChar(m_text[end]) || m_text[end] == u'.')) ++end;
    } else if (isIdentStart(c)) {
        token.kind = SqlToken::Word;
        while (end < n && isIdentChar(m_text[end])) ++end;
    } else {
        token.kind = SqlToken::Symbol;
    }
    token.length = end - i;
    advance(end);
    return true;
}

QVector<SqlToken> sqlTokens(QStringView text, const QString &terminator, bool backslashEscapes)
{
    QVector<SqlToken> out;
    out.reserve(qMin(int(text.size()), 64));
    SqlScanner scanner(terminator);
    scanner.setBackslashEscapes(backslashEscapes);
    scanner.begin(text);
    SqlToken t;
    while (scanner.next(t)) out << t;
    return out;
}

QString sqlFirstKeyword(QStringView text)
{
    SqlScanner scanner;
    scanner.begin(text);
    SqlToken t;
    while (scanner.next(t)) {
        if (t.isBlank()) continue;
        // Only the first token that is not blank counts, so "(SELECT 1)" gives an empty string.
        return t.kind == SqlToken::Word ? text.mid(t.start, t.length).toString().toUpper() : QString();
    }
    return {};
}

QStringList sqlLeadingWords(QStringView text, int count)
{
    QStringList words;
    SqlScanner scanner;
    scanner.begin(text);
    SqlToken t;
    // The count is tested first, so nothing is read beyond the last word wanted.
    while (words.size() < count && scanner.next(t)) {
        if (t.isBlank() || (t.kind == SqlToken::Symbol && text[t.start] == u'(')) continue;
        if (t.kind != SqlToken::Word) break;
        words << text.mid(t.start, t.length).toString().toUpper();
    }
    return words;
}

QString setTermArgument(QStringView text)
{
    SqlScanner scanner;
    scanner.begin(text);
    SqlToken t;
    int step = 0;   // 0: expecting SET, 1: expecting TERM
    while (scanner.next(t)) {
        if (t.isBlank()) continue;
        const QString word = t.kind == SqlToken::Word ? text.mid(t.start, t.length).toString().toUpper() : QString();
        if (step == 0 && word == QLatin1String("SET")) {
            step = 1;
            continue;
        }
        if (step == 1 && (word == QLatin1String("TERM") || word == QLatin1String("TERMINATOR"))) {
            // From here the argument is read as raw characters up to a blank, because the scanner
            // would split "^^" into two symbols.
            QStringView rest = text.mid(t.end());
            int i = 0;
            while (i < rest.size() && rest[i].isSpace()) ++i;
            int j = i;
            while (j < rest.size() && !rest[j].isSpace()) ++j;
            const QStringView arg = rest.mid(i, j - i);
            // Since next() tests for comments and quotes first, a terminator starting like one
            // could never be matched.
            if (arg.isEmpty() || arg.startsWith(QLatin1String("--")) || arg.startsWith(QLatin1String("/*"))) return {};
            for (const QChar c : arg)
                if (c == u'\'' || c == u'"' || c == u'`') return {};
            // Only blanks and comments may follow.
            for (const SqlToken &after : sqlTokens(rest.mid(j)))
                if (!after.isBlank() || after.open) return {};
            return arg.toString();
        }
        return {};
    }
    return {};
}

} // namespace kvarta
