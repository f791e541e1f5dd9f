#pragma once
// The master-data window "Törzs kezelő ": browses one table through its generated form (above)
// and a lazily read grid (below), and inserts, copies, edits, deletes and picks its rows.
// Torzskezel is the one entry point; one window per table and module lives until the program
// ends and is only hidden when closed.
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>

#include "db/fieldtype.h"
#include "maintenance/browsepaging.h"
#include "export/listreport.h"
#include "maintenance/controltables.h"
#include "maintenance/formhandlers.h"
#include "maintenance/torzssession.h"
#include <optional>

class QAbstractItemModel;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QAction;
class QMenu;
class QMenuBar;
class QPrintPreviewDialog;
class QScrollArea;
class QSplitter;
class QTableView;
class QToolButton;
class QPushButton;

namespace kvarta {

class Query;
class QueryModel;
class TParaButton;

// The customisation points of an installation, called at fixed points of the window's work. The
// built-in implementation allows everything and does nothing.
class TorzsHooks {
public:
    virtual ~TorzsHooks() = default;
    // After entering Update; the result is not used.
    virtual bool Before_Edit(const QString &ptable, Query &pbrowse);
    // Before saving; false stops the save.
    virtual bool Before_Post(const QString &ptable, Query &pbrowse, FormState pstate, QWidget *pform);
    // After a successful save and reopening; pstatement is the insert or update used.
    virtual void After_Post(const QString &ptable, Query &pstatement, Query &pbrowse, FormState pstate);
    // Before the delete question (pkey: the key columns joined by ","); false stops the delete.
    virtual bool Before_Delete(const QString &ptable, const QString &pkey, Query &pbrowse);
    // After the delete statement ran.
    virtual void After_Delete(const QString &ptable, const QString &pkey, Query &pbrowse);
    // After entering Insert (new and copied rows).
    virtual void After_Insert(const QString &ptable, QWidget *pform, const QString &pdefaultmezo,
                              const QString &pdefault);
    // For a form button when the extra texts are refilled, and after a dictionary pick with KEYNUM 201.
    virtual void Spec_Valid(const QString &ptable, TParaButton &pbutton);
};

// The hooks in use (the built-in ones until an installation registers its own).
TorzsHooks &torzsHooks();
// Installs p (not owned) and returns the previous one; nullptr restores the built-in hooks.
TorzsHooks *setTorzsHooks(TorzsHooks *p);

// Rights of a table from TABLAK: "FULL", "VIEW" or "NONE" (after telling the user). pmegnevezes
// receives the table's display name, pwindowstate its WINDOWSTATE (empty when none).
QString TablaJog(const QString &ptable, QString *pmegnevezes = nullptr, QString *pwindowstate = nullptr);

// How the "ptable" argument of Torzskezel is read: "TABLE,MODULE", "TABLE+anything" or "TABLE".
struct TorzsTableName {
    QString table;    // upper case
    QString module;   // upper case
    QString given;    // the table part as given
};
TorzsTableName splitTorzsTable(const QString &ptable);
// The length of the longest prefix of text for which matches(length) holds, given that a prefix
// that matches makes every shorter one match; 0 when none does.
int longestMatchingPrefix(const QString &text, const std::function<bool(int)> &matches);
// The fixed condition of the browsed rows from the caller's condition.
QString torzsWhere(const QString &pwhere);

// Whether a character typed into a form's edit can stand in a value of the column's type (the
// valid-character test of the field): numbers take digits, signs and separators (floats also an
// exponent), dates and times digits and their separators; other types take anything.
bool fieldAcceptsChar(FieldType ptype, QChar pch);

class TorzsSession;

// The window over a TorzsSession: it builds the form and the grid, shows the session's rows and
// state, and turns its buttons, menu and keys into the session's rules.
class TTorzsfm : public QWidget, public FormHost {
    Q_OBJECT
public:
    explicit TTorzsfm(QWidget *parent = nullptr);
    ~TTorzsfm() override;

    FormState formState() const override;
    QString formTable() const override;

    // The state and rules behind the window.
    TorzsSession &session() const { return *m_session; }
    // Takes what Torzskezel opens the window with: caption, picking, rights.
    void prepare(const TorzsOpening &popening);
    // The steps of showing the window (rebuilding the form and rereading the rows as needed).
    void FormShow();
    // Reads the rows again with the condition and order, returning to the row it was on.
    void OpenTorzs();
    // Whether the form holds a change not saved.
    bool DataChanged();
    bool editing() const;
    // The row picked when the window closed by picking (every column null for "Kiválasztás
    // törlése"); empty when it was closed otherwise.
    std::optional<TSelectedRow> pickedRow() const;
    // Whether the window is shown modally right now (a dictionary button of its own form may not
    // open it again).
    bool onStack() const { return m_onStack; }
    void setOnStack(bool p) { m_onStack = p; }

    // Controls.
    QLabel *l_state, *l_tetel, *l_readonly, *l_tablename, *l_enter, *l_busy;
    QComboBox *cb_sorrend;
    QLineEdit *e_keres;
    QWidget *p_sbox;
    QScrollArea *sb_data;
    QSplitter *splitter;
    QTableView *grid;
    QToolButton *b_first, *b_prior, *b_next, *b_last, *b_insert, *b_edit, *b_aktuj, *b_delete, *b_post,
        *b_cancel, *b_kamu;
    QPushButton *b_kivalaszt;
    QButtonGroup *buttonGroup;

    // Main menu; every item calls the handler of the button with the same role.
    QMenuBar *mainMenu;
    QMenu *m_navigacio, *m_adatkezeles, *m_lista, *m_beallitasok;
    QAction *a_first, *a_prior, *a_next, *a_last, *a_frissit;
    QAction *a_insert, *a_aktuj, *a_edit, *a_delete, *a_post, *a_cancel;
    QAction *a_teljeslista, *a_tablazatba, *a_sajatlista;
    QAction *a_aktiv, *a_enter;
    QAction *a_kivalaszt, *a_kivalasztastorles, *a_vissza;

    // Runs the list's print preview; by default modally. Tests replace it to look at the preview
    // without waiting for a user.
    std::function<void(QPrintPreviewDialog &)> previewRunner;
    // Runs long server work (a search, a count, reading the rows in another order) while the
    // window shows it is busy (Esc stops it); tests may replace it.
    BusyRunner busyRunner;

public slots:
    void b_firstClick();
    void b_priorClick();
    void b_nextClick();
    void b_lastClick();
    void b_insertClick();
    void b_editClick();
    void b_aktujClick();
    void b_deleteClick();
    void b_postClick();
    void b_cancelClick();
    void b_kivalasztClick();
    void KivalasztasTorleseClick();
    void VisszaClick();
    void cb_sorrendChange(int pindex);
    void keres();
    void TeljesListaClick();
    void TablazatbaClick();
    void SajatListaClick();
    void AktivClick();
    void EnterClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    // Enter and Down move to the next control of the form, Up to the previous one.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenu();
    QWidget *buildTopBar();
    QWidget *buildButtonPanel(QWidget *parent);
    QWidget *buildSearchPanel(QWidget *parent);
    QWidget *buildStatusPanel(QWidget *parent);
    void buildFormAndGrid();
    void connectControls();
    void buildForm();

    void SetState(FormState pstate);
    TorzsSession::PostResult post();
    void q_torzsAfterOpen();
    void q_torzsAfterScroll();
    // Shows the current row: its values in the form and the extra texts refilled, the same way
    // after a move and after discarding an edit.
    void showCurrentRow();
    void refillExtraTexts();
    void navigate(void (Query::*pmove)());
    void afterAction();
    void syncGrid();
    // busyRunner for work that reads the window's rows again: the grid lets go of them meanwhile
    // and is told of them afterwards.
    void runOnRows(const QString &pwhat, Connection *pconnection, const std::function<void()> &pwork);
    void applyGridColumns();
    void fitGridColumns();
    FormValues formValues() const;

    TorzsSession *m_session;
    QueryModel *m_model;
    QAbstractItemModel *m_titled;
    QStringList m_gridTitles;
    ListFieldRules m_listRules;   // how the full list shows the form's columns
    bool m_syncing = false;
    bool m_onStack = false;       // shown modally right now
    bool m_refillFailed = false;  // an extra text's expression failed since the window opened
    int m_sbcompcount = 0;        // lines of the generated form
    enum class Closing { None, Picked, Cleared };
    Closing m_closing = Closing::None;
};

// Opens the master-data window for ptable (see splitTorzsTable) modally; true when the user
// picked a row or the empty row, which prekord then holds. pform: a window to use instead of the
// table's own.
bool Torzskezel(const QString &ptable, const QString &pwhere, const QString &plocate, const QString &pdefault,
                const QString &pdefaultmezo, bool peditable, bool pszotar, bool pdesc, TSelectedRow &prekord,
                TTorzsfm *pform = nullptr);

// The window of a table and module made by Torzskezel (null when there is none yet).
TTorzsfm *findTorzsfm(const QString &ptable, const QString &pmodule);

// Makes the dictionary buttons of generated forms open the master-data window for picking.
void installTorzsfmDictionary();

} // namespace kvarta
