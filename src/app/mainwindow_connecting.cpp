// The main window: connecting to a database and the saved connections.
#include "app/mainwindow.h"
#include "app/sqleditor.h"
#include "app/mainwindow_parts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSet>
#include <QTabWidget>

#include "catalogue/catalogueservice.h"
#include "db/connectparams.h"
#include "db/tablelists.h"
#include "db/textcharset.h"
#include "app/windowrunview.h"
#include "db/connection.h"
#include "db/dataaccess.h"
#include "db/query.h"
#include "util/errors.h"
#include "util/prompt.h"
#include "workbench/statementbuilder.h"

namespace kvarta {

using namespace controls;

// ---------------------------------------------------------------------------------------------
// Connecting

void Tmain_kvarta::InterbaseDataBasefile1Click()
{
    FileDialogRequest request;
    request.title = QStringLiteral("Adja meg a megnyitandó Interbase database nevét!");
    // Firebird files are usually *.fdb on Linux, and names are case-sensitive there: the first
    // filter, the one the dialog starts with, shows both kinds.
    request.filter = QStringLiteral("Interbase database (*.GDB *.gdb *.FDB *.fdb);;Firebird database (*.FDB *.fdb);;All files (*)");
    request.defaultSuffix = QStringLiteral("GDB");
    const QString file = prompter().openFileName(request);
    if (file.isEmpty()) return;
    connectToDatabaseFile(file);
}

void Tmain_kvarta::connectToDatabaseFile(const QString &path)
{
    wdatabasedriver = QStringLiteral("IB");
    connectAttempt(false, [&] {
        // A file saved as a connection opens with its character set, any other with the page's.
        const QString saved = savedNoneCharset(path);
        if (!saved.isEmpty()) cbx_charset->setCurrentText(saved);
        FDConnection1->setNoneCharset(TextCharset(cbx_charset->currentText()));
        FDKonnekt(*FDConnection1, path, QStringLiteral("IB"));
    });
    if (FDConnection1->connected()) rememberDatabaseFile(path);
}

void Tmain_kvarta::connectAttempt(bool fromOpenPage, const std::function<void()> &attempt)
{
    // The grid shows nothing of the old connection, whichever way the attempt ends.
    q_sql1->close();
    try {
        attempt();
    } catch (...) {
        // Failed before the connection was open: nothing of the old one may stay on show, or
        // the window would look connected to a database it no longer has. (A failure after the
        // connection opened leaves it open, with what the after-connect steps did.)
        if (!FDConnection1->connected()) showNotConnected(fromOpenPage);
        throw;
    }
}

void Tmain_kvarta::forgetConnectionContent()
{
    wsql.clear();
    wanvezerlotabla = false;
    cb_tablak->clear();
    cb_tablak->setCurrentIndex(-1);
    cb_selecttable->clear();
    m_info->clear();
    m_dbstru->clear();
    m_parancs->setCatalogue({});
    withBuilder(builder::forgetTables);
}

void Tmain_kvarta::showNotConnected(bool keepOpenPage)
{
    forgetConnectionContent();
    ToggleEnable(false);
    // As the connection menu items leave it: the "Open Database" page stays usable for the next try.
    if (keepOpenPage) p_command->setEnabled(true);
}

void Tmain_kvarta::RemoteInterbaseDataBasefile1Click()
{
    l_dbserver->setVisible(false);
    e_dbserver->setVisible(false);
    showCharsetChoice(true);
    pc_command->setCurrentIndex(7);
    p_command->setEnabled(true);
    wdatabasedriver = QStringLiteral("IB");
}

void Tmain_kvarta::MSSQLdatabaseClick()
{
    l_dbserver->setVisible(true);
    e_dbserver->setVisible(true);
    showCharsetChoice(false);
    pc_command->setCurrentIndex(7);
    p_command->setEnabled(true);
    wdatabasedriver = QStringLiteral("MSSQL");
}

void Tmain_kvarta::MySQLdatabaseClick()
{
    l_dbserver->setVisible(true);
    e_dbserver->setVisible(true);
    showCharsetChoice(false);
    pc_command->setCurrentIndex(7);
    p_command->setEnabled(true);
    wdatabasedriver = QStringLiteral("MySQL");
}

// The character set of NONE text is Firebird's matter only.
void Tmain_kvarta::showCharsetChoice(bool show)
{
    l_charset->setVisible(show);
    cbx_charset->setVisible(show);
}

void Tmain_kvarta::b_opendgbClick()
{
    connectAttempt(true, [this] {
        // No driver chosen yet counts as a Firebird file.
        const DatabaseKind kind = databaseKindOf(wdatabasedriver);
        if (kind == DatabaseKind::Firebird) {
            FDConnection1->setNoneCharset(TextCharset(cbx_charset->currentText()));
            if (FDKonnekt(*FDConnection1, e_dbase->text(), QStringLiteral("IB"))) pc_command->setCurrentIndex(0);
            return;
        }
        const auto params = kind == DatabaseKind::SqlServer ? mssqlParams : mysqlParams;
        FDConnection1->setParams(params(e_dbserver->text(), e_dbase->text(), e_username->text(), e_password->text()));
        FDConnection1->open();
        if (FDConnection1->connected()) SetAllConnection(*FDConnection1);
    });
}

void Tmain_kvarta::Disconnect1Click()
{
    FDConnection1->close();
    ToggleEnable(false);
}

// Opening the menu marks the tables to save the way "Select all" does.
void Tmain_kvarta::Database1Click() { b_selectallClick(); }

void Tmain_kvarta::FDConnection1AfterConnect()
{
    forgetConnectionContent();
    SetAllConnection(*FDConnection1);
    ToggleEnable(true);
    m_info->clear();
    m_info->appendPlainText(QStringLiteral("Database name"));
    m_info->appendPlainText(FDConnection1->param(QStringLiteral("Database")));
    wanvezerlotabla = TableExists(QStringLiteral("VEZERLO"));
    // The table lists, the Objects panel and completion follow what the catalogue reads (MySQL/
    // MariaDB too: the current database's tables and views, so that the builders and "Save
    // database" work there as well). Read last: a failed read leaves the window usable.
    m_catalogue->read(FDConnection1, cb_system->isChecked());
}

void Tmain_kvarta::showTableLists()
{
    const DatabaseObjects &objects = m_catalogue->objects();
    if (!objects.read) return;   // disconnected: the lists stay as they were
    const QString chosen = cb_tablak->currentIndex() >= 0 ? cb_tablak->currentText() : QString();
    QSet<QString> checked;
    for (int i = 0; i < cb_selecttable->count(); ++i)
        if (cb_selecttable->item(i)->checkState() == Qt::Checked) checked.insert(cb_selecttable->item(i)->text());

    const TableLists lists = buildTableLists(objects.tableListNames(), cb_noopentmp->isChecked());
    wsql = lists.wsql;
    cb_tablak->clear();
    cb_tablak->addItems(sortedForList(lists.tablak));
    cb_tablak->setCurrentIndex(chosen.isEmpty() ? -1 : cb_tablak->findText(chosen, Qt::MatchExactly | Qt::MatchCaseSensitive));
    cb_selecttable->clear();
    for (const QString &name : sortedForList(lists.selectTables)) {
        auto *item = new QListWidgetItem(name, cb_selecttable);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(checked.contains(name) ? Qt::Checked : Qt::Unchecked);
    }
}

// ---------------------------------------------------------------------------------------------
// Saved connections

void Tmain_kvarta::readSavedConnections()
{
    waMSSQL = readLogins(wbelepfile);
    cb_mssql->clear();
    for (const Tlogins &e : std::as_const(waMSSQL)) cb_mssql->addItem(e.dbname);
    const bool any = !waMSSQL.isEmpty();
    cb_mssql->setVisible(any);
    l_mssql->setVisible(any);
    if (any) cb_mssql->setCurrentIndex(0);
}

void Tmain_kvarta::b_saveconnectClick()
{
    if (e_dbase->text().trimmed().isEmpty()) return;
    Tlogins entry;
    entry.dbname = e_dbase->text();
    entry.dbserver = e_dbserver->text();
    entry.dbuser = e_username->text();
    entry.password = e_password->text();
    const QString refusal = loginSaveRefusal(entry);
    if (!refusal.isEmpty()) {
        prompter().showMessage(refusal);
        return;
    }
    if (storeLogin(waMSSQL, entry)) cb_mssql->addItem(entry.dbname);
    if (!waMSSQL.isEmpty()) writeLogins(wbelepfile, waMSSQL);
    saveNoneCharset(entry.dbname, cbx_charset->currentText());
}

void Tmain_kvarta::cb_mssqlClick()
{
    const int i = cb_mssql->currentIndex();
    if (i < 0 || i >= waMSSQL.size()) return;
    const Tlogins &e = waMSSQL.at(i);
    e_dbserver->setText(e.dbserver);
    e_dbase->setText(e.dbname);
    e_username->setText(e.dbuser);
    e_password->setText(e.password);
    const QString charset = savedNoneCharset(e.dbname);
    cbx_charset->setCurrentText(charset.isEmpty() ? TextCharset().name() : charset);
}

// Page 7 of pc_command, "Open Database".
void Tmain_kvarta::buildOpenDatabasePage()
{
    QWidget *w = page(pc_command, "ts_opendb", QStringLiteral("Open Database"));
    auto *g = new QGridLayout(w);
    l_mssql = label(w, "l_mssql", QStringLiteral("select"));
    cb_mssql = named(new QComboBox(w), "cb_mssql");
    l_dbserver = label(w, "l_dbserver", QStringLiteral("server"));
    e_dbserver = lineEdit(w, "e_dbserver");
    l_dbase = label(w, "l_dbase", QStringLiteral("database"));
    e_dbase = lineEdit(w, "e_dbase");
    l_username = label(w, "l_username", QStringLiteral("username"));
    e_username = lineEdit(w, "e_username", QStringLiteral("SYSDBA"));
    l_password = label(w, "l_password", QStringLiteral("password"));
    e_password = lineEdit(w, "e_password", defaultPassword());
    e_password->setEchoMode(QLineEdit::Password);
    l_charset = label(w, "l_charset", QStringLiteral("character set"));
    cbx_charset = named(new QComboBox(w), "cbx_charset");
    cbx_charset->addItems(TextCharset::names());
    cbx_charset->setCurrentText(TextCharset().name());
    cbx_charset->setToolTip(QStringLiteral(
        "Firebird: the character set of text in columns declared without one (CHARACTER SET NONE).\n"
        "UTF8 as Linux tools write it; a single-byte set such as WIN1250 for databases shared with\n"
        "Windows programs. Text not valid in it is read in the other encoding."));
    b_opendgb = pushButton(w, "b_opendgb", QStringLiteral("Connect"));
    b_saveconnect = pushButton(w, "b_saveconnect", QStringLiteral("Save connection parameters"));
    g->addWidget(l_mssql, 0, 0);
    g->addWidget(cb_mssql, 0, 1);
    g->addWidget(l_dbserver, 1, 0);
    g->addWidget(e_dbserver, 1, 1);
    g->addWidget(l_dbase, 2, 0);
    g->addWidget(e_dbase, 2, 1);
    g->addWidget(l_username, 3, 0);
    g->addWidget(e_username, 3, 1);
    g->addWidget(l_password, 4, 0);
    g->addWidget(e_password, 4, 1);
    g->addWidget(l_charset, 5, 0);
    auto *charsetRow = new QHBoxLayout;
    charsetRow->addWidget(cbx_charset);
    charsetRow->addStretch(1);
    g->addLayout(charsetRow, 5, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(b_opendgb);
    buttons->addWidget(b_saveconnect);
    buttons->addStretch(1);
    g->addLayout(buttons, 6, 1);
    g->setColumnStretch(1, 1);
    g->setRowStretch(7, 1);
}

} // namespace kvarta
