#pragma once
// The one lexical reader of SQL text in the program: string literals (quotes doubled inside,
// Firebird's q'{...}' form), quoted identifiers ("..." and MySQL's `...`), "--" and "/* */"
// comments, parameter markers (":name", "?") and the statement terminator, which a script may
// change with SET TERM. Statement splitting, parameter parsing, statement kinds, the structure
// script reader and the INSERT writer's table name all read SQL through it.
#include <QString>
#include <QStringView>
#include <QVector>

#include "util/errors.h"

namespace kvarta {

struct SqlToken {
    enum Kind {
        Space,             // blanks, tabs, line breaks
        Word,              // keyword or plain identifier: letters, digits, "_", "$"
        Number,            // starts with a digit
        String,            // '...' or q'x...x'
        QuotedIdentifier,  // "..." or `...`
        LineComment,       // "--" up to the end of the line (the line break not included)
        BlockComment,      // "/* ... */"
        Parameter,         // ":name" or "?"
        Terminator,        // the current statement terminator
        Symbol             // any other single character
    };
    Kind kind = Symbol;
    int start = 0;        // offset in the scanned text
    int length = 0;
    // A string, quoted identifier or block comment that the scanned text does not close. In line
    // by line scanning it goes on in the next line; at the end of a whole text it is an error.
    bool open = false;
    // The token goes on from an earlier line (line by line scanning only).
    bool continued = false;

    int end() const { return start + length; }
    bool isComment() const { return kind == LineComment || kind == BlockComment; }
    bool isBlank() const { return kind == Space || isComment(); }
};

// Scans text token by token. Whole texts are scanned at once; scripts may be fed line by line
// (scanLine), with literals, quoted identifiers and block comments carried from line to line.
class SqlScanner {
public:
    explicit SqlScanner(const QString &terminator = QStringLiteral(";"));

    // The terminator recognised from the next token on (SET TERM changes it between statements).
    void setTerminator(const QString &terminator) { m_terminator = terminator; }
    const QString &terminator() const { return m_terminator; }
    // MySQL: a backslash inside a literal or quoted name escapes the character after it ('it\'s').
    void setBackslashEscapes(bool on) { m_backslashEscapes = on; }

    // Starts scanning text (a whole text, or one line of a script without its line break).
    // lineNumber (1-based) is used for the position of constructs left open.
    void begin(QStringView text, int lineNumber = 1);
    // The next token of the text begun; false at its end.
    bool next(SqlToken &token);

    // Whether a string, quoted identifier or block comment is open at the point reached, and
    // where it was opened (1-based line and column).
    bool insideOpen() const { return m_inside != None; }
    SqlToken::Kind openKind() const;
    int openLine() const { return m_openLine; }
    int openColumn() const { return m_openColumn; }
    // The message for what is still open at the end of a script: "Unterminated ... at line L, column C".
    QString openConstructMessage() const;

private:
    enum Inside { None, InString, InQString, InQuoted, InBacktick, InComment };
    bool continueOpen(SqlToken &token);
    void markOpen(Inside what, int at);
    void advance(int end);   // moves to end, counting the line breaks passed
    int scanQuoted(int from, QChar quote) const;   // end of a quoted run; -1 when not closed

    QString m_terminator;
    bool m_backslashEscapes = false;
    QStringView m_text;
    int m_pos = 0;
    int m_line = 1;
    int m_lineStart = 0;   // offset where the current line begins
    Inside m_inside = None;
    QChar m_qClose;   // closing delimiter of an open q'...' literal
    int m_openLine = 0, m_openColumn = 0;
};

// A statement of a script that cannot be sent as it stands: a literal, quoted name or comment is
// not closed at the end of the text.
class SqlScriptError : public Error {
public:
    using Error::Error;
    QString className() const override { return QStringLiteral("ESQLScriptError"); }
};

// All tokens of a whole text.
QVector<SqlToken> sqlTokens(QStringView text, const QString &terminator = QStringLiteral(";"),
                            bool backslashEscapes = false);

// The first word of a statement, upper-cased, after leading blanks and comments; empty when the
// statement starts with anything else (a parenthesis, a literal...).
QString sqlFirstKeyword(QStringView text);

// The first count words of a text, upper-cased, skipping blanks, comments and "(" between them;
// stops at any other token.
QStringList sqlLeadingWords(QStringView text, int count);

// The new terminator when text is a SET TERM command ("SET TERM ^", "SET TERMINATOR ;", without
// the terminator that ended it); empty otherwise.
QString setTermArgument(QStringView text);

} // namespace kvarta
