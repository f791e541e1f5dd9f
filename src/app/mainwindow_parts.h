#pragma once
// Shared by the main window's source files (mainwindow*.cpp) only: the wrappers its handlers run
// in and a few helpers for its controls.
#include <QComboBox>
#include <QPlainTextEdit>
#include <QStringList>

#include "app/mainwindow.h"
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
