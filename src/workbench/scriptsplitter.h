#pragma once
#include <QString>
#include <QStringList>

namespace kvarta {

// Cuts the command area into statements the way the script runner reads it: line by line,
// "/* */" comments dropped unless kept, a statement ends with ";" at the end of a line, and once a
// trigger body has begun everything up to the end of the text is one statement.
class ScriptSplitter {
public:
    explicit ScriptSplitter(bool keepComments = false) : m_keepComments(keepComments) {}

    // Feeds one input line (as typed). Returns true when a statement ends on it; take it with
    // takeStatement() before feeding the next line.
    bool feed(const QString &rawLine, bool isLastLine);

    struct Statement {
        QStringList lines;      // without the terminating ";"
        QString lastInputLine;  // the input line the statement ended on, as typed
    };
    // The collected statement with its terminator stripped; empty lines when there is nothing to run.
    Statement takeStatement();

    bool insideComment() const { return m_comment; }
    bool insideTrigger() const { return m_trigger; }

private:
    bool m_keepComments;
    bool m_comment = false;
    bool m_trigger = false;
    QStringList m_lines;
    QString m_lastRaw;
    QChar m_ws;
};

// All statements of a text, for callers that run a whole script without the window.
QList<QStringList> splitScript(const QString &text, bool keepComments = false);

} // namespace kvarta
