#pragma once
// The main window: command panel (command area, builders, options, connection fields),
// information panel (counters and logs) and grid panel (result of the last SELECT).
// The controls are private members named as on the window (and as their object names): the
// handlers of mainwindow_*.cpp and the window's run view use them, and so do the window's tests.
#include <QMainWindow>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

#include "db/savedconnections.h"
#include "app/types.h"
#include "export/tabledata.h"
#include "util/textfile.h"
#include "workbench/scriptrunner.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QShortcut;
class QSplitter;
class QTabWidget;
class QTableView;
class QToolButton;
class QWidget;

class TstBuilderWindow;
class TstCommandArea;
class TstConnecting;
class TstFirstHour;
class TstGridExports;
class TstMainWindow;
class TstResultGrid;
class TstSqlEditor;
class TstStructureWindow;
class TstWindowPanels;

namespace kvarta {

class ClickLabel;
class Connection;
class Query;
class QueryModel;
class SqlEditor;
class WindowRunView;

class Tmain_kvarta : public QMainWindow {
    Q_OBJECT
public:
    explicit Tmain_kvarta(QWidget *parent = nullptr);
    ~Tmain_kvarta() override;

    // ---- operations of the window -------------------------------------------------------------
    void FormCreate();
    // Start-up state; runs once, on the first showing (or when called before it).
    void FormShow();
    void ToggleEnable(bool penabled);
    // Records the two-line report in werrorstring; shows the message when cb_errormessage is on.
    void Hiba_Kezelo(QObject *sender, const QString &exceptionClass, const QString &message);
    // The counters of the information panel from wcommandcount, wactcommand, wcommandsuccess,
    // wcommanderror.
    void showCounters();

    void sb_fontClick();
    void ShowTMPtables1Click();       // toggles the item, then applies it
    void Showsystemtables1Click();
    void e_keresChange();

    // Connecting. These raise DatabaseError when the connection fails; from the menus and
    // buttons the error goes to the application's error handler.
    void InterbaseDataBasefile1Click();
    void BrowseallfieldsClick(QObject *sender);
    void RemoteInterbaseDataBasefile1Click();
    void MSSQLdatabaseClick();
    void MySQLdatabaseClick();
    void b_opendgbClick();
    void Disconnect1Click();
    void Database1Click();
    void FDConnection1AfterConnect();
    // What "Interbase DataBase file" does once a file was chosen.
    void connectToDatabaseFile(const QString &path);
    void showCharsetChoice(bool show);

    // Saved connections.
    void b_saveconnectClick();
    void cb_mssqlClick();

    // Script runner. Runs the command area; failures are reported as coming from sender. With
    // "Abort after error" the first failure ends the run by raising SilentAbort, which also ends
    // the calling operation. Raises ProgramError when a run is already in progress.
    void sb_executeClick(QObject *sender);
    // Ctrl+Shift+Enter in the command area: only the selected lines, or without a selection the
    // statement under the cursor; failures are reported as coming from sender.
    void runCurrentStatement(QObject *sender);
    // "Stop" and Esc: ends the run that is going, cancelling its running statement.
    void sb_stopClick();

    // Command area tools.
    void sb_clearClick();                      // by the active page of pc_command
    void sb_buildClick();                      // "&Build": BuildCommand
    void sb_opensqlClick(QObject *sender);     // loads the file only for sb_opensql
    void sb_savesqlClick(QObject *sender);     // sb_savehistory: the "Executed" log; else the command area
    void sb_prevsqlClick(QObject *sender);     // sb_prevsql: previous entry; sb_nextsql: next one
    void sb_clearhistoryClick();
    void SavetoCommandareaClick();
    // The lines of the command area (none when it is empty).
    QStringList commandLines() const;
    void setCommandLines(const QStringList &lines);

    // Statement builder. Each handler copies the controls into a builder state, applies the
    // builder's rule of the same name and copies the state back (see workbench/statementbuilder.h).
    void cb_tablakClick();                     // the table chosen in cb_tablak
    void pc_commandChange();
    void Label4Click();
    void cbx_selectClick();
    void cbx_alterClick();
    void LWhereClick();
    void LOrderByClick();
    void LInsertClick();
    void LUpdateClick();
    void LDeleteClick();
    void l_selectClick();
    void l_orderbyClick();
    void l_groupbyClick();
    void b_allClick(QObject *sender);          // b_all checks every field, b_none unchecks them
    void b_goClick();
    void cb_mezokClick();                      // the current item of cb_mezok was clicked
    void BuildCommand();

    // Condition builder (workbench/conditionbuilder.h).
    QString Feltetel(const QString &n) const;  // from the current condition inputs
    void b_okfeltClick();
    void b_nofeltClick();
    void b_cancelfeltClick();
    void ClearWhere();
    void cb_feltetelClick();                   // the item chosen in cb_feltetel
    void cb_operatorClick();                   // the item chosen in cb_operator
    void AddToWhere(int index);

    // Database structure tools ("Database" menu and the "Save database" page).
    // Writes the structure script to the "DB Structure" page and offers to save it.
    void SavestructureClick();
    // "Save full structure…" of the Objects panel: the script that re-creates the whole schema
    // (Firebird), on the same page and offered for saving the same way.
    void SavefullstructureClick();
    // "Check Structure" and "Update structure": sender tells them apart; only Updatestructure
    // asks, and on "Igen" runs the generated statements. Errors of the script or the catalogue
    // propagate and leave the command area as it was.
    void CheckStructureClick(QObject *sender);
    void SavealltablesClick();                 // shows the "Save database" page's panel
    void b_savebrowseClick();
    void b_selectallClick();
    void b_selectnoneClick();
    void b_saveallClick();                     // "Go"
    void CompareClick();

    // The result grid's exports and list (the "Preview", "Save", "to XLS" buttons and the
    // "Result" menu). Each works only while the grid's query is open and has rows.
    void sb_listaClick();          // preview titled with the product name
    void ListClick();              // preview titled with the chosen table
    void SaveasTableClick();       // "Save" and "Save as Table or SQL Text "
    void SaveforExcelClick();      // "to XLS" and "Save by Excel"

    // ---- around the designed window: status bar, object tree, remembered layout ------------------
    // Puts text at the cursor of the command area (page "Command" brought forward).
    void insertIntoCommandArea(const QString &text);
    // Loads a command file into the command area, as "&Open" does after its dialog.
    void openCommandFile(const QString &file);
    // The command files opened or saved last, newest first (QSettings "window/recentFiles").
    QStringList recentCommandFiles() const;
    void rememberCommandFile(const QString &file);
    // Keeps the command area's text in the file path while it is typed (a second after the
    // last change, and on closing) and shows the text saved there now when the area is empty.
    void keepCommandDraft(const QString &path);
    // Saves the command area's text at once (when it is kept); false when that failed.
    bool saveCommandDraft();
    // The spreadsheet import window for table by the import definitions of module (the Objects
    // panel's "Import spreadsheet…").
    void openImportWindow(const QString &table, const QString &module);
    // The database files opened last, newest first (QSettings "window/recentDatabases"), offered
    // under "Connection" with the demo database.
    QStringList recentDatabaseFiles() const;
    void rememberDatabaseFile(const QString &file);
    // The database's objects read anew from the connection by the catalogue service (forgotten
    // when there is none); the table lists, the Objects panel and completion follow its
    // objectsChanged. A failed read goes to the error handler.
    void refreshObjects();
    // The status bar's rows from the grid's model.
    void showGridStatus();
    // Size, splitter and dock positions to and from QSettings ("window/..."); the options of the
    // "Options" page are not among them.
    void saveWindowSettings() const;
    bool restoreWindowSettings();

    // ---- state ---------------------------------------------------------------------------------
    QString wdatabasedriver;
    // The counters and the command history, shared with the script runner; the w... names below
    // refer into it.
    ScriptRunState wrunstate;
    int &wcommandcount = wrunstate.wcommandcount;
    int &wactcommand = wrunstate.wactcommand;
    int &wcommandsuccess = wrunstate.wcommandsuccess;
    int &wcommanderror = wrunstate.wcommanderror;
    QList<QStringList> &wacommands = wrunstate.wacommands;
    bool wanvezerlotabla = false;
    QStringList wsql;
    QStringList werrorstring;
    QStringList wnewsql;
    // The encoding of the file last opened into the command area; command files and the log are
    // saved in it.
    TextEncoding wcommandencoding = TextEncoding::Locale;
    QVector<TFieldarray> wfieldarray;
    QVector<Tlogins> waMSSQL;
    // The saved-connections file (BELEP.INI in the current folder).
    QString wbelepfile;

    // ---- non-visual components -------------------------------------------------------------------
    Connection *FDConnection1 = nullptr;
    Query *q_sql1 = nullptr;
    QueryModel *ds_grid = nullptr;
private:
    friend class WindowRunView;
    friend class RunLock;   // the run's lock on the controls (mainwindow_commandpages.cpp)
    // The window's tests drive the controls directly.
    friend class ::TstBuilderWindow;
    friend class ::TstCommandArea;
    friend class ::TstConnecting;
    friend class ::TstFirstHour;
    friend class ::TstGridExports;
    friend class ::TstMainWindow;
    friend class ::TstResultGrid;
    friend class ::TstSqlEditor;
    friend class ::TstStructureWindow;
    friend class ::TstWindowPanels;

    // Windows the grid's commands open; created with the main window and kept.
    std::unique_ptr<class Tqexportfm> qexportfm;
    std::unique_ptr<class Tfrszotarfm> frszotarfm;

    // ---- main menu --------------------------------------------------------------------------------
    QMenuBar *almenu = nullptr;
    QMenu *Database1 = nullptr;
    QAction *InterbaseDataBasefile1 = nullptr;
    QAction *RemoteInterbaseDataBasefile1 = nullptr;
    QAction *MSSQLdatabase = nullptr;
    QAction *MySQLdatabase = nullptr;
    QAction *Disconnect1 = nullptr;
    QMenu *Options1 = nullptr;
    QAction *ShowTMPtables1 = nullptr;
    QAction *Showsystemtables1 = nullptr;
    QMenu *Database_menu = nullptr;
    QAction *Savestructure = nullptr;
    QAction *CheckStructure = nullptr;
    QAction *Updatestructure = nullptr;
    QAction *Savealltables = nullptr;
    QAction *Compare = nullptr;
    QMenu *Result_menu = nullptr;
    QAction *List = nullptr;
    QAction *SaveasTable = nullptr;
    QAction *SaveforExcel = nullptr;
    QAction *SavetoCommandarea = nullptr;
    QMenu *browse_menu = nullptr;
    QAction *Browseallfields = nullptr;
    QAction *BrowsebyVEZERLO = nullptr;

    // ---- panels ---------------------------------------------------------------------------------
    QSplitter *splitter = nullptr;   // holds the three panels; unnamed: not a control of its own
    QFrame *p_command = nullptr;
    QFrame *p_buttons = nullptr;
    QFrame *p_fields = nullptr;
    QFrame *p_info = nullptr;
    QFrame *p_grid = nullptr;

    // Button row.
    QToolButton *sb_clear = nullptr;
    QToolButton *sb_build = nullptr;
    QToolButton *sb_execute = nullptr;
    QToolButton *sb_opensql = nullptr;
    QToolButton *sb_savesql = nullptr;
    QToolButton *sb_prevsql = nullptr;
    QToolButton *sb_nextsql = nullptr;
    QToolButton *sb_font = nullptr;
    QLabel *Label3 = nullptr;
    QComboBox *cb_tablak = nullptr;
    ClickLabel *Label4 = nullptr;
    QComboBox *cbx_select = nullptr;
    ClickLabel *LWhere = nullptr;
    ClickLabel *LOrderBy = nullptr;
    ClickLabel *LInsert = nullptr;
    ClickLabel *LUpdate = nullptr;
    ClickLabel *LDelete = nullptr;
    QComboBox *cbx_alter = nullptr;

    // Command pages.
    QTabWidget *pc_command = nullptr;
    SqlEditor *m_parancs = nullptr;
    ClickLabel *l_select = nullptr;
    QLabel *l_from = nullptr;
    QLabel *l_where = nullptr;
    ClickLabel *l_groupby = nullptr;
    QLabel *l_having = nullptr;
    ClickLabel *l_orderby = nullptr;
    QPlainTextEdit *m_select_select = nullptr;
    QPlainTextEdit *m_select_from = nullptr;
    QPlainTextEdit *m_select_where = nullptr;
    QPlainTextEdit *m_select_groupby = nullptr;
    QPlainTextEdit *m_select_having = nullptr;
    QPlainTextEdit *m_select_orderby = nullptr;
    QComboBox *cb_expression = nullptr;
    QLineEdit *e_insertinto = nullptr;
    QPlainTextEdit *m_insert_fields = nullptr;
    QPlainTextEdit *m_insert_values = nullptr;
    QLineEdit *e_update = nullptr;
    QPlainTextEdit *m_update_set = nullptr;
    QPlainTextEdit *m_update_where = nullptr;
    QLineEdit *e_deletefrom = nullptr;
    QPlainTextEdit *m_delete_where = nullptr;
    // Options page.
    QCheckBox *cb_clearsql = nullptr;
    QCheckBox *cb_qualified = nullptr;
    QCheckBox *cb_history = nullptr;
    QCheckBox *cb_step = nullptr;
    QCheckBox *cb_errormessage = nullptr;
    QCheckBox *cb_aborterror = nullptr;
    QCheckBox *cb_saveerror = nullptr;
    QCheckBox *cb_savehistory = nullptr;
    QCheckBox *cb_justthesql = nullptr;
    QCheckBox *cb_unaffected = nullptr;
    QCheckBox *cb_noopentmp = nullptr;
    QCheckBox *cb_system = nullptr;
    QCheckBox *cb_perstar = nullptr;
    QCheckBox *cb_clear = nullptr;
    // "Save database" page.
    QFrame *p_saveall = nullptr;
    QPushButton *b_savebrowse = nullptr;
    QLineEdit *e_saveall = nullptr;
    QRadioButton *rb_1file = nullptr;
    QRadioButton *rb_sokfile = nullptr;
    QCheckBox *cb_withdelete = nullptr;
    QCheckBox *cb_notmp = nullptr;
    QCheckBox *cb_overwrite = nullptr;
    QListWidget *cb_selecttable = nullptr;
    QPushButton *b_selectall = nullptr;
    QPushButton *b_selectnone = nullptr;
    QPushButton *b_saveall = nullptr;
    // "Open Database" page.
    QLabel *l_mssql = nullptr;
    QComboBox *cb_mssql = nullptr;
    QLabel *l_dbserver = nullptr;
    QLineEdit *e_dbserver = nullptr;
    QLabel *l_dbase = nullptr;
    QLineEdit *e_dbase = nullptr;
    QLabel *l_username = nullptr;
    QLineEdit *e_username = nullptr;
    QLabel *l_password = nullptr;
    QLineEdit *e_password = nullptr;
    // Firebird: the character set of text in columns declared without one.
    QLabel *l_charset = nullptr;
    QComboBox *cbx_charset = nullptr;
    QPushButton *b_opendgb = nullptr;
    QPushButton *b_saveconnect = nullptr;

    // Field panel.
    QListWidget *cb_mezok = nullptr;
    QPushButton *b_all = nullptr;
    QPushButton *b_none = nullptr;
    QPushButton *b_go = nullptr;
    QComboBox *cb_operator = nullptr;
    QCheckBox *cb_plusfelt = nullptr;
    QComboBox *cb_func = nullptr;
    QComboBox *cb_feltetel = nullptr;
    QLineEdit *e_ertek1 = nullptr;
    QLineEdit *e_ertek2 = nullptr;
    QPushButton *b_okfelt = nullptr;
    QPushButton *b_nofelt = nullptr;
    QPushButton *b_cancelfelt = nullptr;
    QLineEdit *e_felt = nullptr;

    // Information panel.
    QToolButton *sb_clearhistory = nullptr;
    QToolButton *sb_savehistory = nullptr;
    QLabel *l_actcommand = nullptr;
    QLabel *l_allcommands = nullptr;
    QLabel *l_success = nullptr;
    QLabel *l_error = nullptr;
    QLabel *l_db = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QToolButton *sb_stop = nullptr;   // enabled while a run is going
    QTabWidget *pc_result = nullptr;
    QPlainTextEdit *m_archiv = nullptr;
    QPlainTextEdit *m_error = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    QPlainTextEdit *m_info = nullptr;
    QPlainTextEdit *MemoTInfo = nullptr;
    QPlainTextEdit *m_dbstru = nullptr;

    // Grid panel.
    QToolButton *sb_lista = nullptr;
    QToolButton *sb_savetable = nullptr;
    QToolButton *sb_saveexcel = nullptr;
    QFrame *DBNavigator1 = nullptr;
    QToolButton *nb_first = nullptr;
    QToolButton *nb_prior = nullptr;
    QToolButton *nb_next = nullptr;
    QToolButton *nb_last = nullptr;
    QLineEdit *e_keres = nullptr;
    QLineEdit *e_sqlname = nullptr;
    QTableView *DBGrid1 = nullptr;

    // Status bar and the "Objects" dock.
    class WindowStatus *statusView = nullptr;
    class ObjectsPanel *dock_objects = nullptr;
    QMenu *pm_recentfiles = nullptr;     // the recent command files, under the "&Open" button
    QMenu *pm_recentdatabases = nullptr; // "Connection" / "Recent databases"
    QAction *a_demodatabase = nullptr;   // "Connection" / "Open the demo database"

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool gridHasRows() const;
    void buildMenu();
    void buildCommandPanel();
    void buildCommandPages();
    void buildSaveTablesPage();
    void buildOpenDatabasePage();
    void buildFieldPanel();
    void buildInfoPanel();
    void buildGridPanel();
    // Status bar, object tree, recent files; the first size on this screen.
    void buildWindowExtras();
    void placeOnScreen();
    // After the first showing: the least size from the panels as they are shown, and the window
    // moved and shrunk into the screen where it does not fit.
    void fitToScreen();
    void fillRecentMenu();
    void fillRecentDatabasesMenu();
    // The grid's own work in the status bar (a sort on the server, windows of rows being read),
    // looked at while the grid shows a result read by windows.
    void showGridWork();
    void browseTable(const QString &table, bool byColumns);
    // The table "Browse" opens (see BrowseallfieldsClick); empty when none was chosen.
    QString tableToBrowse();
    void connectHandlers();
    // The command area's shortcuts, the "Stop" button, the "Error" log's links to the lines.
    void setupCommandEditor();
    // The followers of the catalogue service's objectsChanged: the "Tables" and "Save database"
    // lists (the chosen table and the check marks kept; a closed connection leaves them as they
    // were), and what completion offers.
    void showTableLists();
    void showCompletionCatalogue();
    void readSavedConnections();
    // Runs a connection attempt; when it fails before the connection is open, the window is left
    // not connected (showNotConnected) and the error goes on to the caller.
    void connectAttempt(bool fromOpenPage, const std::function<void()> &attempt);
    // Clears what the window shows of a connection: the table lists and wsql, "DB Info", "DB
    // Structure", the control-table flag and what the builders took from the tables.
    void forgetConnectionContent();
    // The disconnected state after a failed attempt: the content cleared, panels and menus
    // disabled; keepOpenPage leaves the command panel usable for "Connect" on "Open Database".
    void showNotConnected(bool keepOpenPage);
    void syncGridToQuery();

    // The builders' view of the controls, and the controls set from it (only what differs is
    // written, so cursors and selections that did not change stay).
    BuilderState builderState() const;
    void applyBuilderState(const BuilderState &s);
    // builderState(), rule(state), applyBuilderState().
    template <typename F>
    void withBuilder(F &&rule);

    // Runs a handler; an exception it raises is reported as coming from sender, the way the
    // application reports exceptions escaping any event handler.
    template <typename F>
    void guarded(QObject *sender, F &&handler);
    void reportCaught(QObject *sender);

    // The run options of the "Options" page.
    ScriptRunOptions runOptions() const;
    // Gives body the window's script runner with the options of the "Options" page, the command
    // area read-only and "&Exec" disabled for as long as it lasts; failures of the run are
    // reported as coming from sender.
    void withRunner(QObject *sender, const std::function<void(ScriptRunner &, const ScriptRunOptions &)> &body);
    QShortcut *m_stopShortcut = nullptr;

    // The "Save database" page as the table-script logic sees it, and its check marks set back.
    SaveTablesPage saveTablesPage() const;
    void showTableChecks(const SaveTablesPage &page);

    class QTimer *m_gridWatch = nullptr;
    QShortcut *m_gridStopShortcut = nullptr;
    bool m_sortPending = false;      // a sort was asked for and its first rows have not come yet
    bool m_sortSeenReading = false;
    std::unique_ptr<class CommandDraft> m_draft;
    class QTimer *m_draftTimer = nullptr;
    bool m_formShown = false;
    // The first size came from the screen, not from the remembered layout.
    bool m_placedOnScreen = false;
    // Set while applyBuilderState changes the page: the builder has applied the page rule already.
    bool m_applyingBuilder = false;
    std::unique_ptr<WindowRunView> m_runView;
    std::unique_ptr<ScriptRunner> m_scriptRunner;
    // The objects of the connected database, for the table lists, the Objects panel and completion.
    class CatalogueService *m_catalogue = nullptr;
};

} // namespace kvarta
