/*
 * Builds the workbench's main window and ties its controls to their handlers. The constructor
 * makes the connection, the result query and its model first, then the menu and the three panels
 * of the splitter, and connects signals when the controls exist. Handlers are wrapped in guarded()
 * with the control as sender, and errors end in Hiba_Kezelo(), which keeps the last report. The
 * first show event runs FormShow(), which zeroes the counters and disables the panels. Later the
 * grid and q_sql1 follow each other's current row, and the Browse items open a table's maintenance
 * window.
 */
#include "app/mainwindow.h"

#include "maintenance/controltables.h"
#include "maintenance/torzsfm.h"
#include "app/mainwindow_parts.h"

#include "export/excelexport.h"
#include "export/exporttargets.h"
#include "widgets/frszotarfm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/application.h"
#include "app/clicklabel.h"
#include "db/connectparams.h"
#include "app/errorreport.h"
#include "app/gridsearch.h"
#include "db/tablelists.h"
#include "app/widecombobox.h"
#include "app/windowrunview.h"
#include "catalogue/structurecheck.h"
#include "catalogue/structureexport.h"
#include "catalogue/tableclone.h"
#include "catalogue/tda.h"
#include "db/connection.h"
#include "db/dataaccess.h"
#include "db/query.h"
#include "db/querymodel.h"
#include "export/sqlbe.h"
#include "util/errors.h"
#include "util/fileversion.h"
#include "util/prompt.h"
#include "app/objectspanel.h"
#include "app/sqleditor.h"
#include "workbench/browsetarget.h"
#include "workbench/commanddraft.h"
#include "workbench/conditionbuilder.h"
#include "workbench/statementbuilder.h"

namespace kvarta {

namespace {

// The caption as designed; FormShow puts the program's version in place of "xxx".
const char *const kCaption = "Kvarta SQL workbench - Qt SQL edition - version xxx";

} // namespace

using namespace controls;

// ---------------------------------------------------------------------------------------------
// Window definition

Tmain_kvarta::Tmain_kvarta(QWidget *parent) : QMainWindow(parent), wbelepfile(belepFileName())
{
    // Object names are more than labels here: errorReport() writes the sender's name and
    // parentChain() the names of its containers, so a renamed control changes the reports.
    setObjectName(QStringLiteral("main_kvarta"));
    setWindowTitle(QString::fromUtf8(kCaption));
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    // The connection, the query and the model are children of the window, so Qt deletes them in
    // the base class destructor; see the destructor for what that requires.
    FDConnection1 = new Connection(this, QStringLiteral("FDConnection1"));
    q_sql1 = new Query(this, QStringLiteral("q_sql1"));
    q_sql1->setConnection(FDConnection1);
    // A SELECT of any size shows at once: read by pages, counted by the server.
    q_sql1->setPaged(true);
    ds_grid = named(new QueryModel(this), "ds_grid");
    ds_grid->setQuery(q_sql1);
    // A failed fetch arrives as a signal with class name and text ready, so it goes straight to
    // Hiba_Kezelo(); reportCaught() would need an exception being handled.
    connect(ds_grid, &QueryModel::fetchFailed, this,
            [this](const QString &cls, const QString &message) { Hiba_Kezelo(ds_grid, cls, message); });
    qexportfm = std::make_unique<Tqexportfm>();
    qexportfm->openWorkbook = [](const QString &file) { OpenXLS(file); };
    frszotarfm = std::make_unique<Tfrszotarfm>(this);
    // Made before the script runner, which is handed the object behind this pointer.
    m_runView = std::make_unique<WindowRunView>(*this);
    m_scriptRunner = std::make_unique<ScriptRunner>(*q_sql1, wrunstate, *m_runView);

    buildMenu();

    // The splitter is the central widget itself, so the panels' parent chain is
    // p_command/main_kvarta (unnamed containers are left out of error reports anyway).
    splitter = new QSplitter(Qt::Vertical, this);
    // Keeps the user from dragging a panel down to nothing; the minimum heights set in the build
    // methods then hold.
    splitter->setChildrenCollapsible(false);
    setCentralWidget(splitter);
    buildCommandPanel();
    buildInfoPanel();
    buildGridPanel();
    splitter->addWidget(p_command);
    splitter->addWidget(p_info);
    splitter->addWidget(p_grid);
    // Only the grid has a stretch factor above zero, so extra height goes to it when the window
    // grows, while the command and info panels keep theirs.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 0);
    splitter->setStretchFactor(2, 1);

    // Every check box has the light-yellow "info" background.
    for (QCheckBox *c : findChildren<QCheckBox *>()) {
        // The colour comes from the box's own palette, so it follows the desktop's tool tip
        // colour. A check box created after this loop does not get it.
        QPalette pal = c->palette();
        pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
        c->setPalette(pal);
        // Without this the box would let its parent's background show through and the new Window
        // colour would not be painted.
        c->setAutoFillBackground(true);
    }

    // Has to follow the build methods: it passes the controls to connect() and reads DBGrid1's
    // selection model, so a control not yet made would be a null pointer here.
    connectHandlers();
    setupCommandEditor();
    buildWindowExtras();
    if (!restoreWindowSettings()) placeOnScreen();
    FormCreate();
}

// The window's child objects are deleted by the base class destructor, when this class's own
// members are already gone. Links between the two are therefore cut in this body, while both sides
// still exist.
Tmain_kvarta::~Tmain_kvarta()
{
    // Typing in the last second before the window went (a signal ends the program without
    // closing it) is kept too.
    if (m_draftTimer && m_draftTimer->isActive()) saveCommandDraft();
    // The model must let go of the query before the query goes.
    ds_grid->setQuery(nullptr);
    // The connection closes when the window's children are deleted, after this part of the
    // window is gone: nothing of the window may hear of it then.
    FDConnection1->disconnect();
}

// The names given here reach the error reports as the sender's name. An action is not a widget, so
// its parent chain is empty and the report reads "on ()".
void Tmain_kvarta::buildMenu()
{
    // menuBar() creates the window's menu bar on its first call, so nothing has to be made
    // beforehand.
    almenu = named(menuBar(), "almenu");

    Database1 = named(almenu->addMenu(QStringLiteral("Connection")), "Database1");
    InterbaseDataBasefile1 = named(Database1->addAction(QStringLiteral("Interbase DataBase file")), "InterbaseDataBasefile1");
    RemoteInterbaseDataBasefile1 =
        named(Database1->addAction(QStringLiteral("Remote Interbase DataBase file")), "RemoteInterbaseDataBasefile1");
    MSSQLdatabase = named(Database1->addAction(QStringLiteral("MS SQL database ")), "MSSQLdatabase");
    MySQLdatabase = named(Database1->addAction(QStringLiteral("MySQL database")), "MySQLdatabase");
    Disconnect1 = named(Database1->addAction(QStringLiteral("Disconnect")), "Disconnect1");

    Options1 = named(almenu->addMenu(QStringLiteral("Options")), "Options1");
    ShowTMPtables1 = named(Options1->addAction(QStringLiteral("Show TMP tables")), "ShowTMPtables1");
    // Starts unmarked, which agrees with cb_noopentmp starting checked: the two have opposite
    // senses, and connectHandlers() inverts the mark when it copies it to the box. The system
    // tables item below has the same sense as cb_system, and both start off.
    ShowTMPtables1->setCheckable(true);
    Showsystemtables1 = named(Options1->addAction(QStringLiteral("Show system tables")), "Showsystemtables1");
    Showsystemtables1->setCheckable(true);

    Database_menu = named(almenu->addMenu(QStringLiteral("Database")), "Database_menu");
    Savestructure = named(Database_menu->addAction(QStringLiteral("Save structure")), "Savestructure");
    CheckStructure = named(Database_menu->addAction(QStringLiteral("Check Structure")), "CheckStructure");
    Updatestructure = named(Database_menu->addAction(QStringLiteral("Update structure")), "Updatestructure");
    Savealltables = named(Database_menu->addAction(QStringLiteral("Save tables")), "Savealltables");
    Compare = named(Database_menu->addAction(QStringLiteral("Compare databases")), "Compare");

    Result_menu = named(almenu->addMenu(QStringLiteral("Result")), "Result_menu");
    List = named(Result_menu->addAction(QStringLiteral("List (Preview)")), "List");
    SaveasTable = named(Result_menu->addAction(QStringLiteral("Save as Table or SQL Text ")), "SaveasTable");
    SaveforExcel = named(Result_menu->addAction(QStringLiteral("Save by Excel")), "SaveforExcel");
    SavetoCommandarea = named(Result_menu->addAction(QStringLiteral("Save to Command area")), "SavetoCommandarea");

    browse_menu = named(almenu->addMenu(QStringLiteral("Browse")), "browse_menu");
    Browseallfields = named(browse_menu->addAction(QStringLiteral("Browse all fields")), "Browseallfields");
    BrowsebyVEZERLO = named(browse_menu->addAction(QStringLiteral("Browse by \"VEZERLO\"")), "BrowsebyVEZERLO");
}

void Tmain_kvarta::buildCommandPanel()
{
    // Made without a parent; the constructor's splitter->addWidget() adopts it. The info panel is
    // handled the same way.
    p_command = panel(nullptr, "p_command");
    p_command->setMinimumHeight(120);
    auto *outer = new QVBoxLayout(p_command);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);

    p_buttons = panel(p_command, "p_buttons");
    // Two lines: the command buttons and the table list, then the quick statements; so a narrow
    // window still shows every control whole.
    auto *rows = new QVBoxLayout(p_buttons);
    rows->setContentsMargins(2, 2, 2, 2);
    rows->setSpacing(2);
    auto *row = new QHBoxLayout;
    row->setSpacing(2);
    auto *row2 = new QHBoxLayout;
    row2->setSpacing(4);
    rows->addLayout(row);
    rows->addLayout(row2);
    // An ampersand in a button's text makes Alt with the next letter press it, so the letters in
    // this row have to stay distinct: C, B, E, O, S, P, N and F.
    sb_clear = toolButton(p_buttons, "sb_clear", QStringLiteral("&Clear"), QStringLiteral("Clear command area"));
    sb_build = toolButton(p_buttons, "sb_build", QStringLiteral("&Build"));
    sb_execute = toolButton(p_buttons, "sb_execute", QStringLiteral("&Exec"), QStringLiteral("Open / Execute SQL"));
    sb_opensql = toolButton(p_buttons, "sb_opensql", QStringLiteral("&Open"), QStringLiteral("Open SQL file"));
    sb_savesql = toolButton(p_buttons, "sb_savesql", QStringLiteral("&Save"), QStringLiteral("Save SQL file"));
    sb_prevsql = toolButton(p_buttons, "sb_prevsql", QStringLiteral("&Prev."), QStringLiteral("Previous SQL from history"));
    sb_nextsql = toolButton(p_buttons, "sb_nextsql", QStringLiteral("&Next"), QStringLiteral("Next SQL from history"));
    sb_font = toolButton(p_buttons, "sb_font", QStringLiteral("&Font"));
    for (QToolButton *b : {sb_clear, sb_build, sb_execute, sb_opensql, sb_savesql, sb_prevsql, sb_nextsql, sb_font})
        row->addWidget(b);
    row->addSpacing(6);
    Label3 = label(p_buttons, "Label3", QStringLiteral("Tables"));
    // The drop-downs ask for the width of their items and open as wide as them.
    cb_tablak = named(new WideComboBox(p_buttons, 32), "cb_tablak");
    cb_tablak->setMaxVisibleItems(10);
    row->addWidget(Label3);
    row->addWidget(cb_tablak);
    // Takes up the spare width, so the buttons and the table list stay together on the left.
    row->addStretch(1);
    Label4 = clickLabel(p_buttons, "Label4", QStringLiteral("SELECT"));
    cbx_select = named(new WideComboBox(p_buttons, 30), "cbx_select");
    cbx_select->setEditable(true);
    cbx_select->addItems(builder::selectHeadItems());
    // Set after the items are added: filling an empty drop-down makes its first item current and
    // would replace a text set earlier. The same order holds for cbx_alter.
    setComboText(cbx_select, builder::selectHeadInitialText());
    LWhere = clickLabel(p_buttons, "LWhere", QStringLiteral("WHERE"));
    LOrderBy = clickLabel(p_buttons, "LOrderBy", QStringLiteral("ORDER BY"));
    LInsert = clickLabel(p_buttons, "LInsert", QStringLiteral("INSERT"));
    LUpdate = clickLabel(p_buttons, "LUpdate", QStringLiteral("UPDATE"));
    LDelete = clickLabel(p_buttons, "LDelete", QStringLiteral("DELETE"));
    cbx_alter = named(new WideComboBox(p_buttons, 44), "cbx_alter");
    cbx_alter->setEditable(true);
    cbx_alter->addItems(builder::alterHeadItems());
    setComboText(cbx_alter, builder::alterHeadInitialText());
    row2->addWidget(Label4);
    // The stretch factors 2 here and 3 for cbx_alter share out the line's free width: 500 free
    // pixels become about 200 and 300, as far as the minimum widths allow. The labels between them
    // have no stretch.
    row2->addWidget(cbx_select, 2);
    for (QLabel *l : {static_cast<QLabel *>(LWhere), static_cast<QLabel *>(LOrderBy), static_cast<QLabel *>(LInsert),
                      static_cast<QLabel *>(LUpdate), static_cast<QLabel *>(LDelete)})
        row2->addWidget(l);
    row2->addWidget(cbx_alter, 3);
    outer->addWidget(p_buttons);

    auto *body = new QHBoxLayout;
    body->setSpacing(2);
    pc_command = named(new QTabWidget(p_command), "pc_command");
    buildCommandPages();
    // The pages take the spare width, and p_fields keeps its own. While p_fields is hidden, as
    // FormShow() leaves it, the pages fill the whole line.
    body->addWidget(pc_command, 1);
    buildFieldPanel();
    body->addWidget(p_fields);
    outer->addLayout(body, 1);
}

// The order of the blocks fixes the tab indexes. sb_fontClick() picks its editors by index and
// FormShow() selects page 0, so a page put in between would shift both.
void Tmain_kvarta::buildCommandPages()
{
    // 0 "Command"
    {
        QWidget *w = page(pc_command, "ts_command", QStringLiteral("Command"));
        auto *l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        // A fixed-pitch font of the designed size (16 pixels); see SqlEditor.
        m_parancs = named(new SqlEditor(w), "m_parancs");
        l->addWidget(m_parancs);
    }
    // 1 "Select"
    {
        QWidget *w = page(pc_command, "ts_select", QStringLiteral("Select"));
        auto *g = new QGridLayout(w);
        g->setContentsMargins(2, 2, 2, 2);
        g->setVerticalSpacing(2);
        l_select = clickLabel(w, "l_select", QStringLiteral(" SELECT "));
        l_from = label(w, "l_from", QStringLiteral("FROM"));
        l_where = label(w, "l_where", QStringLiteral(" WHERE "));
        l_groupby = clickLabel(w, "l_groupby", QStringLiteral("GROUP BY"));
        l_having = label(w, "l_having", QStringLiteral(" HAVING "));
        l_orderby = clickLabel(w, "l_orderby", QStringLiteral("ORDER BY"));
        m_select_select = memo(w, "m_select_select", Scroll::None);
        m_select_from = memo(w, "m_select_from", Scroll::None);
        m_select_where = memo(w, "m_select_where", Scroll::None);
        m_select_groupby = memo(w, "m_select_groupby", Scroll::None);
        m_select_having = memo(w, "m_select_having", Scroll::None);
        m_select_orderby = memo(w, "m_select_orderby", Scroll::None);
        cb_expression = named(new QComboBox(w), "cb_expression");
        cb_expression->setEditable(true);
        // The two arrays run side by side: position i is the grid row for both the label and its
        // editor, so a clause added to one has to be added at the same place in the other.
        QLabel *labels[] = {l_select, l_from, l_where, l_groupby, l_having, l_orderby};
        QPlainTextEdit *editors[] = {m_select_select, m_select_from, m_select_where,
                                     m_select_groupby, m_select_having, m_select_orderby};
        for (int i = 0; i < 6; ++i) {
            g->addWidget(labels[i], i, 0, Qt::AlignTop);
            // Editors span columns 1 and 2, except in row 4, HAVING, where the editor keeps to
            // column 1 and leaves column 2 to cb_expression.
            g->addWidget(editors[i], i, 1, 1, i == 4 ? 1 : 2);
        }
        g->addWidget(cb_expression, 4, 2, Qt::AlignTop);
        // Rows 0 and 2, the SELECT list and the WHERE text, share the spare height equally; the
        // other rows have no stretch.
        g->setRowStretch(0, 2);
        g->setRowStretch(2, 2);
    }
    // 2 "Insert"
    {
        QWidget *w = page(pc_command, "ts_insert", QStringLiteral("Insert"));
        auto *g = new QGridLayout(w);
        g->setContentsMargins(2, 2, 2, 2);
        // This line and the two memos below are the controls that sb_fontClick() changes for page
        // 2.
        e_insertinto = lineEdit(w, "e_insertinto");
        m_insert_fields = memo(w, "m_insert_fields", Scroll::None);
        m_insert_values = memo(w, "m_insert_values", Scroll::None);
        g->addWidget(label(w, "l_insertinto", QStringLiteral("INSERT INTO")), 0, 0);
        g->addWidget(e_insertinto, 0, 1);
        g->addWidget(label(w, "l_insertfields", QStringLiteral("fields")), 1, 0, Qt::AlignTop);
        g->addWidget(m_insert_fields, 1, 1);
        g->addWidget(label(w, "l_insertvalues", QStringLiteral(" VALUES ")), 2, 0, Qt::AlignTop);
        g->addWidget(m_insert_values, 2, 1);
    }
    // 3 "Update"
    {
        QWidget *w = page(pc_command, "ts_update", QStringLiteral("Update"));
        auto *g = new QGridLayout(w);
        g->setContentsMargins(2, 2, 2, 2);
        // Page 3 and the pages after it fall under the default branch of sb_fontClick(), so a font
        // chosen while one of them is open does not reach these editors.
        e_update = lineEdit(w, "e_update");
        m_update_set = memo(w, "m_update_set", Scroll::None);
        m_update_where = memo(w, "m_update_where", Scroll::None);
        g->addWidget(label(w, "l_update", QStringLiteral(" UPDATE ")), 0, 0);
        g->addWidget(e_update, 0, 1);
        g->addWidget(label(w, "l_updateset", QStringLiteral(" SET ")), 1, 0, Qt::AlignTop);
        g->addWidget(m_update_set, 1, 1);
        g->addWidget(label(w, "l_updatewhere", QStringLiteral(" WHERE ")), 2, 0, Qt::AlignTop);
        g->addWidget(m_update_where, 2, 1);
    }
    // 4 "Delete"
    {
        QWidget *w = page(pc_command, "ts_delete", QStringLiteral("Delete"));
        auto *g = new QGridLayout(w);
        g->setContentsMargins(2, 2, 2, 2);
        // A single line for the table name, with the condition in a memo of its own below, so a
        // long condition can run over several lines.
        e_deletefrom = lineEdit(w, "e_deletefrom");
        m_delete_where = memo(w, "m_delete_where", Scroll::None);
        g->addWidget(label(w, "l_deletefrom", QStringLiteral(" DELETE FROM ")), 0, 0);
        g->addWidget(e_deletefrom, 0, 1);
        g->addWidget(label(w, "l_deletewhere", QStringLiteral(" WHERE ")), 1, 0, Qt::AlignTop);
        g->addWidget(m_delete_where, 1, 1);
    }
    // 5 "Options"
    {
        QWidget *w = page(pc_command, "ts_options", QStringLiteral("Options"));
        auto *g = new QGridLayout(w);
        cb_clearsql = checkBox(w, "cb_clearsql", QStringLiteral("Clear SQL text before edit a new command"), true);
        cb_qualified = checkBox(w, "cb_qualified", QStringLiteral("Use qualified names (Table.Field)"), false);
        cb_history = checkBox(w, "cb_history", QStringLiteral("History (Executed and error)"), true);
        cb_step = checkBox(w, "cb_step", QStringLiteral("Step by step"), false);
        // Hiba_Kezelo() reads this box for each error: checked, the message is shown; unchecked,
        // the error is just recorded in werrorstring.
        cb_errormessage = checkBox(w, "cb_errormessage", QStringLiteral("Stop after error and show a message"), true);
        cb_aborterror = checkBox(w, "cb_aborterror", QStringLiteral("Abort after error"), false);
        cb_saveerror = checkBox(w, "cb_saveerror", QStringLiteral("Automatically save error to file "), false);
        cb_savehistory = checkBox(w, "cb_savehistory", QStringLiteral("Automatically save command history"), false);
        cb_savehistory->setEnabled(false);
        cb_justthesql = checkBox(w, "cb_justthesql", QStringLiteral("Report just the wrong SQL line(s)"), false);
        cb_unaffected = checkBox(w, "cb_unaffected", QStringLiteral("Report unaffected commands as error"), true);
        cb_noopentmp = checkBox(w, "cb_noopentmp", QStringLiteral("No table like  \"TMP%\""), true);
        cb_system = checkBox(w, "cb_system", QStringLiteral("System tables too"), false);
        cb_perstar = checkBox(w, "cb_perstar", QStringLiteral("Enable /* */"), false);
        cb_clear = checkBox(w, "cb_clear", QStringLiteral("Clear command before"), true);
        // Position in this list decides the cell. A box missing from it would be created but get
        // no place in the layout.
        const QList<QCheckBox *> boxes = {cb_clearsql, cb_qualified,  cb_history,     cb_step,    cb_errormessage,
                                          cb_aborterror, cb_saveerror, cb_savehistory, cb_justthesql, cb_unaffected,
                                          cb_noopentmp, cb_system,    cb_perstar,     cb_clear};
        // Fills downwards, seven to a column: box 0 goes to row 0, column 0, box 6 to row 6,
        // column 0, box 7 to row 0, column 1, and box 13 to row 6, column 1.
        for (int i = 0; i < boxes.size(); ++i) g->addWidget(boxes.at(i), i % 7, i / 7);
        // Row 7 is empty and takes the spare height, which keeps the boxes packed at the top. More
        // than two columns need no change here, but more than seven rows would.
        g->setRowStretch(7, 1);
    }
    // Built last, so the indexes 0 to 5 of the pages above stay as they are.
    buildSaveTablesPage();
    buildOpenDatabasePage();
}

void Tmain_kvarta::buildInfoPanel()
{
    p_info = panel(nullptr, "p_info");
    p_info->setMinimumHeight(80);
    auto *outer = new QVBoxLayout(p_info);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);

    auto *row = new QHBoxLayout;
    sb_clearhistory = toolButton(p_info, "sb_clearhistory", QStringLiteral("Clear"), QStringLiteral("Clear history"));
    sb_savehistory = toolButton(p_info, "sb_savehistory", QStringLiteral("Save"), QStringLiteral("Save history"));
    row->addWidget(sb_clearhistory);
    row->addWidget(sb_savehistory);
    row->addSpacing(10);
    row->addWidget(label(p_info, "l_commands", QStringLiteral("Commands")));
    // Adds a caption and a "0" to the line and returns the number's label, which the caller keeps
    // for showCounters() to write to. The minimum width stops the line from shifting while the
    // numbers are short.
    auto counter = [this, row](const char *captionName, const QString &caption, const char *name) {
        row->addWidget(label(p_info, captionName, caption));
        QLabel *value = label(p_info, name, QStringLiteral("0"));
        value->setMinimumWidth(40);
        row->addWidget(value);
        return value;
    };
    l_actcommand = counter("l_actual", QStringLiteral("Actual:"), "l_actcommand");
    l_allcommands = counter("l_total", QStringLiteral("Total:"), "l_allcommands");
    l_success = counter("l_done", QStringLiteral("Done:"), "l_success");
    l_error = counter("l_errors", QStringLiteral("Error:"), "l_error");
    QFont bold = l_error->font();
    bold.setBold(true);
    l_error->setFont(bold);
    row->addSpacing(10);
    row->addWidget(label(p_info, "l_rowsaffected", QStringLiteral("Rows affected:")));
    l_db = label(p_info, "l_db", QString());
    // Starts from the bold copy, so l_db is bold as well as larger: a 10 point font becomes 15
    // points.
    QFont big = bold;
    big.setPointSizeF(bold.pointSizeF() * 1.5);
    l_db->setFont(big);
    row->addWidget(l_db);
    ProgressBar1 = named(new QProgressBar(p_info), "ProgressBar1");
    // A hidden bar takes no room, and the stretch after it fills the line. Once shown, the bar and
    // that stretch have equal factors and share the free width.
    ProgressBar1->setVisible(false);
    row->addWidget(ProgressBar1, 1);
    row->addStretch(1);
    outer->addLayout(row);

    pc_result = named(new QTabWidget(p_info), "pc_result");
    // The memos below are made without a parent; this gives each one to its page, which then owns
    // it.
    auto addPage = [this](const char *pageName, const QString &caption, QPlainTextEdit *text) {
        QWidget *w = page(pc_result, pageName, caption);
        auto *l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        text->setParent(w);
        l->addWidget(text);
    };
    m_archiv = memo(nullptr, "m_archiv", Scroll::Horizontal, true);
    m_error = memo(nullptr, "m_error", Scroll::Horizontal, true);
    m_memo = memo(nullptr, "m_memo", Scroll::None, true);
    m_info = memo(nullptr, "m_info", Scroll::Both, true);
    MemoTInfo = memo(nullptr, "MemoTInfo", Scroll::Both, true);
    MemoTInfo->setFont(courier());
    m_dbstru = memo(nullptr, "m_dbstru", Scroll::Both, true);
    m_dbstru->setFont(courier());
    addPage("ts_archiv", QStringLiteral("Executed"), m_archiv);
    addPage("ts_error", QStringLiteral("Error"), m_error);
    addPage("ts_memo", QStringLiteral("Memó"), m_memo);
    addPage("ts_dbinfo", QStringLiteral("DB Info"), m_info);
    addPage("ts_tableinfo", QStringLiteral("Table Info"), MemoTInfo);
    addPage("ts_dbstru", QStringLiteral("DB Structure"), m_dbstru);
    outer->addWidget(pc_result, 1);
}

void Tmain_kvarta::connectHandlers()
{
    // These helpers capture the control and the handler by value, because the inner lambdas run
    // long after this method has returned. The control is passed to guarded() as the sender, so an
    // error can be reported under the name of what was clicked.
    auto onAction = [this](QAction *a, void (Tmain_kvarta::*handler)()) {
        connect(a, &QAction::triggered, this, [this, a, handler] { guarded(a, [this, handler] { (this->*handler)(); }); });
    };
    auto onButton = [this](QAbstractButton *b, void (Tmain_kvarta::*handler)()) {
        connect(b, &QAbstractButton::clicked, this, [this, b, handler] { guarded(b, [this, handler] { (this->*handler)(); }); });
    };

    onAction(InterbaseDataBasefile1, &Tmain_kvarta::InterbaseDataBasefile1Click);
    onAction(RemoteInterbaseDataBasefile1, &Tmain_kvarta::RemoteInterbaseDataBasefile1Click);
    onAction(MSSQLdatabase, &Tmain_kvarta::MSSQLdatabaseClick);
    onAction(MySQLdatabase, &Tmain_kvarta::MySQLdatabaseClick);
    onAction(Disconnect1, &Tmain_kvarta::Disconnect1Click);
    // Both items share one handler, and the captured item is what lets it tell them apart.
    for (QAction *item : {Browseallfields, BrowsebyVEZERLO})
        connect(item, &QAction::triggered, this, [this, item] { guarded(item, [this, item] { BrowseallfieldsClick(item); }); });
    // The signal comes just before the menu opens, so what the handler changes in its items is
    // seen at once.
    connect(Database1, &QMenu::aboutToShow, this, [this] { guarded(Database1, [this] { Database1Click(); }); });

    // The items are checkable: Qt has already toggled the mark when triggered arrives.
    connect(ShowTMPtables1, &QAction::triggered, this, [this](bool checked) { cb_noopentmp->setChecked(!checked); });
    connect(Showsystemtables1, &QAction::triggered, this, [this](bool checked) { cb_system->setChecked(checked); });

    onButton(sb_font, &Tmain_kvarta::sb_fontClick);
    // Handlers that tell their callers apart get the sender.
    auto onButtonFrom = [this](QAbstractButton *b, void (Tmain_kvarta::*handler)(QObject *)) {
        connect(b, &QAbstractButton::clicked, this,
                [this, b, handler] { guarded(b, [this, b, handler] { (this->*handler)(b); }); });
    };
    onButtonFrom(sb_execute, &Tmain_kvarta::sb_executeClick);
    onButton(sb_clear, &Tmain_kvarta::sb_clearClick);
    onButtonFrom(sb_opensql, &Tmain_kvarta::sb_opensqlClick);
    // Two pairs share a handler: sb_savesql with sb_savehistory, and sb_prevsql with sb_nextsql.
    // The sender tells the handler which one was pressed, so a direct call has to pass the right
    // button.
    onButtonFrom(sb_savesql, &Tmain_kvarta::sb_savesqlClick);
    onButtonFrom(sb_savehistory, &Tmain_kvarta::sb_savesqlClick);
    onButtonFrom(sb_prevsql, &Tmain_kvarta::sb_prevsqlClick);
    onButtonFrom(sb_nextsql, &Tmain_kvarta::sb_prevsqlClick);
    onButton(sb_clearhistory, &Tmain_kvarta::sb_clearhistoryClick);
    onAction(SavetoCommandarea, &Tmain_kvarta::SavetoCommandareaClick);
    onButton(b_opendgb, &Tmain_kvarta::b_opendgbClick);
    onButton(b_saveconnect, &Tmain_kvarta::b_saveconnectClick);
    connect(cb_mssql, &QComboBox::activated, this, [this] { guarded(cb_mssql, [this] { cb_mssqlClick(); }); });
    // Unlike the drop-downs' activated signal, textChanged also comes when code sets or clears the
    // text, so doing that runs the handler too.
    connect(e_keres, &QLineEdit::textChanged, this, [this] { guarded(e_keres, [this] { e_keresChange(); }); });

    // The destructor's FDConnection1->disconnect() ends this link before the connection is
    // deleted, so a half-destroyed window is not called.
    connect(FDConnection1, &Connection::afterConnect, this, &Tmain_kvarta::FDConnection1AfterConnect);

    // Statement and condition builders.
    auto onLabel = [this](ClickLabel *l, void (Tmain_kvarta::*handler)()) {
        connect(l, &ClickLabel::clicked, this, [this, l, handler] { guarded(l, [this, handler] { (this->*handler)(); }); });
    };
    // A drop-down's handler runs when the user chooses an item, not when code changes it.
    auto onChoice = [this](QComboBox *c, void (Tmain_kvarta::*handler)()) {
        connect(c, &QComboBox::activated, this, [this, c, handler] { guarded(c, [this, handler] { (this->*handler)(); }); });
    };
    onChoice(cb_tablak, &Tmain_kvarta::cb_tablakClick);
    connect(pc_command, &QTabWidget::currentChanged, this, [this] {
        // currentChanged also comes when code switches the page. While m_applyingBuilder is set,
        // such a switch does not start pc_commandChange().
        if (!m_applyingBuilder) guarded(pc_command, [this] { pc_commandChange(); });
    });
    onLabel(Label4, &Tmain_kvarta::Label4Click);
    onChoice(cbx_select, &Tmain_kvarta::cbx_selectClick);
    onChoice(cbx_alter, &Tmain_kvarta::cbx_alterClick);
    onLabel(LWhere, &Tmain_kvarta::LWhereClick);
    onLabel(LOrderBy, &Tmain_kvarta::LOrderByClick);
    onLabel(LInsert, &Tmain_kvarta::LInsertClick);
    onLabel(LUpdate, &Tmain_kvarta::LUpdateClick);
    onLabel(LDelete, &Tmain_kvarta::LDeleteClick);
    onLabel(l_select, &Tmain_kvarta::l_selectClick);
    onLabel(l_orderby, &Tmain_kvarta::l_orderbyClick);
    onLabel(l_groupby, &Tmain_kvarta::l_groupbyClick);
    // Shared with b_none below; the sender decides between the two.
    onButtonFrom(b_all, &Tmain_kvarta::b_allClick);
    onButtonFrom(b_none, &Tmain_kvarta::b_allClick);
    onButton(b_go, &Tmain_kvarta::b_goClick);
    connect(cb_mezok, &QListWidget::itemClicked, this, [this] { guarded(cb_mezok, [this] { cb_mezokClick(); }); });
    onButton(b_okfelt, &Tmain_kvarta::b_okfeltClick);
    onButton(b_nofelt, &Tmain_kvarta::b_nofeltClick);
    onButton(b_cancelfelt, &Tmain_kvarta::b_cancelfeltClick);
    onChoice(cb_feltetel, &Tmain_kvarta::cb_feltetelClick);
    onChoice(cb_operator, &Tmain_kvarta::cb_operatorClick);
    onButton(sb_build, &Tmain_kvarta::sb_buildClick);

    // Database structure tools.
    auto onActionFrom = [this](QAction *a, void (Tmain_kvarta::*handler)(QObject *)) {
        connect(a, &QAction::triggered, this, [this, a, handler] { guarded(a, [this, a, handler] { (this->*handler)(a); }); });
    };
    onAction(Savestructure, &Tmain_kvarta::SavestructureClick);
    // Checking and updating the structure run through one handler, which gets the menu item to
    // know which was asked for.
    onActionFrom(CheckStructure, &Tmain_kvarta::CheckStructureClick);
    onActionFrom(Updatestructure, &Tmain_kvarta::CheckStructureClick);
    onAction(Savealltables, &Tmain_kvarta::SavealltablesClick);
    onAction(Compare, &Tmain_kvarta::CompareClick);

    // Exports and list of the result grid.
    onButton(sb_lista, &Tmain_kvarta::sb_listaClick);
    onAction(List, &Tmain_kvarta::ListClick);
    // The button and the menu item lead to the same handler, which takes no sender and so cannot
    // treat them differently; the same goes for the Excel export below. The sender given to
    // guarded() still differs, so an error report names the control really used.
    onButton(sb_savetable, &Tmain_kvarta::SaveasTableClick);
    onAction(SaveasTable, &Tmain_kvarta::SaveasTableClick);
    onButton(sb_saveexcel, &Tmain_kvarta::SaveforExcelClick);
    onAction(SaveforExcel, &Tmain_kvarta::SaveforExcelClick);
    onButton(b_savebrowse, &Tmain_kvarta::b_savebrowseClick);
    onButton(b_selectall, &Tmain_kvarta::b_selectallClick);
    onButton(b_selectnone, &Tmain_kvarta::b_selectnoneClick);
    onButton(b_saveall, &Tmain_kvarta::b_saveallClick);

    // Navigator and grid follow the result query's current row, and move it.
    auto navigate = [this](QToolButton *b, void (Query::*move)()) {
        // The move is a pointer to a Query method and serves in two ways: it is called on q_sql1,
        // or it is compared with the known methods to find the matching GridMove.
        connect(b, &QToolButton::clicked, this, [this, b, move] {
            guarded(b, [this, move] {
                if (!q_sql1->active()) return;
                // A grid shown by windows or sorted moves itself; the query would have to read
                // every row on the way.
                if (ds_grid->windowed() || ds_grid->reordered()) moveGridCurrent(*DBGrid1, move == &Query::first ? GridMove::First
                                                                                   : move == &Query::prior ? GridMove::Prior
                                                                                   : move == &Query::next  ? GridMove::Next
                                                                                                           : GridMove::Last);
                else (q_sql1->*move)();
            });
        });
    };
    // The comparison chain above ends in GridMove::Last for a method it does not name, so a
    // further kind of move would need its own branch there.
    navigate(nb_first, &Query::first);
    navigate(nb_prior, &Query::prior);
    navigate(nb_next, &Query::next);
    navigate(nb_last, &Query::last);
    // This and the next connection form a circle: a move of the query sets the grid's row, and a
    // change of the grid's row moves the query. It ends because the second one does nothing when
    // the row already equals recNo().
    connect(q_sql1, &Query::afterScroll, this, &Tmain_kvarta::syncGridToQuery);
    // The connection belongs to the selection model the view has now. Giving DBGrid1 another model
    // makes a new selection model, and this would have to be connected again.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                guarded(DBGrid1, [this, current] {
                    // The current index can be invalid, for instance after the model was reset;
                    // there is then no row to follow.
                    if (!q_sql1->active() || !current.isValid()) return;
                    // In a sorted grid the row on screen differs from the row in the query, so it
                    // is translated first. A negative result counts as no matching row.
                    const int row = ds_grid->queryRow(current.row());
                    // Rows the query has not read are not read for this: the grid has them.
                    if (row < 0 || row == q_sql1->recNo() || (ds_grid->windowed() && row >= q_sql1->fetchedCount())) return;
                    // With 500 rows fetched in a windowed grid, row 499 gets here but row 500 does
                    // not. In that case the query keeps its old current row although the grid has
                    // moved on.
                    q_sql1->moveTo(row);
                });
            });
}

// ---------------------------------------------------------------------------------------------
// Errors

void Tmain_kvarta::reportCaught(QObject *sender)
{
    // Call this from within a catch block, since both ways below read the exception being handled.
    // When the application object has an error handler, that one reports; otherwise the window
    // does it itself.
    if (KvartaApplication *app = KvartaApplication::instance(); app && app->hasErrorHandler()) {
        app->reportCurrentException(sender);
        return;
    }
    const CaughtException info = describeCurrentException();
    // A silent exception leaves no trace here: no message appears, and werrorstring keeps the
    // report of the error before it.
    if (!info.silent) Hiba_Kezelo(sender, info.className, info.message);
}

void Tmain_kvarta::Hiba_Kezelo(QObject *sender, const QString &exceptionClass, const QString &message)
{
    // Holds the last error alone, as two entries: the sentence about the sender and the message. A
    // null sender is allowed, and the sentence then speaks of the application.
    werrorstring.clear();
    werrorstring << errorReport(sender, exceptionClass, message);
    // Comes after the report was stored, so the report is there whether or not a message is shown.
    if (cb_errormessage->isChecked()) prompter().showMessage(message);
}

// ---------------------------------------------------------------------------------------------
// Start-up and states

void Tmain_kvarta::FormCreate()
{
    // Called at the end of the constructor, so these are empty before the window is first shown.
    wsql.clear();
    werrorstring.clear();
    wnewsql.clear();
}

void Tmain_kvarta::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Show events come again when the window is hidden and shown once more. FormShow() sets the
    // flag, so the start-up work and the fitting to the screen are done for the first one only.
    if (!m_formShown) {
        guarded(this, [this] { FormShow(); });
        fitToScreen();
    }
}

void Tmain_kvarta::FormShow()
{
    if (m_formShown) return;
    // Set before the work starts, so if a later step throws, the next show event does not run the
    // start-up again.
    m_formShown = true;

    QString caption = windowTitle();
    // With version 2.5.0 the caption ends in "version 2.5.0". The first "xxx" alone is replaced,
    // and a caption without it stays as it is.
    const int at = caption.indexOf(QLatin1String("xxx"));
    if (at >= 0) caption.replace(at, 3, FileVersion(QCoreApplication::applicationFilePath()));
    setWindowTitle(caption);

    // No table is chosen at the start, instead of the first in the list. The empty text lets
    // tableToBrowse() look to the Objects panel and the command area.
    cb_tablak->setCurrentIndex(-1);
    pc_command->setCurrentIndex(0);
    p_fields->setVisible(false);

    wcommandcount = 0;
    wactcommand = 0;
    wcommandsuccess = 0;
    wcommanderror = 0;
    // The Connection and Options menus are not among what this disables, so the user can still
    // connect.
    ToggleEnable(false);
    showCounters();

    readSavedConnections();
}

void Tmain_kvarta::showCounters()
{
    // The labels do not follow the counters by themselves; code that changes a counter has to call
    // this for the new number to appear.
    l_allcommands->setText(QString::number(wcommandcount));
    l_actcommand->setText(QString::number(wactcommand));
    l_success->setText(QString::number(wcommandsuccess));
    l_error->setText(QString::number(wcommanderror));
}

void Tmain_kvarta::ToggleEnable(bool penabled)
{
    for (QMenu *m : {Database_menu, Result_menu, browse_menu}) {
        m->menuAction()->setEnabled(penabled);
        m->setEnabled(penabled);
    }
    // Disabling a panel disables the controls in it. Enabling it again leaves alone those that
    // were disabled one by one, so cb_savehistory stays grey.
    p_command->setEnabled(penabled);
    p_grid->setEnabled(penabled);
    p_info->setEnabled(penabled);
}

// ---------------------------------------------------------------------------------------------
// Font, options, locate

void Tmain_kvarta::sb_fontClick()
{
    // The dialog starts from the command editor's font, whichever page is open. A cancelled dialog
    // gives no value, and the fonts stay as they are.
    const std::optional<QFont> chosen = prompter().chooseFont(m_parancs->font());
    if (!chosen) return;
    switch (pc_command->currentIndex()) {
    case 0:
        m_parancs->setFont(*chosen);
        break;
    case 1:
        for (QWidget *w : {m_select_select, m_select_from, m_select_where, m_select_groupby, m_select_orderby})
            w->setFont(*chosen);
        break;
    case 2:
        // The list's type is spelled out because the memos and the line edit are of different
        // classes, and a plain braced list could not settle on one pointer type.
        for (QWidget *w : std::initializer_list<QWidget *>{m_insert_fields, m_insert_values, e_insertinto})
            w->setFont(*chosen);
        break;
    default:
        break;
    }
}

// trigger() acts like a click: it flips the mark and emits triggered, which updates the check box.
// setChecked() would change the mark without that signal and leave the box behind. The system
// tables method below depends on the same thing.
void Tmain_kvarta::ShowTMPtables1Click() { ShowTMPtables1->trigger(); }

void Tmain_kvarta::Showsystemtables1Click() { Showsystemtables1->trigger(); }

} // namespace kvarta

namespace kvarta {

// Both "Browse" items: the chosen table in its master-data window, editable, not for picking.
// "Browse all fields" builds the form from the columns (",X"); "Browse by "VEZERLO"" from the
// table's own VEZERLO module, or from the columns when the database has no VEZERLO table.
// Without a table chosen in the "Tables" list, the one chosen in the Objects panel or named at
// the command area's cursor; with none of them, the user picks one of the database's tables.
void Tmain_kvarta::BrowseallfieldsClick(QObject *sender)
{
    const QString table = tableToBrowse();
    // An empty name means that nothing was picked or that the user has already been told why, so
    // nothing more is said. Any sender other than Browseallfields, a null one included, takes the
    // VEZERLO way.
    if (!table.isEmpty()) browseTable(table, sender == Browseallfields);
}

QString Tmain_kvarta::tableToBrowse()
{
    QStringList tables;
    // Taken from the drop-down and not read from the database, so the picker offers just the
    // tables the user sees in "Tables".
    for (int i = 0; i < cb_tablak->count(); ++i) tables << cb_tablak->itemText(i);
    int line = 0, index = 0;
    m_parancs->getCursorPosition(&line, &index);
    // dock_objects can be null, and the Objects panel then contributes an empty name. The command
    // area's candidate is looked up with the list of known tables and the cursor's line and
    // column.
    const QString chosen = browseTarget(cb_tablak->currentText(), dock_objects ? dock_objects->chosenTable() : QString(),
                                        commandAreaTable(commandLines(), line, index, tables));
    if (!chosen.isEmpty()) return chosen;
    // Checked before the picker opens, since it would have nothing to offer.
    if (tables.isEmpty()) {
        prompter().showMessage(QStringLiteral("The database has no tables to browse."));
        return {};
    }
    return prompter().chooseItem(QStringLiteral("Browse"), QStringLiteral("Table to browse:"), tables);
}

void Tmain_kvarta::browseTable(const QString &table, bool allFields)
{
    if (table.isEmpty()) return;
    // For a table T the result is "T,X" when all fields are asked for or wanvezerlotabla is false,
    // and plain "T" otherwise.
    const bool byColumns = allFields || !wanvezerlotabla;
    // dataModule() is dereferenced unchecked, so the data module has to exist before a table is
    // browsed; main() creates it right after this window.
    Torzskezel(table + (byColumns ? QStringLiteral(",X") : QString()), {}, {}, {}, {}, true, false, false,
               MaintenanceModule::attach(*dataModule()).wdrekord);
}

} // namespace kvarta
