// The main window: the command area's own keys (run all, run the statement under the cursor,
// stop), the "Stop" button, completion's catalogue and the "Error" log's links to the lines.
#include "app/mainwindow.h"
#include "app/mainwindow_parts.h"

#include <QBoxLayout>
#include <QProgressBar>
#include <QShortcut>

#include "app/sqleditor.h"
#include "catalogue/catalogueservice.h"
#include "db/connection.h"
#include "util/errors.h"
#include "workbench/scriptsplitter.h"

namespace kvarta {

void Tmain_kvarta::setupCommandEditor()
{
    // "Stop" stands next to the progress bar of the run it ends.
    sb_stop = controls::toolButton(p_info, "sb_stop", QStringLiteral("Stop"), QStringLiteral("Stop the running script (Esc)"));
    sb_stop->setEnabled(false);
    for (int i = 0; p_info->layout() && i < p_info->layout()->count(); ++i) {
        auto *row = qobject_cast<QBoxLayout *>(p_info->layout()->itemAt(i)->layout());
        const int at = row ? row->indexOf(ProgressBar1) : -1;
        if (at >= 0) {
            row->insertWidget(at + 1, sb_stop);
            break;
        }
    }
    connect(sb_stop, &QToolButton::clicked, this, [this] { sb_stopClick(); });
    // Esc anywhere in the window while a run is going; the command area handles it itself too.
    m_stopShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_stopShortcut->setContext(Qt::WindowShortcut);
    m_stopShortcut->setEnabled(false);
    connect(m_stopShortcut, &QShortcut::activated, this, [this] { sb_stopClick(); });

    connect(m_parancs, &SqlEditor::runAllRequested, this, [this] {
        if (m_scriptRunner->running() || !sb_execute->isEnabled()) return;
        guarded(sb_execute, [this] { sb_executeClick(sb_execute); });
    });
    connect(m_parancs, &SqlEditor::runCurrentRequested, this, [this] {
        if (m_scriptRunner->running() || !sb_execute->isEnabled()) return;
        guarded(sb_execute, [this] { runCurrentStatement(sb_execute); });
    });
    connect(m_parancs, &SqlEditor::stopRequested, this, [this] { sb_stopClick(); });

    linkErrorLogToEditor(m_error, m_parancs, [this](int line) {
        pc_command->setCurrentIndex(PageCommand);
        m_parancs->goToLine(line);
    });
}

void Tmain_kvarta::sb_stopClick() { m_scriptRunner->requestStop(); }

void Tmain_kvarta::runCurrentStatement(QObject *sender)
{
    ScriptRunScope scope;
    QStringList lines;
    if (m_parancs->hasSelectedText()) {
        int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
        m_parancs->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
        lines = m_parancs->selectedText().split(u'\n');
        scope.lineOffset = lineFrom;
    } else {
        lines = commandLines();
        int line = 0, index = 0;
        m_parancs->getCursorPosition(&line, &index);
        const bool mysql = FDConnection1->kind() == DatabaseKind::MySql;
        scope.onlyStatement =
            statementIndexAt(splitScriptLines(lines, cb_perstar->isChecked(), mysql), line, index);
        // The cursor on a blank line or a comment between statements: nothing to run.
        if (scope.onlyStatement < 0) return;
    }
    withRunner(sender, [&](ScriptRunner &runner, const ScriptRunOptions &options) { runner.run(lines, options, scope); });
}

void Tmain_kvarta::showCompletionCatalogue()
{
    // Nothing of a database is offered once it is closed (the objects are forgotten then).
    m_parancs->setCatalogue(m_catalogue->objects().completion());
    if (FDConnection1->connected()) m_parancs->setBackslashEscapes(FDConnection1->kind() == DatabaseKind::MySql);
}

} // namespace kvarta
