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
    // After entering "update"; the result is not used.
    virtual bool Before_Edit(const QString &ptable, Query &pbrowse);
    // Before saving; false stops the save.
    virtual bool Before_Post(const QString &ptable, Query &pbrowse, const QString &pstate, QWidget *pform);
    // After a successful save and reopening; pstatement is the insert or update used.
    virtual void After_Post(const QString &ptable, Query &pstatement, Query &pbrowse, const QString &pstate);
    // Before the delete question (pkey: the key columns joined by ","); false stops the delete.
    virtual bool Before_Delete(const QString &ptable, const QString &pkey, Query &pbrowse);
    // After the delete statement ran.
    virtual void After_Delete(const QString &ptable, const QString &pkey, Query &pbrowse);
    // After entering "insert" (new and copied rows).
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

class TTorzsfm : public QWidget, public FormHost {
    Q_OBJECT
public:
    explicit TTorzsfm(QWidget *parent = nullptr);
    ~TTorzsfm() override;

    QString formState() const override { return wstate; }
    QString formTable() const override { return wtable; }

    // State of the window.
    QString wtable, wmodulname, wtablanev, wwhere, wlocate, wdefault, wdefaultmezo;
    bool weditable = false;
    bool wdesc = false;
    QString wstate = QStringLiteral("browse");
    QString wkey;
    int wkeynum = 0;
    QStringList wkeyfields;
    QString wkeylocate;
    QVariantList waktertekek;
    QStringList wmezok;
    int wsbcompcount = 0;
    int windowmagas = 600, wpsboxmagas = 300;
    bool walasztott = false;
    bool wtorol = false;
    bool wkellsbepit = true;
    bool wkellfrissit = true;
    bool whasAktiv = false;      // the table has a column AKTIV

    // Queries.
    Query *q_torzs;
    Query *qi_torzs;
    Query *qu_torzs;
    Query *qd_torzs;
    Query *q_dupla;
    Query *q_count;   // the row count, asked of the server

    // Controls.
    QLabel *l_state, *l_tetel, *l_readonly, *l_tablename, *l_enter;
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

    // The steps of showing the window (rebuilding the form and rereading the rows by the flags).
    void FormShow();
    // Reads the rows again with the condition and order, returning to the stored row.
    void OpenTorzs();
    void SetState(const QString &pstate);
    bool DataChanged();
    // The record check before a save: mandatory fields and the duplicate key.
    bool Oke_Tetel();
    bool editing() const { return wstate != QLatin1String("browse"); }

    // Outcome of a save: the record check refused it, the save failed, or it was saved.
    enum class PostResult { Refused, Failed, Saved };
    PostResult post();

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
    void q_torzsAfterOpen();
    void q_torzsAfterScroll();
    void refillExtraTexts();
    void navigate(void (Query::*pmove)());
    void afterAction();
    void syncGrid();
    QVariant currentValue(const QString &pcolumn) const;

    void applyGridColumns();

    QueryModel *m_model;
    QAbstractItemModel *m_titled;
    QStringList m_gridTitles;
    ListFieldRules m_listRules;   // how the full list shows the form's columns
    bool m_syncing = false;

    friend bool Torzskezel(const QString &, const QString &, const QString &, const QString &, const QString &,
                           bool, bool, bool, TSelectedRow &, TTorzsfm *);
    bool m_onStack = false;   // shown modally right now
    bool m_refillFailed = false;
    // The window's order: the chosen column, then the key columns; names as in a statement.
    QVector<OrderTerm> m_orderTerms;
    QStringList m_tableColumns;   // the table's columns in the order "Select *" gives them
    // Makes the row with that key (or with those order values) current; on a table read by
    // pages the server tells its place. False when there is no such row.
    bool locateKey(const QVariantList &pkey);
    bool moveToOrderValues(const QVariantList &pvalues);
    // Whether rows' places can be asked of the server (a paged query on Firebird or MySQL, a key).
    bool serverPositions() const;
    // The place (0-based) of the row with that key or those order values; -1: no such row.
    int keyPosition(const QVariantList &pkey);
    int orderPosition(const QVariantList &pvalues);
    // On a table read by pages: makes the first row (in the window's order) whose column starts
    // with ptext current; with pexact true only one whose column equals it counts.
    bool serverLocate(const QString &pcolumn, const QString &ptext, bool pexact);   // an extra text's expression failed since the window opened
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
