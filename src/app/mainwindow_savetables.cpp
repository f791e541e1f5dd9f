// The main window: the database structure tools and the "Save database" page.
#include "app/mainwindow.h"
#include "app/mainwindow_parts.h"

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
#include "catalogue/structureexport.h"
#include "db/connection.h"
#include "db/query.h"
#include "db/querymodel.h"
#include "util/prompt.h"
#include "workbench/statementbuilder.h"

namespace kvarta {

// ---------------------------------------------------------------------------------------------
// Database structure tools

void Tmain_kvarta::SavestructureClick()
{
    m_dbstru->clear();
    QStringList tables;
    for (int i = 0; i < cb_tablak->count(); ++i) tables << cb_tablak->itemText(i);
    const QString databaseName = editorLines(m_info).value(1);
    // The lines stay on the page as they are made, also when a catalogue query fails half-way.
    writeStructureScript(databaseName, tables, [this](const QString &line) { m_dbstru->appendPlainText(line); });
    pc_result->setCurrentWidget(m_dbstru->parentWidget());   // "DB Structure"
    saveStructureScript(editorLines(m_dbstru));
    pc_result->setFocus();
}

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
    if (!StructureFromSQL(file, FDConnection1->param(QStringLiteral("Database")), wnewsql)) return;
    sb_clearClick();
    setCommandLines(wnewsql);
    if (sender != Updatestructure) return;
    if (prompter().messageZID(structureUpdateQuestion(), 0, {}) != 0) return;
    sb_executeClick(sender);
}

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

void Tmain_kvarta::showTableChecks(const SaveTablesPage &page)
{
    for (int i = 0; i < cb_selecttable->count() && i < page.tables.size(); ++i)
        cb_selecttable->item(i)->setCheckState(page.tables.at(i).checked ? Qt::Checked : Qt::Unchecked);
}

void Tmain_kvarta::SavealltablesClick()
{
    pc_command->setCurrentIndex(PageSaveDatabase);
    p_saveall->setVisible(true);
    b_saveall->setEnabled(true);
}

void Tmain_kvarta::b_savebrowseClick()
{
    const QString file = chooseTableScriptFile(FDConnection1->param(QStringLiteral("Database")));
    if (!file.isEmpty()) e_saveall->setText(file);
}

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
    if (!tableScriptFileGiven(page)) {
        b_savebrowse->setFocus();
        return;
    }
    // "Go" stays disabled until "Save tables" is chosen again, also when the save fails.
    b_saveall->setEnabled(false);
    withRunner(b_saveall, [this, &page](ScriptRunner &runner, const ScriptRunOptions &options) {
        saveTableScripts(page, *q_sql1, runner, options, [this](const QStringList &lines) { setCommandLines(lines); });
    });
    p_saveall->setVisible(false);
}

void Tmain_kvarta::CompareClick() { showCompareNotReady(); }

} // namespace kvarta
