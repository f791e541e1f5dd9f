/*
 * Builds an SQL editor on QScintilla. Completion runs from the widget through the lexer's API
 * source back into the editor, which picks candidates from the catalogue and the text around the
 * cursor. Key presses are sorted into run, stop, find and completion requests first, and Scintilla
 * gets the rest. A failed statement is kept as markers on its line and as a block range in the
 * error log links, which a filter on the log uses to find the line again. The lexer must exist
 * before a font is set, because the font reaches the text through it.
 */
#include "app/sqleditor.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QToolButton>
#include <Qsci/qsciabstractapis.h>
#include <Qsci/qscilexersql.h>

#include "workbench/sqlcompletion.h"

namespace kvarta {

namespace {

constexpr int kLineNumberMargin = 0;
constexpr int kMarkMargin = 1;
constexpr int kFailedMark = 1;        // symbol in the mark margin
constexpr int kFailedLineMark = 2;    // background of the line

} // namespace

// ---------------------------------------------------------------------------------------------
// Highlighting and completion

class SqlLexer : public QsciLexerSQL {
public:
    explicit SqlLexer(QObject *parent) : QsciLexerSQL(parent)
    {
        // Lower case, because Scintilla's SQL lexer lowers each word before it looks it up.
        m_keywords = sqlKeywords().join(u' ').toLower().toLatin1();
    }
    const char *keywords(int set) const override
    {
        // Set 1 is the main keyword list; the other sets keep the base class's words.
        if (set == 1) return m_keywords.constData();
        return QsciLexerSQL::keywords(set);
    }
    // Firebird's system names carry "$" (RDB$RELATIONS).
    const char *wordCharacters() const override
    {
        return "_$0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    }
    // With "." as separator, "E.NA" reaches the completion source as the two words "E" and "NA"
    // instead of one.
    QStringList autoCompletionWordSeparators() const override { return {QStringLiteral(".")}; }

private:
    // keywords() hands out a pointer into this buffer, so it is filled once in the constructor and
    // must live as long as the lexer.
    QByteArray m_keywords;
};

class SqlCompletionApis : public QsciAbstractAPIs {
public:
    // The base constructor registers the object as the lexer's API source, so the editor needs no
    // further call to connect the two.
    SqlCompletionApis(SqlLexer *lexer, SqlEditor *editor) : QsciAbstractAPIs(lexer), m_editor(editor) {}

    void updateAutoCompletionList(const QStringList &context, QStringList &list) override
    {
        // value() gives an empty prefix for an empty context, where at() would fail. For "E.NA"
        // the prefix is "NA" and the qualifier "E"; right after "E." the prefix is empty.
        const QString prefix = context.value(context.size() - 1);
        const QString qualifier = context.size() >= 2 ? context.at(context.size() - 2) : QString();
        list += m_editor->candidatesAtCursor(qualifier, prefix);
    }
    QStringList callTips(const QStringList &, int, QsciScintilla::CallTipsStyle, QList<int> &) override { return {}; }

private:
    SqlEditor *m_editor;
};

// ---------------------------------------------------------------------------------------------
// Error log links

int ErrorLogLinks::editorLineAt(int block) const
{
    for (auto it = m_links.crbegin(); it != m_links.crend(); ++it)
        if (block >= it->firstBlock && block <= it->lastBlock) return it->editorLine;
    return -1;
}

void linkErrorLogToEditor(QPlainTextEdit *log, SqlEditor *editor, std::function<void(int)> jump)
{
    class Filter : public QObject {
    public:
        Filter(QPlainTextEdit *log, SqlEditor *editor, std::function<void(int)> jump)
            : QObject(log), m_log(log), m_editor(editor), m_jump(std::move(jump))
        {
        }
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::MouseButtonDblClick && m_editor) {
                const auto *me = static_cast<QMouseEvent *>(event);
                const int block = m_log->cursorForPosition(me->position().toPoint()).blockNumber();
                // The links are asked at the time of the click, so entries added after the filter
                // was installed are found too.
                const int line = m_editor->errorLog().editorLineAt(block);
                if (line >= 0) {
                    m_jump(line);
                    // Swallows the double click, so the log does not also select the word under
                    // the mouse.
                    return true;
                }
            }
            return false;
        }

    private:
        QPlainTextEdit *m_log;
        // The filter belongs to the log, which may outlive the editor; the pointer then turns null
        // and double clicks go to the log as usual.
        QPointer<SqlEditor> m_editor;
        std::function<void(int)> m_jump;
    };
    // A text edit receives its mouse events through the viewport, so a filter on the log itself
    // would not see them.
    log->viewport()->installEventFilter(new Filter(log, editor, std::move(jump)));
    // A log emptied ("Clear" of the history, a run without history) has no entries to link.
    QObject::connect(log->document(), &QTextDocument::contentsChanged, editor, [log, editor] {
        // Block numbers start at 0 again in an emptied log, and links left over would claim the
        // new entries for old lines.
        if (log->document()->isEmpty()) editor->errorLog().clear();
    });
}

// ---------------------------------------------------------------------------------------------
// Find bar

SqlFindBar::SqlFindBar(QsciScintilla *editor) : QWidget(editor), m_editor(editor)
{
    setObjectName(QStringLiteral("findbar"));
    setAutoFillBackground(true);
    auto *g = new QGridLayout(this);
    g->setContentsMargins(4, 4, 4, 4);
    g->setSpacing(3);
    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("findText"));
    m_find->setPlaceholderText(QStringLiteral("Find"));
    m_find->setClearButtonEnabled(true);
    m_replace = new QLineEdit(this);
    m_replace->setObjectName(QStringLiteral("replaceText"));
    m_replace->setPlaceholderText(QStringLiteral("Replace with"));
    m_case = new QCheckBox(QStringLiteral("Match case"), this);
    auto button = [this](const QString &caption, const QString &hint) {
        auto *b = new QToolButton(this);
        b->setText(caption);
        b->setToolTip(hint);
        b->setAutoRaise(true);
        return b;
    };
    QToolButton *next = button(QStringLiteral("Next"), QStringLiteral("Find next (F3)"));
    QToolButton *prev = button(QStringLiteral("Previous"), QStringLiteral("Find previous (Shift+F3)"));
    QToolButton *closeButton = button(QStringLiteral("×"), QStringLiteral("Close (Esc)"));
    QToolButton *one = button(QStringLiteral("Replace"), QStringLiteral("Replace and find next"));
    QToolButton *all = button(QStringLiteral("Replace all"), QStringLiteral("Replace every occurrence"));
    g->addWidget(m_find, 0, 0);
    g->addWidget(next, 0, 1);
    g->addWidget(prev, 0, 2);
    g->addWidget(m_case, 0, 3);
    g->addWidget(closeButton, 0, 4);
    // Holds both replace buttons, so that open() shows or hides them in one call.
    m_replaceRow = new QWidget(this);
    auto *r = new QHBoxLayout(m_replaceRow);
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(3);
    r->addWidget(one);
    r->addWidget(all);
    r->addStretch(1);
    g->addWidget(m_replace, 1, 0);
    g->addWidget(m_replaceRow, 1, 1, 1, 4);
    m_find->setMinimumWidth(180);
    // A lambda, because clicked carries a checked flag: connected directly, its false would arrive
    // as forward and search backwards.
    connect(next, &QToolButton::clicked, this, [this] { findNext(true); });
    connect(prev, &QToolButton::clicked, this, [this] { findNext(false); });
    connect(closeButton, &QToolButton::clicked, this, &SqlFindBar::close);
    connect(one, &QToolButton::clicked, this, &SqlFindBar::replaceOne);
    connect(all, &QToolButton::clicked, this, [this] { replaceAll(); });
    // The filter sees keys before the line edits do, so Return, Esc and F3 work the same while
    // typing in either field.
    m_find->installEventFilter(this);
    m_replace->installEventFilter(this);
    hide();
}

void SqlFindBar::open(bool withReplace)
{
    // A selection on one line is what the user wants to find.
    const QString selected = m_editor->selectedText();
    // Without a usable selection the text of the last search stays.
    if (!selected.isEmpty() && !selected.contains(u'\n')) m_find->setText(selected);
    m_replace->setVisible(withReplace);
    m_replaceRow->setVisible(withReplace);
    // The size depends on which rows are visible, so it is adjusted only after the replace row is
    // shown or hidden.
    adjustSize();
    show();
    raise();
    m_find->setFocus();
    m_find->selectAll();
}

void SqlFindBar::close()
{
    hide();
    m_editor->setFocus();
    emit closed();
}

bool SqlFindBar::findNext(bool forward)
{
    const QString text = m_find->text();
    if (text.isEmpty()) return false;
    // -1 lets findFirst start at the cursor. After a hit that is the end of the occurrence, so a
    // forward search moves on to the next one.
    int line = -1, index = -1;
    if (!forward && m_editor->hasSelectedText()) {
        // Backwards from the start of the occurrence found last, not from its end.
        int l2, i2;
        m_editor->getSelection(&line, &index, &l2, &i2);
    }
    // The search takes the text literally, not as a regular expression, also matches inside longer
    // words, and wraps around.
    const bool found = m_editor->findFirst(text, false, m_case->isChecked(), false, true, forward, line, index, true);
    QPalette p = m_find->palette();
    // A pink field reports that nothing was found; the next hit restores the colour from the bar's
    // own palette, which is never changed here.
    p.setColor(QPalette::Base, found ? palette().color(QPalette::Base) : QColor(0xff, 0xd7, 0xd7));
    m_find->setPalette(p);
    return found;
}

void SqlFindBar::replaceOne()
{
    if (m_editor->isReadOnly()) return;
    const Qt::CaseSensitivity cs = m_case->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Only a selection equal to the find text is replaced. With the cursor elsewhere the first
    // press merely finds an occurrence, and the second replaces it.
    if (m_editor->hasSelectedText() && m_editor->selectedText().compare(m_find->text(), cs) == 0)
        m_editor->replaceSelectedText(m_replace->text());
    findNext(true);
}

int SqlFindBar::replaceAll()
{
    const QString text = m_find->text();
    if (text.isEmpty() || m_editor->isReadOnly()) return 0;
    int count = 0;
    m_editor->beginUndoAction();
    // Starts at the top with wrapping off, and each search goes on behind the inserted text.
    // Replacing "a" by "aa" in "a a" thus ends after 2 replacements with "aa aa"; with wrapping on
    // it would find its own insertions for ever.
    bool found = m_editor->findFirst(text, false, m_case->isChecked(), false, false, true, 0, 0, false);
    while (found) {
        m_editor->replace(m_replace->text());
        ++count;
        found = m_editor->findNext();
    }
    m_editor->endUndoAction();
    return count;
}

bool SqlFindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    const auto *ke = static_cast<QKeyEvent *>(event);
    const bool shift = ke->modifiers() & Qt::ShiftModifier;
    switch (ke->key()) {
    case Qt::Key_Escape:
        close();
        return true;
    case Qt::Key_F3:
        findNext(!shift);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return in the replace field replaces; in the find field it searches, backwards with
        // Shift.
        if (watched == m_replace) replaceOne();
        else findNext(!shift);
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

// ---------------------------------------------------------------------------------------------
// Editor

SqlEditor::SqlEditor(QWidget *parent) : QsciScintilla(parent)
{
    setUtf8(true);
    setEolMode(EolUnix);
    m_lexer = new SqlLexer(this);
    m_apis = new SqlCompletionApis(m_lexer, this);
    setLexer(m_lexer);

    // Line numbers, and a margin for the marks of failed statements.
    setMarginType(kLineNumberMargin, NumberMargin);
    setMarginLineNumbers(kLineNumberMargin, true);
    setMarginMarkerMask(kLineNumberMargin, 0);
    setMarginType(kMarkMargin, SymbolMargin);
    setMarginWidth(kMarkMargin, 14);
    // Only the circle is let into this margin. Scintilla paints a background marker that no margin
    // shows across the text line itself, which is how kFailedLineMark tints it.
    setMarginMarkerMask(kMarkMargin, 1 << kFailedMark);
    setMarginSensitivity(kMarkMargin, false);
    markerDefine(Circle, kFailedMark);
    setMarkerBackgroundColor(QColor(0xd3, 0x2f, 0x2f), kFailedMark);
    setMarkerForegroundColor(QColor(0x8b, 0x00, 0x00), kFailedMark);
    markerDefine(Background, kFailedLineMark);
    setMarkerBackgroundColor(QColor(0xff, 0xe4, 0xe4), kFailedLineMark);
    connect(this, &QsciScintilla::linesChanged, this, &SqlEditor::updateMarginWidth);

    setCaretLineVisible(true);
    setCaretLineBackgroundColor(QColor(0xee, 0xf3, 0xfb));
    setBraceMatching(SloppyBraceMatch);
    setMatchedBraceBackgroundColor(QColor(0xc8, 0xe6, 0xc9));
    setUnmatchedBraceForegroundColor(QColor(0xd3, 0x2f, 0x2f));
    setAutoIndent(true);
    setIndentationsUseTabs(false);
    setTabWidth(4);

    setAutoCompletionSource(AcsAPIs);
    setAutoCompletionThreshold(2);
    setAutoCompletionCaseSensitivity(false);
    setAutoCompletionReplaceWord(true);
    // Even a single candidate is shown as a list, so text is not inserted without a choice.
    setAutoCompletionUseSingle(AcusNever);
    // After "ALIAS." the columns are offered at once.
    connect(this, &QsciScintillaBase::SCN_CHARADDED, this, [this](int ch) {
        if (ch == '.' && !isReadOnly()) autoCompleteFromAPIs();
    });

    m_findBar = new SqlFindBar(this);

    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setPixelSize(16);
    setFont(f);
}

SqlEditor::~SqlEditor()
{
    // The lexer owns the completion source; it must not outlive the editor's use of it.
    setLexer(nullptr);
}

void SqlEditor::setPlainText(const QString &t)
{
    QString text = t;
    // Lines are split at "\n" alone, so a "\r" kept from a CRLF text would end up at the end of
    // each line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    setText(text);
}

// Hides QsciScintilla::lines(), which returns a count; code here that needs the count names the
// base class. A final "\n" adds an empty last line: "a\n" gives "a" and "".
QStringList SqlEditor::lines() const
{
    const QString t = text();
    if (t.isEmpty()) return {};
    return t.split(u'\n');
}

void SqlEditor::setFont(const QFont &font)
{
    QWidget::setFont(font);
    // The editor's styles are sized in points: a font sized in pixels is given its point size.
    QFont styled = font;
    // A font sized in pixels reports a point size of -1. At 96 dpi the constructor's 16 pixels
    // become 16 * 72 / 96 = 12 points.
    if (styled.pointSizeF() <= 0 && styled.pixelSize() > 0)
        styled.setPointSizeF(styled.pixelSize() * 72.0 / qMax(1, logicalDpiY()));
    m_lexer->setDefaultFont(styled);
    // Style -1 stands for all styles; the default font set before it covers text without a style
    // of its own.
    m_lexer->setFont(styled, -1);
    setMarginsFont(styled);
    updateMarginWidth();
}

void SqlEditor::setCatalogue(const CompletionCatalogue &catalogue) { m_catalogue = catalogue; }

SqlEditor::WordAtCursor SqlEditor::wordAtCursor() const
{
    int line = 0, index = 0;
    getCursorPosition(&line, &index);
    const QString before = text(line).left(index);
    // The lexer's word characters: Firebird's system names carry "$".
    auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; };
    int start = int(before.size());
    while (start > 0 && isWordChar(before.at(start - 1))) --start;
    WordAtCursor w;
    w.prefix = before.mid(start);
    // Checked even when the prefix is empty, so a cursor right behind "e." still yields the
    // qualifier.
    if (start > 0 && before.at(start - 1) == u'.') {
        int q = start - 1;
        while (q > 0 && isWordChar(before.at(q - 1))) --q;
        // In "SELECT e.na" start is 9 and q ends at 7, so mid(7, 1) gives "e", without the dot.
        w.qualifier = before.mid(q, start - 1 - q);
    }
    return w;
}

QStringList SqlEditor::completionsAtCursor() const
{
    const WordAtCursor w = wordAtCursor();
    return candidatesAtCursor(w.qualifier, w.prefix);
}

QStringList SqlEditor::candidatesAtCursor(const QString &qualifier, const QString &prefix) const
{
    // Only a window of the text around the cursor is read, so a long script types as fast as a
    // short one.
    constexpr int window = 4000;   // bytes either side: longer statements are rare in typing
    const int pos = int(SendScintilla(SCI_GETCURRENTPOS));
    const QString before = text(qMax(0, pos - window), pos);
    if (endsInsideCommentOrLiteral(before)) return {};
    const QString after = text(pos, qMin(length(), pos + window));
    // The cursor is passed as before.size(), an index into the joined string. pos would not do: it
    // counts UTF-8 bytes from the start of the document, where "é" takes two.
    return completionCandidates(m_catalogue, statementAround(before + after, int(before.size()), window), qualifier,
                                prefix);
}

void SqlEditor::setBackslashEscapes(bool on)
{
    m_backslashEscapes = on;
    m_lexer->setBackslashEscapes(on);
}

void SqlEditor::markFailedLine(int line)
{
    if (line < 0 || line >= this->lines().size()) return;
    markerAdd(line, kFailedMark);
    markerAdd(line, kFailedLineMark);
}

void SqlEditor::clearFailedMarks()
{
    markerDeleteAll(kFailedMark);
    markerDeleteAll(kFailedLineMark);
}

void SqlEditor::clearFailedMarks(int fromLine, int toLine)
{
    // Both ends are included and clamped to the document, so a range may reach past the last line;
    // a reversed one clears nothing.
    for (int line = qMax(0, fromLine); line <= toLine && line < QsciScintilla::lines(); ++line) {
        markerDelete(line, kFailedMark);
        markerDelete(line, kFailedLineMark);
    }
}

// markersAtLine() returns one bit for each marker number, so marker 1 is tested with mask 2. The
// tint is set and cleared along with the circle and needs no test.
bool SqlEditor::isMarkedFailed(int line) const { return markersAtLine(line) & (1u << kFailedMark); }

void SqlEditor::goToLine(int line)
{
    setCursorPosition(line, 0);
    ensureLineVisible(line);
    setFocus();
}

void SqlEditor::updateMarginWidth()
{
    // One digit more than needed serves as padding: 150 lines have 3 digits, and the margin is as
    // wide as "9999".
    const int digits = int(QString::number(qMax(1, QsciScintilla::lines())).size());
    setMarginWidth(kLineNumberMargin, QString(digits + 1, u'9'));
}

bool SqlEditor::typedWordIsChoice() const
{
    const QString word = wordAtCursor().prefix;
    if (word.isEmpty()) return false;
    // Asked with a null buffer, Scintilla returns only the length of the choice; the second call
    // fills the buffer, whose extra byte holds the terminating zero.
    QByteArray choice(int(SendScintilla(SCI_AUTOCGETCURRENTTEXT, 0ul, static_cast<const char *>(nullptr))) + 1, '\0');
    SendScintilla(SCI_AUTOCGETCURRENTTEXT, 0ul, static_cast<void *>(choice.data()));
    return QString::fromUtf8(choice.constData()).compare(word, Qt::CaseInsensitive) == 0;
}

void SqlEditor::placeFindBar()
{
    if (!m_findBar->isVisible()) return;
    m_findBar->adjustSize();
    // Measured from the viewport, so the bar stays clear of the vertical scroll bar. A right edge
    // of 799 and a width of 300 put it at 495; in a narrow editor it stops at 0.
    const int right = viewport()->geometry().right();
    m_findBar->move(qMax(0, right - m_findBar->width() - 4), 2);
}

void SqlEditor::resizeEvent(QResizeEvent *event)
{
    QsciScintilla::resizeEvent(event);
    placeFindBar();
}

void SqlEditor::keyPressEvent(QKeyEvent *event)
{
    // Other modifiers are dropped, above all the keypad's: its Enter key would otherwise not
    // compare equal to plain Ctrl.
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (enter && (mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier))) {
        // The completion list would stay open over the text that runs.
        if (isListActive()) SendScintilla(SCI_AUTOCCANCEL);
        if (mods == Qt::ControlModifier) emit runAllRequested();
        else emit runCurrentRequested();
    } else if (key == Qt::Key_F && mods == Qt::ControlModifier) {
        m_findBar->open(false);
        // Placed after opening, because placeFindBar() does nothing while the bar is hidden.
        placeFindBar();
    } else if (key == Qt::Key_H && mods == Qt::ControlModifier) {
        m_findBar->open(true);
        placeFindBar();
    } else if (key == Qt::Key_F3 && (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
        if (m_findBar->findText()->text().isEmpty()) {
            m_findBar->open(false);
            placeFindBar();
        } else {
            m_findBar->findNext(mods == Qt::NoModifier);
        }
    } else if (key == Qt::Key_Space && mods == Qt::ControlModifier) {
        if (!isReadOnly()) autoCompleteFromAPIs();
    } else if (enter && mods == Qt::NoModifier && isListActive() && typedWordIsChoice()) {
        // The word is typed in full: Return starts a new line instead of taking the list's
        // choice (which would only change the word's case and swallow the line break).
        SendScintilla(SCI_AUTOCCANCEL);
        QsciScintilla::keyPressEvent(event);
        return;
    } else if (key == Qt::Key_Escape && mods == Qt::NoModifier && !isListActive()) {
        if (m_findBar->isVisible()) m_findBar->close();
        emit stopRequested();
    } else {
        QsciScintilla::keyPressEvent(event);
        return;
    }
    // Reached by the keys handled here; the branches that pass the event on return earlier and
    // leave its acceptance to the base class.
    event->accept();
}

} // namespace kvarta
