// The main window: the script runner and the command area tools.
#include "app/mainwindow.h"
#include "app/mainwindow_parts.h"
#include "widgets/frszotarfm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QTabWidget>
#include <QToolButton>

#include "app/errorreport.h"
#include "app/sqleditor.h"
#include "app/windowrunview.h"
#include "app/windowstatus.h"
#include "catalogue/catalogueservice.h"
#include "catalogue/structurecheck.h"
#include "db/connection.h"
#include "db/query.h"
#include "db/querymodel.h"
#include "db/sqlscanner.h"
#include "export/sqlbe.h"
#include "util/prompt.h"
#include "workbench/statementbuilder.h"

namespace kvarta {

// ---------------------------------------------------------------------------------------------
// Script runner

// For as long as a run lasts: the command area read-only, and everything that could change the
// connection, the grid's query, the command area or the history disabled (connecting and
// disconnecting, saved connections, the builders' table choice and button row, the database,
// result and browse menus, the grid's exports, navigator and locate, clearing the history).
// The states they had before (and the run's sender) come back on every way out, an error or a
// silent abort included.
class RunLock {
public:
    RunLock(Tmain_kvarta &w, WindowRunView &view, QObject *sender)
        : m_editor(w.m_parancs), m_view(view), m_wasReadOnly(w.m_parancs->isReadOnly()), m_oldSender(view.sender())
    {
        for (QAction *a : {w.InterbaseDataBasefile1, w.RemoteInterbaseDataBasefile1, w.MSSQLdatabase,
                           w.MySQLdatabase, w.Disconnect1})
            lock(a);
        for (QMenu *m : {w.Database_menu, w.Result_menu, w.browse_menu}) {
            lock(m->menuAction());
            for (QAction *a : m->actions()) lock(a);
        }
        const QList<QWidget *> widgets = {w.p_buttons,   w.p_fields,     w.p_saveall,       w.b_opendgb,
                                          w.b_saveconnect, w.cb_mssql,   w.sb_lista,        w.sb_savetable,
                                          w.sb_saveexcel, w.DBNavigator1, w.e_keres,        w.sb_clearhistory};
        for (QWidget *x : widgets) lock(x);
        m_editor->setReadOnly(true);
        m_view.setSender(sender);
        w.sb_stop->setEnabled(true);
        m_stop = w.sb_stop;
    }
    ~RunLock()
    {
        m_view.flushExecuted();
        if (m_stop) m_stop->setEnabled(false);
        m_view.setSender(m_oldSender);
        for (auto it = m_widgets.crbegin(); it != m_widgets.crend(); ++it)
            if (it->first) it->first->setEnabled(it->second);
        for (auto it = m_actions.crbegin(); it != m_actions.crend(); ++it)
            if (it->first) it->first->setEnabled(it->second);
        if (m_editor) m_editor->setReadOnly(m_wasReadOnly);
    }
    RunLock(const RunLock &) = delete;
    RunLock &operator=(const RunLock &) = delete;

private:
    void lock(QWidget *x)
    {
        // The widget's own state, not the one it inherits from a disabled parent.
        m_widgets.append({x, !x->testAttribute(Qt::WA_ForceDisabled)});
        x->setEnabled(false);
    }
    void lock(QAction *a)
    {
        m_actions.append({a, a->isEnabled()});
        a->setEnabled(false);
    }

    QPointer<SqlEditor> m_editor;
    QPointer<QToolButton> m_stop;
    WindowRunView &m_view;
    bool m_wasReadOnly;
    QObject *m_oldSender;
    QVector<QPair<QPointer<QWidget>, bool>> m_widgets;
    QVector<QPair<QPointer<QAction>, bool>> m_actions;
};

QStringList Tmain_kvarta::commandLines() const { return editorLines(m_parancs); }

void Tmain_kvarta::setCommandLines(const QStringList &lines) { m_parancs->setPlainText(lines.join(u'\n')); }

ScriptRunOptions Tmain_kvarta::runOptions() const
{
    ScriptRunOptions options;
    options.enableComments = cb_perstar->isChecked();
    options.history = cb_history->isChecked();
    options.stepByStep = cb_step->isChecked();
    options.abortOnError = cb_aborterror->isChecked();
    options.justTheSql = cb_justthesql->isChecked();
    options.unaffectedAsError = cb_unaffected->isChecked();
    return options;
}

void Tmain_kvarta::withRunner(QObject *sender,
                              const std::function<void(ScriptRunner &, const ScriptRunOptions &)> &body)
{
    const ScriptRunOptions options = runOptions();
    const RunLock lock(*this, *m_runView, sender);
    // Esc belongs to the run only while there is one (the editor's find bar and dialogs use it).
    m_stopShortcut->setEnabled(true);
    m_gridStopShortcut->setEnabled(false);   // one Esc at a time: the run's
    statusView->showRunning(true);
    statusView->startBusy(QStringLiteral("Running…"), true);
    const int before = wcommandcount;
    const auto after = qScopeGuard([this, before] {
        m_stopShortcut->setEnabled(false);
        statusView->endBusy();
        statusView->showRunning(false);
        // The table lists, the Objects panel and completion learn what a run created, changed
        // or dropped.
        if (anyChangesObjects(wacommands.mid(qMax(0, before)))) refreshObjects();
    });
    body(*m_scriptRunner, options);
}

void Tmain_kvarta::sb_executeClick(QObject *sender)
{
    // On the "Select" page the parts are joined into the command area first.
    withBuilder([](BuilderState &s) { builder::BuildBeforeExec(s); });

    withRunner(sender, [this](ScriptRunner &runner, const ScriptRunOptions &options) {
        // The whole text runs again: its marks come from this run alone. Running one statement
        // (runCurrentStatement) leaves the marks of the others.
        m_parancs->clearFailedMarks();
        runner.run(commandLines(), options);
    });
}

// ---------------------------------------------------------------------------------------------
// Command area tools

void Tmain_kvarta::sb_clearClick()
{
    withBuilder(builder::clearActivePage);
    if (pc_command->currentIndex() == PageCommand) m_parancs->setFocus();
}

void Tmain_kvarta::sb_buildClick() { BuildCommand(); }

void Tmain_kvarta::sb_opensqlClick(QObject *sender)
{
    FileDialogRequest request;
    request.title = QStringLiteral("Adja meg a megnyitandó SQL parancsfile nevét!");
    request.filter = QString::fromLatin1(kSqlFilter);
    request.defaultSuffix = QStringLiteral("SQL");
    const QString file = prompter().openFileName(request);
    if (file.isEmpty() || sender != sb_opensql) return;
    openCommandFile(file);
}

void Tmain_kvarta::sb_savesqlClick(QObject *sender)
{
    FileDialogRequest request;
    request.title = QStringLiteral("Adja meg az SQL parancsfile nevét!");
    request.filter = QString::fromLatin1(kSqlFilter);
    request.defaultSuffix = QStringLiteral("SQL");
    const QString file = prompter().saveFileName(request);
    if (file.isEmpty()) return;
    const QStringList lines = sender == sb_savehistory ? editorLines(m_archiv) : commandLines();
    writeTextFile(file, lines, wcommandencoding);
    if (sender != sb_savehistory) rememberCommandFile(file);
    prompter().showMessage(QStringLiteral("A parancs mentve a ") + file + QStringLiteral(" file-ba"));
}

void Tmain_kvarta::sb_prevsqlClick(QObject *sender)
{
    bool changed = false;
    if (!wacommands.isEmpty()) {
        if (sender == sb_prevsql && wactcommand >= 2) {
            --wactcommand;
            changed = true;
        } else if (sender == sb_nextsql && wactcommand < wcommandcount) {
            ++wactcommand;
            changed = true;
        }
    }
    l_actcommand->setText(QString::number(wactcommand));
    if (!changed) return;
    sb_clearClick();
    setCommandLines(wacommands.value(wactcommand - 1));
}

void Tmain_kvarta::sb_clearhistoryClick()
{
    m_error->clear();
    m_archiv->clear();
    wcommandcount = 0;
    wactcommand = 0;
    wcommandsuccess = 0;
    wcommanderror = 0;
    wacommands.clear();
    showCounters();
}

void Tmain_kvarta::SavetoCommandareaClick()
{
    if (!q_sql1->active()) return;
    const QString file = QStringLiteral("TMP_SQL_") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd_hhmmss")) +
                         QStringLiteral(".SQL");
    SQLbe(*q_sql1, file, e_sqlname->text(), false, false);
    // The file is removed whether or not it could be loaded.
    const auto remove = qScopeGuard([&file] { QFile::remove(file); });
    sb_clearClick();
    const TextFileContent content = readTextFile(file);
    setCommandLines(content.lines);
    wcommandencoding = content.encoding;
}

} // namespace kvarta
