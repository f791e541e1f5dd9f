// The main window: the database structure tools and the "Save database" page.
#include "app/mainwindow.h"
#include "app/mainwindow_parts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "app/errorreport.h"
#include "app/windowrunview.h"
#include "catalogue/structurecheck.h"
#include "catalogue/fullstructure.h"
#include "catalogue/structureexport.h"
#include "db/connection.h"
#include "db/query.h"
#include "db/querymodel.h"
#include "util/prompt.h"
#include "util/textfile.h"
#include "workbench/statementbuilder.h"

namespace kvarta {

using namespace controls;

// ---------------------------------------------------------------------------------------------
// Database structure tools

void Tmain_kvarta::SavestructureClick()
{
    m_dbstru->clear();
    QStringList tables;
    // The script covers the tables listed in cb_tablak, in that order; a table left out of the
    // drop-down is left out of the script.
    for (int i = 0; i < cb_tablak->count(); ++i) tables << cb_tablak->itemText(i);
    const QString databaseName = editorLines(m_info).value(1);
    // The lines stay on the page as they are made, also when a catalogue query fails half-way.
    writeStructureScript(databaseName, tables, [this](const QString &line) { m_dbstru->appendPlainText(line); });
    pc_result->setCurrentWidget(m_dbstru->parentWidget());   // "DB Structure"
    // Saves what the page holds, read back from the editor. An exception while the script is being
    // made skips this step, so a partial script is shown but not saved.
    saveStructureScript(editorLines(m_dbstru));
    pc_result->setFocus();
}

void Tmain_kvarta::SavefullstructureClick()
{
    // Checked before the page is cleared, so a refusal leaves the structure shown earlier in
    // place.
    if (FDConnection1->kind() != DatabaseKind::Firebird) {
        prompter().showMessage(QStringLiteral("A teljes szerkezet csak Firebird adatbázisból írható ki."));
        return;
    }
    m_dbstru->clear();
    // Unlike SavestructureClick, the whole script is made before any of it is shown: if this call
    // throws, the page stays empty.
    const QStringList lines = fullStructureScript(*FDConnection1, editorLines(m_info).value(1));
    m_dbstru->setPlainText(lines.join(u'\n'));
    pc_result->setCurrentWidget(m_dbstru->parentWidget());   // "DB Structure"
    const QString file = prompter().saveFileName(fullStructureSaveRequest());
    // An empty name means the dialog was cancelled; the script then stays on the page without
    // being written.
    if (!file.isEmpty()) writeTextFile(file, lines);
    pc_result->setFocus();
}

// Serves two commands, told apart by sender: both put the resulting statements into the command
// area, but only Updatestructure goes on to offer to run them.
void Tmain_kvarta::CheckStructureClick(QObject *sender)
{
    FileDialogRequest request;
    request.title = QStringLiteral("Adja meg a struktúra leíró SQL file nevét!");
    request.filter = QString::fromLatin1(kSqlFilter);
    request.defaultSuffix = QStringLiteral("SQL");
    const QString file = prompter().openFileName(request);
    if (file.isEmpty()) {
        // The statements of the last check come back.
        setCommandLines(wnewsql);
        return;
    }
    // The statements are kept in the member wnewsql, not in a local, because a later call with a
    // cancelled dialog shows them again. A false result leaves the command area untouched.
    if (!StructureFromSQL(file, FDConnection1->param(QStringLiteral("Database")), wnewsql)) return;
    sb_clearClick();
    setCommandLines(wnewsql);
    if (sender != Updatestructure) return;
    // Only the answer 0 runs the statements; after any other they stay in the command area.
    if (prompter().messageZID(structureUpdateQuestion(), 0, {}) != 0) return;
    sb_executeClick(sender);
}

// Takes a snapshot of the page's controls. Unchecked tables are included too, so entry i of
// page.tables is row i of cb_selecttable, which showTableChecks relies on.
SaveTablesPage Tmain_kvarta::saveTablesPage() const
{
    SaveTablesPage page;
    page.fileName = e_saveall->text();
    page.oneFile = rb_1file->isChecked();
    page.withDelete = cb_withdelete->isChecked();
    page.ignoreTmp = cb_notmp->isChecked();
    page.overwrite = cb_overwrite->isChecked();
    for (int i = 0; i < cb_selecttable->count(); ++i) {
        const QListWidgetItem *item = cb_selecttable->item(i);
        page.tables.append({item->text(), item->checkState() == Qt::Checked});
    }
    return page;
}

// Writes back the check marks only, not the other options, and matches by position. The double
// bound covers lists of different length: with 5 rows and 3 entries, rows 0 to 2 are set and the
// rest keep their marks.
void Tmain_kvarta::showTableChecks(const SaveTablesPage &page)
{
    for (int i = 0; i < cb_selecttable->count() && i < page.tables.size(); ++i)
        cb_selecttable->item(i)->setCheckState(page.tables.at(i).checked ? Qt::Checked : Qt::Unchecked);
}

// The way into a save: b_saveallClick disables the button and hides the panel, and this handler
// brings both back.
void Tmain_kvarta::SavealltablesClick()
{
    pc_command->setCurrentIndex(PageSaveDatabase);
    p_saveall->setVisible(true);
    b_saveall->setEnabled(true);
}

void Tmain_kvarta::b_savebrowseClick()
{
    const QString file = chooseTableScriptFile(FDConnection1->param(QStringLiteral("Database")));
    // A cancelled dialog keeps the file name already typed.
    if (!file.isEmpty()) e_saveall->setText(file);
}

// Reads the page into a snapshot, lets selectAllTables set the marks there, and copies them back
// to the list. The rule gets the whole page, options included. Opening the Database menu runs this
// as well.
void Tmain_kvarta::b_selectallClick()
{
    SaveTablesPage page = saveTablesPage();
    selectAllTables(page);
    showTableChecks(page);
}

void Tmain_kvarta::b_selectnoneClick()
{
    SaveTablesPage page = saveTablesPage();
    selectNoTables(page);
    showTableChecks(page);
}

void Tmain_kvarta::b_saveallClick()
{
    const SaveTablesPage page = saveTablesPage();
    // Without a file name nothing is started: the focus moves to the browse button and "Go" stays
    // enabled for another try.
    if (!tableScriptFileGiven(page)) {
        b_savebrowse->setFocus();
        return;
    }
    // "Go" stays disabled until "Save tables" is chosen again, also when the save fails.
    b_saveall->setEnabled(false);
    // The lambda holds page by reference, so it has to run before this handler returns. The
    // snapshot was taken beforehand, so a box ticked later does not change what is saved.
    withRunner(b_saveall, [this, &page](ScriptRunner &runner, const ScriptRunOptions &options) {
        saveTableScripts(page, *q_sql1, runner, options, [this](const QStringList &lines) { setCommandLines(lines); });
    });
    p_saveall->setVisible(false);
}

void Tmain_kvarta::CompareClick() { showCompareNotReady(); }

// Page 6 of pc_command, "Save database".
void Tmain_kvarta::buildSaveTablesPage()
{
    // page() appends the tab, so its index depends on the order in which the pages are built;
    // SavealltablesClick reaches it by index.
    QWidget *w = page(pc_command, "ts_saveall", QStringLiteral("Save database"));
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    p_saveall = panel(w, "p_saveall");
    l->addWidget(p_saveall);
    auto *g = new QGridLayout(p_saveall);
    b_savebrowse = pushButton(p_saveall, "b_savebrowse", QStringLiteral("Script file name"));
    e_saveall = lineEdit(p_saveall, "e_saveall");
    rb_1file = named(new QRadioButton(QStringLiteral("1 file / all tables"), p_saveall), "rb_1file");
    // Radio buttons with the same parent exclude each other, so saveTablesPage needs to read only
    // this one.
    rb_1file->setChecked(true);
    rb_sokfile = named(new QRadioButton(QStringLiteral("1 file / table"), p_saveall), "rb_sokfile");
    cb_withdelete = checkBox(p_saveall, "cb_withdelete", QStringLiteral("include \"DELETE FROM\""), true);
    cb_notmp = checkBox(p_saveall, "cb_notmp", QStringLiteral("ignore TMP* tables"), true);
    cb_overwrite = checkBox(p_saveall, "cb_overwrite", QStringLiteral("overwrite existing file(s)"), true);
    cb_selecttable = named(new QListWidget(p_saveall), "cb_selecttable");
    b_selectall = pushButton(p_saveall, "b_selectall", QStringLiteral("Select all"));
    b_selectnone = pushButton(p_saveall, "b_selectnone", QStringLiteral("Select none"));
    b_saveall = pushButton(p_saveall, "b_saveall", QStringLiteral("Go"));
    b_saveall->setEnabled(false);
    g->addWidget(b_savebrowse, 0, 0);
    g->addWidget(e_saveall, 0, 1, 1, 2);
    g->addWidget(rb_1file, 1, 0);
    g->addWidget(rb_sokfile, 2, 0);
    g->addWidget(cb_withdelete, 3, 0);
    g->addWidget(cb_notmp, 4, 0);
    g->addWidget(cb_overwrite, 5, 0);
    // The table list spans rows 1 to 6 beside the options, and the column of buttons takes the
    // same rows on its right.
    g->addWidget(cb_selecttable, 1, 1, 6, 1);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(b_selectall);
    buttons->addWidget(b_selectnone);
    buttons->addWidget(b_saveall);
    buttons->addStretch(1);
    g->addLayout(buttons, 1, 2, 6, 1);
    g->setColumnStretch(1, 1);
    // Only the panel is hidden; the tab itself remains and looks empty until SavealltablesClick
    // shows the panel.
    p_saveall->setVisible(false);
}

} // namespace kvarta
