#pragma once
// The command area: an SQL editor with highlighting (Firebird and MySQL keywords), line numbers,
// the current line and matching braces shown, find and replace, undo/redo, completion of keywords,
// tables, views and columns, and a margin mark on the first line of each statement that failed.
// It offers the plain-text access the window's handlers use (toPlainText, setPlainText, lines).
#include <QPointer>
#include <QStringList>
#include <QVector>
#include <Qsci/qsciscintilla.h>

#include "catalogue/completioncatalogue.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QWidget;

namespace kvarta {

class SqlLexer;
class SqlCompletionApis;

// Which entry of the "Error" log belongs to which command-area line.
class ErrorLogLinks {
public:
    void add(int firstBlock, int lastBlock, int editorLine) { m_links.append({firstBlock, lastBlock, editorLine}); }
    void clear() { m_links.clear(); }
    // The command-area line of the entry holding the log's line (block); -1 when none does.
    int editorLineAt(int block) const;

private:
    struct Link {
        int firstBlock, lastBlock, editorLine;
    };
    QVector<Link> m_links;
};

// The find and replace bar shown over the editor's top right corner.
class SqlFindBar : public QWidget {
    Q_OBJECT
public:
    explicit SqlFindBar(QsciScintilla *editor);

    QLineEdit *findText() const { return m_find; }
    QLineEdit *replaceText() const { return m_replace; }
    QCheckBox *matchCase() const { return m_case; }
    void open(bool withReplace);
    void close();

    // The next (or previous) occurrence of the find text from the cursor on, wrapping around the
    // end; false when there is none.
    bool findNext(bool forward = true);
    // Replaces the found occurrence under the selection, then finds the next one.
    void replaceOne();
    // Replaces every occurrence, as one step of undo; returns how many.
    int replaceAll();

signals:
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QsciScintilla *m_editor;
    QLineEdit *m_find;
    QLineEdit *m_replace;
    QCheckBox *m_case;
    QWidget *m_replaceRow;
};

class SqlEditor : public QsciScintilla {
    Q_OBJECT
public:
    explicit SqlEditor(QWidget *parent = nullptr);
    ~SqlEditor() override;

    // Plain text with "\n" between lines.
    QString toPlainText() const { return text(); }
    void setPlainText(const QString &text);
    // The lines of the text (none when it is empty).
    QStringList lines() const;

    // The font of the text, the margins and every highlighting style.
    void setFont(const QFont &font);   // hides QsciScintilla::setFont, which a lexer ignores

    // What completion offers; empty until a connection is made.
    void setCatalogue(const CompletionCatalogue &catalogue);
    const CompletionCatalogue &catalogue() const { return m_catalogue; }
    // The candidates for the word before the cursor, as the completion list shows them.
    QStringList completionsAtCursor() const;
    // The candidates for prefix (after "qualifier." when not empty) at the cursor: none inside a
    // comment or literal.
    QStringList candidatesAtCursor(const QString &qualifier, const QString &prefix) const;
    // MySQL: "\'" inside literals (the statement finder and the highlighter read them so).
    void setBackslashEscapes(bool on);
    bool backslashEscapes() const { return m_backslashEscapes; }

    // The margin mark of a failed statement.
    void markFailedLine(int line);
    void clearFailedMarks();
    void clearFailedMarks(int fromLine, int toLine);
    bool isMarkedFailed(int line) const;
    ErrorLogLinks &errorLog() { return m_errorLog; }

    // Puts the cursor at the start of line (0-based) and shows it.
    void goToLine(int line);

    SqlFindBar *findBar() const { return m_findBar; }

signals:
    void runAllRequested();       // Ctrl+Enter
    void runCurrentRequested();   // Ctrl+Shift+Enter
    void stopRequested();         // Esc

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeFindBar();
    // The word the cursor ends, and the word before a "." ahead of it ("ALIAS." + prefix).
    struct WordAtCursor {
        QString qualifier, prefix;
    };
    WordAtCursor wordAtCursor() const;
    // The list's current choice is the word before the cursor (in any letter case).
    bool typedWordIsChoice() const;
    void updateMarginWidth();

    SqlLexer *m_lexer;
    SqlCompletionApis *m_apis;
    SqlFindBar *m_findBar;
    CompletionCatalogue m_catalogue;
    ErrorLogLinks m_errorLog;
    bool m_backslashEscapes = false;
};

// Double-clicking an entry of the "Error" log calls jump with the command-area line of the
// statement it reports (nothing happens for entries without one).
void linkErrorLogToEditor(QPlainTextEdit *log, SqlEditor *editor, std::function<void(int line)> jump);

} // namespace kvarta
