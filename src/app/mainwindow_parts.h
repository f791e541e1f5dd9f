#pragma once
// Shared by the main window's source files (mainwindow*.cpp) only: the wrappers its handlers run
// in and a few helpers for its controls.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QPlainTextEdit>
#include <QStringList>

#include "app/clicklabel.h"
#include "app/mainwindow.h"
#include "app/sqleditor.h"
#include "workbench/statementbuilder.h"

namespace kvarta {

inline constexpr const char *kSqlFilter = "SQL files (*.sql *.SQL)";

// The lines of a multi-line editor (none when it is empty).
inline QStringList editorLines(const QPlainTextEdit *editor)
{
    const QString text = editor->toPlainText();
    if (text.isEmpty()) return {};
    return text.split(u'\n');
}

inline QStringList editorLines(const SqlEditor *editor) { return editor->lines(); }

// Puts text into a drop-down with an edit field: selects the item of that text, or types it
// when no item has it.
inline void setComboText(QComboBox *c, const QString &text)
{
    if (c->currentText() == text) return;
    const int at = c->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at >= 0) {
        c->setCurrentIndex(at);
    } else {
        c->setCurrentIndex(-1);
        c->setEditText(text);
    }
}

// Controls made the way the window definition makes them: named, with caption and hint.
namespace controls {

template <typename W>
W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

inline QToolButton *toolButton(QWidget *parent, const char *name, const QString &caption, const QString &hint = {})
{
    auto *b = named(new QToolButton(parent), name);
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    if (!hint.isEmpty()) b->setToolTip(hint);
    return b;
}

inline QPushButton *pushButton(QWidget *parent, const char *name, const QString &caption, const QString &hint = {})
{
    auto *b = named(new QPushButton(caption, parent), name);
    if (!hint.isEmpty()) b->setToolTip(hint);
    return b;
}

inline QCheckBox *checkBox(QWidget *parent, const char *name, const QString &caption, bool checked)
{
    auto *c = named(new QCheckBox(caption, parent), name);
    c->setChecked(checked);
    return c;
}

inline QLabel *label(QWidget *parent, const char *name, const QString &caption)
{
    return named(new QLabel(caption, parent), name);
}

inline ClickLabel *clickLabel(QWidget *parent, const char *name, const QString &caption)
{
    return named(new ClickLabel(caption, parent), name);
}

inline QLineEdit *lineEdit(QWidget *parent, const char *name, const QString &text = {})
{
    auto *e = named(new QLineEdit(text, parent), name);
    return e;
}

enum class Scroll { None, Horizontal, Both };

inline QPlainTextEdit *memo(QWidget *parent, const char *name, Scroll scroll, bool readOnly = false)
{
    auto *m = named(new QPlainTextEdit(parent), name);
    m->setReadOnly(readOnly);
    if (scroll != Scroll::None) {
        m->setLineWrapMode(QPlainTextEdit::NoWrap);
        m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    if (scroll == Scroll::Both) m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return m;
}

inline QFont courier()
{
    QFont f(QStringLiteral("Courier"));
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    return f;
}

inline QFrame *panel(QWidget *parent, const char *name)
{
    auto *p = named(new QFrame(parent), name);
    p->setFrameShape(QFrame::StyledPanel);
    return p;
}

inline QWidget *page(QTabWidget *tabs, const char *name, const QString &caption)
{
    auto *w = named(new QWidget, name);
    tabs->addTab(w, caption);
    return w;
}

} // namespace controls

template <typename F>
void Tmain_kvarta::guarded(QObject *sender, F &&handler)
{
    try {
        handler();
    } catch (...) {
        reportCaught(sender);
    }
}

template <typename F>
void Tmain_kvarta::withBuilder(F &&rule)
{
    BuilderState s = builderState();
    rule(s);
    applyBuilderState(s);
}

} // namespace kvarta
