#pragma once
#include <QString>
#include <QStringList>
#include <QVector>

#include "db/sqlscanner.h"

namespace kvarta {

// Cuts the command area into statements the way the script runner reads it, line by line: a
// statement ends at every terminator (";", or what SET TERM chose) that stands outside literals,
// quoted identifiers and comments, so a line ending inside one of those never ends a statement and
// several statements on one line are several statements. "/* */" comments are dropped unless kept.
// Without SET TERM, once a trigger body has begun everything up to the end of the text is one
// statement (its inner semicolons do not split it).
class ScriptSplitter {
public:
    // backslashEscapes: MySQL's literals, in which "\'" does not end the literal.
    explicit ScriptSplitter(bool keepComments = false, bool backslashEscapes = false) : m_keepComments(keepComments)
    {
        m_scanner.setBackslashEscapes(backslashEscapes);
    }

    struct Statement {
        // As sent: the lines as typed from the statement's first token to its terminator
        // (excluded), empty lines inside kept, "/* */" comments removed unless kept.
        QStringList lines;
        // The same lines trimmed, empty ones left out: what the logs show.
        QStringList logLines;
        bool terminated = false;   // ended by a terminator (false: by the end of the text)
        // Not empty: the statement cannot be sent (a literal, quoted name or comment is not
        // closed at the end of the text); lines then hold its text as typed.
        QString error;
        // Where it stands in the input (0-based lines as fed): the line of its first token, the
        // line it ends on and the column of its terminator there (-1 when the end of the text
        // ended it).
        int firstLine = -1;
        int lastLine = -1;
        int endColumn = -1;
    };

    // Feeds the next input line (as typed, without its line break). Returns the statements that
    // end on it, in order; on the last line also the one the end of the text ends.
    QVector<Statement> feed(const QString &rawLine, bool isLastLine);

    bool insideComment() const { return m_scanner.insideOpen() && m_scanner.openKind() == SqlToken::BlockComment; }
    bool insideTrigger() const { return m_trigger; }
    const QString &terminator() const { return m_scanner.terminator(); }

private:
    void finish(QVector<Statement> &out, bool terminated, const QString &error = QString(), int endColumn = -1);
    bool startsTriggerBody(const QString &line, const SqlToken &first) const;
    void reset();

    bool m_keepComments;
    SqlScanner m_scanner;
    bool m_trigger = false;        // a trigger body has begun: no terminator ends it
    bool m_setTermSeen = false;    // the script sets its own terminators: no trigger rule
    int m_lineNo = 0;
    // The statement being collected.
    QStringList m_lines;           // as sent
    QStringList m_raw;             // as typed, comments included (for a statement that cannot be sent)
    bool m_started = false;        // something of it is in m_lines
    bool m_rawStarted = false;
    bool m_hasCode = false;        // more than blanks and comments
    int m_contentLines = 0;        // lines that gave it something (the trigger rule looks at two)
    int m_firstLine = -1;          // 0-based input line of its first token
    int m_rawFirstLine = -1;       // the same, comments included
    int m_lastContentLine = -1;    // 0-based input line of its last token
};

// All statements of a text, for callers that run a whole script without the window.
QList<QStringList> splitScript(const QString &text, bool keepComments = false);

// The statements of the given lines, in order, each with where it stands.
QVector<ScriptSplitter::Statement> splitScriptLines(const QStringList &lines, bool keepComments = false,
                                                    bool backslashEscapes = false);

// The index (in the order splitScriptLines gives) of the statement under a cursor at line and
// column (0-based): the one whose lines hold the cursor; on a line shared by several, the one
// whose terminator is at or after the cursor, else the last one ending there. -1 when the cursor
// is on no statement's lines (a blank line or a comment between statements).
int statementIndexAt(const QVector<ScriptSplitter::Statement> &statements, int line, int column);

} // namespace kvarta
