/*
 * Runs the window in which a table's rows are browsed, edited and picked: form above, grid below.
 * An opening is checked against the user's rights, given to a new or reused window, and shown
 * modally; how the window was closed decides whether a row goes back to the caller. The window
 * holds the controls, while the rows, the edit state and the storing belong to its session.
 * Signals of the session's browse query keep form, grid and row count in step with the current
 * row. A window has to be prepared before it is shown, because showing builds the form and reads
 * the rows from what was prepared.
 */
#include "maintenance/torzsfm.h"

#include "maintenance/busyrun.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStyle>
#include <QFontMetrics>
#include <QIdentityProxyModel>
#include <QItemSelectionModel>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "catalogue/fieldinfo.h"
#include "catalogue/tda.h"
#include "db/dataaccess.h"
#include "db/query.h"
#include "db/querymodel.h"
#include "export/exporttargets.h"
#include "maintenance/dictform.h"
#include "maintenance/formbinding.h"
#include "maintenance/listbuilderwindow.h"
#include "maintenance/recordbinding.h"
#include "maintenance/scrollboxbuilder.h"
#include "util/altproc.h"
#include "util/errors.h"
#include "util/prompt.h"
#include "widgets/frszotarfm.h"

namespace kvarta {

// ---- Hooks ----------------------------------------------------------------------------------

bool TorzsHooks::Before_Edit(const QString &, Query &) { return true; }
bool TorzsHooks::Before_Post(const QString &, Query &, FormState, QWidget *) { return true; }
void TorzsHooks::After_Post(const QString &, Query &, Query &, FormState) {}
bool TorzsHooks::Before_Delete(const QString &, const QString &, Query &) { return true; }
void TorzsHooks::After_Delete(const QString &, const QString &, Query &) {}
void TorzsHooks::After_Insert(const QString &, QWidget *, const QString &, const QString &) {}
void TorzsHooks::Spec_Valid(const QString &, TParaButton &) {}

namespace {
// In use until setTorzsHooks() installs others, and again after it is given null, so g_hooks is
// never null and its users need no test.
TorzsHooks g_builtinHooks;
TorzsHooks *g_hooks = &g_builtinHooks;

// Windows made by Torzskezel; deleted before the application object at exit.
QList<QPointer<TTorzsfm>> &ownedWindows()
{
    static QList<QPointer<TTorzsfm>> list;
    return list;
}
void deleteOwnedWindows()
{
    // A window destroyed earlier has left a null pointer here, and deleting null does nothing.
    for (const QPointer<TTorzsfm> &w : ownedWindows()) delete w.data();
    ownedWindows().clear();
}

// Serves as the search key of findTorzsfm(). Table CIKK with module RAKT gives
// "CIKK_RAKT_Torzsfm", so each module of a table has a window of its own.
QString windowName(const QString &ptable, const QString &pmodule)
{
    return ptable + u'_' + pmodule + QStringLiteral("_Torzsfm");
}

// The browse grid's titles come from the form's description, not from the columns.
class TitledModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // Keyed by the column number in the query, not by the place on screen, so a title stays with
    // its column when sections are moved.
    QHash<int, QString> titles;
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && titles.contains(section)) return titles.value(section);
        return QIdentityProxyModel::headerData(section, o, role);
    }
};
} // namespace

TorzsHooks &torzsHooks() { return *g_hooks; }
// Returns the hooks in use before, or null for the built-in ones, so the result can be passed back
// in to restore them. The object is not owned and must live as long as it is installed.
TorzsHooks *setTorzsHooks(TorzsHooks *p)
{
    TorzsHooks *old = g_hooks == &g_builtinHooks ? nullptr : g_hooks;
    g_hooks = p ? p : &g_builtinHooks;
    return old;
}

// ---- Rules of opening -----------------------------------------------------------------------

TorzsTableName splitTorzsTable(const QString &ptable)
{
    // "cikk,rakt" gives table CIKK and module RAKT; "cikk+x" gives CIKK for both and drops the
    // rest; "cikk" gives CIKK for both. A comma is looked at before a plus.
    TorzsTableName t;
    const int comma = int(ptable.indexOf(u','));
    const int plus = int(ptable.indexOf(u'+'));
    if (comma >= 0) {
        t.table = ptable.left(comma);
        t.module = ptable.mid(comma + 1);
    } else if (plus >= 0) {
        t.table = t.module = ptable.left(plus);
    } else {
        t.table = t.module = ptable;
    }
    // Taken before the upper-casing, because Torzskezel() looks up the stored name with the
    // letters as they were given.
    t.given = t.table.trimmed();
    t.table = t.table.toUpper();
    t.module = t.module.toUpper();
    return t;
}

// "KOD=1" becomes "WHERE KOD=1". A text that already begins with WHERE, in any letter case, only
// loses its outer blanks, and a blank one becomes empty.
QString torzsWhere(const QString &pwhere)
{
    const QString w = pwhere.trimmed();
    if (!w.isEmpty() && w.left(5).toUpper() != QLatin1String("WHERE")) return QStringLiteral("WHERE ") + pwhere;
    return w;
}

// Answers FULL, VIEW or NONE. Without a TABLAK table, or without a row for ptable in it, the
// answer is FULL. Otherwise NEZHETI_JOG decides whether the table may be seen at all, and
// IRHATJA_JOG between FULL and VIEW; NONE has already been reported to the user. The title is
// ptable when TABLAK does not exist and empty when it has no row for the table.
QString TablaJog(const QString &ptable, QString *pmegnevezes, QString *pwindowstate)
{
    if (pmegnevezes) *pmegnevezes = ptable;
    if (pwindowstate) pwindowstate->clear();
    if (!TableExists(QStringLiteral("TABLAK"))) return QStringLiteral("FULL");
    MaintenanceModule &mm = MaintenanceModule::attach(da());
    const ControlTable t = readTabla1(*mm.q_tabla1, ptable);
    if (pmegnevezes) pmegnevezes->clear();
    if (t.rows.isEmpty()) return QStringLiteral("FULL");
    const ControlRow &r = t.rows.first();
    if (pmegnevezes) *pmegnevezes = r.text(QStringLiteral("MEGNEVEZES"));
    if (pwindowstate) *pwindowstate = r.optText(QStringLiteral("WINDOWSTATE"));
    if (Jogosult(r.text(QStringLiteral("NEZHETI_JOG"))))
        return Jogosult(r.text(QStringLiteral("IRHATJA_JOG"))) ? QStringLiteral("FULL") : QStringLiteral("VIEW");
    prompter().showMessage(Fordit(QStringLiteral("Önnek nincs joga az alábbi táblát megtekinteni:"), true)
                           + u'\r' + r.text(QStringLiteral("MEGNEVEZES")));
    return QStringLiteral("NONE");
}

// ---- The window -----------------------------------------------------------------------------

TTorzsfm::TTorzsfm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Törzs kezelő "));
    resize(784, 741);
    move(186, 0);
    // Comes before the building steps: the grid's model and the signal connections take the
    // session's browse query.
    m_session = new TorzsSession(this);
    previewRunner = [](QPrintPreviewDialog &d) { d.exec(); };
    // l_busy is made later, in buildStatusPanel(). The lambda reads the member when it runs, so it
    // may be set here but not called before the window is built.
    busyRunner = [this](const QString &what, Connection *c, const std::function<void()> &work) {
        runBusy(this, l_busy, what, c, work);
    };

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    buildMenu();
    root->setMenuBar(mainMenu);
    root->addWidget(buildTopBar());
    buildFormAndGrid();
    root->addWidget(splitter, 1);
    connectControls();
    // The dictionary handler is shared by the whole program; one that is already installed is
    // kept.
    if (!maintenanceHooks().szot) installTorzsfmDictionary();
}

TTorzsfm::~TTorzsfm() = default;

void TTorzsfm::buildMenu()
{
    mainMenu = new QMenuBar(this);
    m_navigacio = mainMenu->addMenu(QStringLiteral("Navigáció"));
    a_first = m_navigacio->addAction(QStringLiteral("Első tétel"), this, &TTorzsfm::b_firstClick);
    a_prior = m_navigacio->addAction(QStringLiteral("Előző tétel"), this, &TTorzsfm::b_priorClick);
    a_next = m_navigacio->addAction(QStringLiteral("Következő tétel"), this, &TTorzsfm::b_nextClick);
    a_last = m_navigacio->addAction(QStringLiteral("Utolsó tétel"), this, &TTorzsfm::b_lastClick);
    m_navigacio->addSeparator();
    // Does nothing during editing, since reading the rows again would load the current row over
    // the typed values.
    a_frissit = m_navigacio->addAction(QStringLiteral("Frissít"), this, [this] {
        if (!editing()) OpenTorzs();
    });
    m_adatkezeles = mainMenu->addMenu(QStringLiteral("Adatkezelés"));
    a_insert = m_adatkezeles->addAction(QStringLiteral("Uj tétel"), this, &TTorzsfm::b_insertClick);
    a_aktuj = m_adatkezeles->addAction(QStringLiteral("Aktuálisból újat"), this, &TTorzsfm::b_aktujClick);
    a_edit = m_adatkezeles->addAction(QStringLiteral("Módosítás"), this, &TTorzsfm::b_editClick);
    a_delete = m_adatkezeles->addAction(QStringLiteral("Törlés"), this, &TTorzsfm::b_deleteClick);
    a_post = m_adatkezeles->addAction(QStringLiteral("OK, tárolás"), this, &TTorzsfm::b_postClick);
    a_cancel = m_adatkezeles->addAction(QStringLiteral("Nem tároljuk mégsem"), this, &TTorzsfm::b_cancelClick);
    m_lista = mainMenu->addMenu(QStringLiteral("Lista"));
    a_teljeslista = m_lista->addAction(QStringLiteral("&Teljes lista"), this, &TTorzsfm::TeljesListaClick);
    a_tablazatba = m_lista->addAction(QStringLiteral("Teljes lista &táblázatba"), this, &TTorzsfm::TablazatbaClick);
    a_sajatlista = m_lista->addAction(QStringLiteral("Saját öszeállítású lista"), this, &TTorzsfm::SajatListaClick);
    m_beallitasok = mainMenu->addMenu(QStringLiteral("Beállítások"));
    a_aktiv = m_beallitasok->addAction(QStringLiteral("Csak az aktív tételeket látjuk"), this, &TTorzsfm::AktivClick);
    a_aktiv->setCheckable(true);
    // OpenTorzs() reads this mark, so a new window starts with the active rows only. setChecked()
    // does not send triggered(), so AktivClick() does not run here.
    a_aktiv->setChecked(true);
    a_enter = m_beallitasok->addAction(QStringLiteral("Keresés Enter lenyomása után"), this, &TTorzsfm::EnterClick);
    a_enter->setCheckable(true);
    a_kivalaszt = mainMenu->addAction(QStringLiteral("Kiválaszt"), this, &TTorzsfm::b_kivalasztClick);
    a_kivalasztastorles =
        mainMenu->addAction(QStringLiteral("Kiválasztás törlése"), this, &TTorzsfm::KivalasztasTorleseClick);
    a_vissza = mainMenu->addAction(QStringLiteral("Vissza"), this, &TTorzsfm::VisszaClick);
}

QWidget *TTorzsfm::buildTopBar()
{
    auto *top = new QWidget(this);
    top->setFixedHeight(53);
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(2, 0, 2, 0);
    topRow->addWidget(buildButtonPanel(top));
    topRow->addWidget(buildSearchPanel(top));
    topRow->addWidget(buildStatusPanel(top), 1);
    return top;
}

QWidget *TTorzsfm::buildButtonPanel(QWidget *parent)
{
    auto *buttons = new QWidget(parent);
    buttons->setFixedWidth(323);
    auto *bcol = new QVBoxLayout(buttons);
    bcol->setContentsMargins(0, 0, 0, 0);
    bcol->setSpacing(0);
    auto *captionRow = new QHBoxLayout;
    captionRow->addWidget(new QLabel(QStringLiteral("Navigációs és törzs kezelő gombsor"), buttons));
    l_state = new QLabel(Hun(stateWord(FormState::Browse)), buttons);
    l_state->setObjectName(QStringLiteral("l_state"));
    l_state->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l_state->setStyleSheet(QStringLiteral("color: blue"));
    captionRow->addWidget(l_state, 1);
    bcol->addLayout(captionRow);
    auto *brow = new QHBoxLayout;
    brow->setSpacing(1);
    buttonGroup = new QButtonGroup(this);
    buttonGroup->setExclusive(true);
    // Takes the member pointer by reference and fills it, so one call makes, names and places a
    // button.
    auto speed = [&](QToolButton *&b, const char *name, const QString &text, const QString &hint) {
        b = new QToolButton(buttons);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(hint);
        b->setCheckable(true);
        b->setAutoRaise(true);
        buttonGroup->addButton(b);
        brow->addWidget(b);
    };
    speed(b_first, "b_first", QStringLiteral("|<"), QStringLiteral("Első tétel"));
    speed(b_prior, "b_prior", QStringLiteral("<"), QStringLiteral("Előző tétel"));
    speed(b_next, "b_next", QStringLiteral(">"), QStringLiteral("Következő tétel"));
    speed(b_last, "b_last", QStringLiteral(">|"), QStringLiteral("Utolsó tétel"));
    speed(b_insert, "b_insert", QStringLiteral("+"), QStringLiteral("Új tétel"));
    speed(b_edit, "b_edit", QStringLiteral("M"), QStringLiteral("Módosítás"));
    speed(b_aktuj, "b_aktuj", QStringLiteral("A+"), QStringLiteral("Aktuálisból újat"));
    speed(b_delete, "b_delete", QStringLiteral("-"), QStringLiteral("Törlés"));
    speed(b_post, "b_post", QStringLiteral("OK"), QStringLiteral("OK"));
    speed(b_cancel, "b_cancel", QStringLiteral("X"), QStringLiteral("Mégsem"));
    // An exclusive group keeps one button checked at all times. This tiny one takes the check over
    // after an action, so that no visible button stays pressed in.
    speed(b_kamu, "b_kamu", QString(), QString());
    b_kamu->setFixedSize(2, 2);
    b_kamu->setFocusPolicy(Qt::NoFocus);
    b_kivalaszt = new QPushButton(QStringLiteral("Kiválaszt"), buttons);
    b_kivalaszt->setObjectName(QStringLiteral("b_kivalaszt"));
    b_kivalaszt->setToolTip(QStringLiteral("Kiválaszt"));
    // The hidden flag of this button also records whether the window was opened for picking. It is
    // asked with isHidden(), because isVisible() is false for as long as the window itself is not
    // shown.
    b_kivalaszt->setVisible(false);
    brow->addWidget(b_kivalaszt);
    brow->addStretch(1);
    bcol->addLayout(brow);
    return buttons;
}

QWidget *TTorzsfm::buildSearchPanel(QWidget *parent)
{
    auto *search = new QWidget(parent);
    search->setFixedWidth(257);
    auto *sgrid = new QGridLayout(search);
    sgrid->setContentsMargins(0, 0, 0, 0);
    sgrid->addWidget(new QLabel(QStringLiteral("Sorrend:"), search), 0, 0);
    cb_sorrend = new QComboBox(search);
    cb_sorrend->setObjectName(QStringLiteral("cb_sorrend"));
    cb_sorrend->setToolTip(QStringLiteral("Sorrend beállitása"));
    sgrid->addWidget(cb_sorrend, 0, 1, 1, 2);
    sgrid->addWidget(new QLabel(QStringLiteral("Keresni:"), search), 1, 0);
    e_keres = new QLineEdit(search);
    e_keres->setObjectName(QStringLiteral("e_keres"));
    e_keres->setToolTip(QStringLiteral("Keresés"));
    sgrid->addWidget(e_keres, 1, 1);
    l_enter = new QLabel(QStringLiteral("+ Enter"), search);
    l_enter->setObjectName(QStringLiteral("l_enter"));
    l_enter->setStyleSheet(QStringLiteral("color: blue"));
    l_enter->setVisible(false);
    sgrid->addWidget(l_enter, 1, 2);
    return search;
}

QWidget *TTorzsfm::buildStatusPanel(QWidget *parent)
{
    auto *status = new QWidget(parent);
    auto *scol = new QVBoxLayout(status);
    scol->setContentsMargins(0, 0, 0, 0);
    scol->setSpacing(0);
    auto label = [&](QLabel *&l, const char *name, const QString &text) {
        l = new QLabel(text, status);
        l->setObjectName(QString::fromLatin1(name));
        scol->addWidget(l);
    };
    label(l_tablename, "l_tablename", QString());
    label(l_tetel, "l_tetel", QString());
    label(l_readonly, "l_readonly", QStringLiteral("Csak olvasható"));
    l_readonly->setStyleSheet(QStringLiteral("color: red"));
    l_readonly->setVisible(false);
    // What a long search is doing, while it runs.
    label(l_busy, "l_busy", QString());
    l_busy->setStyleSheet(QStringLiteral("color: blue"));
    return status;
}

void TTorzsfm::buildFormAndGrid()
{
    // Form above, grid below.
    splitter = new QSplitter(Qt::Vertical, this);
    splitter->setHandleWidth(3);
    p_sbox = new QWidget(splitter);
    p_sbox->setObjectName(QStringLiteral("p_sbox"));
    auto *pl = new QVBoxLayout(p_sbox);
    pl->setContentsMargins(0, 0, 0, 0);
    sb_data = new QScrollArea(p_sbox);
    sb_data->setObjectName(QStringLiteral("sb_data"));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    // Set in pixels, so the font has no point size and ScrollBox_Epit() uses its 10 points.
    sb_data->setFont(f);
    pl->addWidget(sb_data);
    grid = new QTableView(splitter);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The grid reads through two models: QueryModel supplies the rows, and TitledModel on top of
    // it replaces only the column titles. Row and column numbers are the same in both, so a grid
    // row can be used directly as a row number of the query.
    m_model = new QueryModel(this);
    m_model->setQuery(&m_session->browse());
    auto *titled = new TitledModel(this);
    titled->setSourceModel(m_model);
    m_titled = titled;
    grid->setModel(m_titled);
    splitter->addWidget(p_sbox);
    splitter->addWidget(grid);
    // 741 is the window's height and 53 the top bar's, which leaves 338 pixels for the grid.
    splitter->setSizes({350, 741 - 53 - 350});
}

void TTorzsfm::connectControls()
{
    connect(b_first, &QToolButton::clicked, this, &TTorzsfm::b_firstClick);
    connect(b_prior, &QToolButton::clicked, this, &TTorzsfm::b_priorClick);
    connect(b_next, &QToolButton::clicked, this, &TTorzsfm::b_nextClick);
    connect(b_last, &QToolButton::clicked, this, &TTorzsfm::b_lastClick);
    connect(b_insert, &QToolButton::clicked, this, &TTorzsfm::b_insertClick);
    connect(b_edit, &QToolButton::clicked, this, &TTorzsfm::b_editClick);
    connect(b_aktuj, &QToolButton::clicked, this, &TTorzsfm::b_aktujClick);
    connect(b_delete, &QToolButton::clicked, this, &TTorzsfm::b_deleteClick);
    connect(b_post, &QToolButton::clicked, this, &TTorzsfm::b_postClick);
    connect(b_cancel, &QToolButton::clicked, this, &TTorzsfm::b_cancelClick);
    connect(b_kivalaszt, &QPushButton::clicked, this, &TTorzsfm::b_kivalasztClick);
    // activated() is sent only for a choice by the user, so filling the list or setting its index
    // in code does not start a new ordering.
    connect(cb_sorrend, qOverload<int>(&QComboBox::activated), this, &TTorzsfm::cb_sorrendChange);
    // textEdited() is not sent by setText(). Code that sets the text and wants a search has to
    // call keres() itself, as FormShow() does.
    connect(e_keres, &QLineEdit::textEdited, this, [this] {
        if (!a_enter->isChecked()) keres();
    });
    connect(e_keres, &QLineEdit::returnPressed, this, &TTorzsfm::keres);
    // Connected once for the life of the window, so the session has to keep this same query object
    // through all openings.
    Query *q = &m_session->browse();
    connect(q, &Query::afterOpen, this, &TTorzsfm::q_torzsAfterOpen);
    connect(q, &Query::afterScroll, this, &TTorzsfm::q_torzsAfterScroll);
    // This selection model belongs to the model set in buildFormAndGrid(). Giving the grid another
    // model would create a new one and leave this connection behind.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, q](const QModelIndex &current) {
                // m_syncing is set while syncGrid() moves the grid; only a row chosen by the user
                // may move the query.
                if (m_syncing || !current.isValid() || !q->active()) return;
                if (current.row() != q->recNo()) q->moveTo(current.row());
            });
    connect(grid, &QTableView::doubleClicked, this, [this] {
        if (!b_kivalaszt->isHidden() && b_kivalaszt->isEnabled()) b_kivalasztClick();
    });
}

FormState TTorzsfm::formState() const { return m_session->state(); }
QString TTorzsfm::formTable() const { return m_session->table(); }
bool TTorzsfm::editing() const { return m_session->editing(); }
FormValues TTorzsfm::formValues() const { return readFormValues(sb_data); }

// Valid after the window has closed and until the next FormShow(), which sets m_closing back. A
// cleared choice still gives the session a chance to return a row, so the caller can tell it from
// plain closing.
std::optional<TSelectedRow> TTorzsfm::pickedRow() const
{
    if (m_closing == Closing::None) return std::nullopt;
    return m_session->pickedRow(m_closing == Closing::Cleared);
}

// Must run before FormShow(), which reads the opening stored here and, through the hidden flag of
// b_kivalaszt, whether a row is to be picked.
void TTorzsfm::prepare(const TorzsOpening &popening)
{
    // A window whose form lost its controls is built again.
    if (!sb_data->widget() || sb_data->widget()->children().isEmpty()) m_session->setNeedsBuild(true);
    m_session->open(popening);
    setWindowTitle((popening.picking ? QStringLiteral("Választás szótárból") : QStringLiteral("Törzs karbantartás"))
                   + QStringLiteral(" * Tábla neve: ") + popening.tablanev);
    b_kivalaszt->setVisible(popening.picking);
    a_kivalaszt->setVisible(popening.picking);
    a_kivalasztastorles->setVisible(popening.picking);
}

void TTorzsfm::buildForm()
{
    m_session->beginBuild();
    Query &q = m_session->browse();
    QVector<GridColumn> columns;
    QStringList gridColumns;
    const TorzsOpening &o = m_session->opening();
    // Module RAKT over table CIKK is passed as "RAKT;CIKK"; when both names are equal, the one
    // name is enough.
    const QString modul = o.module != o.table ? o.module + u';' + o.table : o.table;
    // The form is built before the window is first shown: its layout must give the scroll box
    // its real width first, or every field is clamped to an unlaid-out box.
    if (layout()) layout()->activate();
    if (!isVisible()) {
        // A hidden splitter places its panes only when it is shown: give the box the width it
        // will have now.
        const QMargins m = p_sbox->layout()->contentsMargins();
        sb_data->resize(qMax(sb_data->width(), splitter->width() - m.left() - m.right()), sb_data->height());
    }
    m_sbcompcount = ScrollBox_Epit(sb_data, modul, q, &columns, &gridColumns, &m_listRules);
    // Each build makes new line edits, so the key filter has to be installed again. Memos do not
    // get it and keep Enter and the arrow keys for themselves.
    for (QLineEdit *e : sb_data->widget()->findChildren<QLineEdit *>()) e->installEventFilter(this);
    cb_sorrend->clear();
    m_gridTitles.clear();
    // The order list and the titles are filled in step with the grid columns, so one index means
    // the same column in both; the chosen index is what the session receives as the order.
    for (const GridColumn &c : columns) {
        cb_sorrend->addItem(c.title);
        m_gridTitles << c.title;
    }
    if (cb_sorrend->count() > 0) cb_sorrend->setCurrentIndex(0);
    m_session->finishBuild(gridColumns);
    const int windowmagas = 600, wpsboxmagas = 300;   // fallback window and form-area heights
    // A form area without height would show nothing, so window and panes get fixed sizes: 300 for
    // the form and 600 - 53 - 300 = 247 for the grid.
    if (p_sbox->height() == 0) {
        resize(width(), windowmagas);
        splitter->setSizes({wpsboxmagas, windowmagas - 53 - wpsboxmagas});
    }
    // Counts 22 pixels for a line and 8 for the edge. Ten lines need 228, so a form pane of 350
    // shrinks to 228 and the grid gains 122. Twenty lines need 448; the split then stays as it is
    // and the form scrolls.
    const int fit = 22 * m_sbcompcount + 8;
    if (splitter->sizes().value(0) >= fit) {
        const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
        splitter->setSizes({fit, total - fit});
    }
}

// The order of the steps matters: the form is built first, because the state and the rows are
// shown in its controls, and the search comes last, because it needs open rows and a chosen order.
// Errors are not caught here but reach Torzskezel().
void TTorzsfm::FormShow()
{
    m_refillFailed = false;
    // Forgets how the previous showing ended; otherwise a reused window closed without a choice
    // could still hand back a row.
    m_closing = Closing::None;
    const bool editable = m_session->editable();
    l_readonly->setVisible(!editable);
    l_tablename->setText(m_session->table());
    for (QToolButton *b : {b_insert, b_delete, b_edit, b_aktuj, b_post, b_cancel}) b->setVisible(editable);
    m_adatkezeles->setEnabled(editable);
    a_aktiv->setEnabled(m_session->readHasAktiv());
    a_kivalaszt->setEnabled(!b_kivalaszt->isHidden());
    l_enter->setVisible(a_enter->isChecked());

    if (m_session->needsBuild()) buildForm();
    SetState(FormState::Browse);
    // Rows that are open and still good are not read again. Since no signal is sent then, the
    // count and the grid columns are brought up to date by a direct call.
    if (!m_session->browse().active() || m_session->needsReread())
        OpenTorzs();
    else
        q_torzsAfterOpen();
    m_session->clearReread();
    e_keres->setText(m_session->opening().locate);
    if (e_keres->isVisible() && e_keres->isEnabled()) e_keres->setFocus();
    if (!e_keres->text().isEmpty()) keres();
}

// The session takes its filter and order from the controls at each reading, so changing a control
// has no effect on the rows until this or cb_sorrendChange() runs.
void TTorzsfm::OpenTorzs()
{
    m_session->setOnlyActive(a_aktiv->isChecked());
    m_session->setOrderIndex(cb_sorrend->currentIndex());
    m_session->openRows();
    if (!m_session->browse().active()) q_torzsAfterOpen();   // failed: the count and form say so
    syncGrid();
}

// Runs on the query's signal and is also called directly where no signal arrives: for rows already
// open, after a failed opening, and after runOnRows() has blocked the signals.
void TTorzsfm::q_torzsAfterOpen()
{
    // -1: the count was stopped; the rows are there all the same.
    const int count = m_session->rowCount(busyRunner);
    l_tetel->setText(count >= 0 ? QString::number(count) + QStringLiteral(" tétel") : QString());
    applyGridColumns();
    // After a stopped count the number is unknown, and the presence of a current row decides
    // whether anything can be picked.
    const bool any = count > 0 || (count < 0 && m_session->hasCurrentRow());
    b_kivalaszt->setEnabled(any);
    a_kivalaszt->setEnabled(any && !b_kivalaszt->isHidden());
    if (count == 0) PutEmptyToEdit(sb_data);
}

void TTorzsfm::applyGridColumns()
{
    // Only the columns the form names are shown, in its order and with its titles.
    const Query &q = m_session->browse();
    const QStringList shown = m_session->gridColumns();
    auto *titled = static_cast<TitledModel *>(m_titled);
    titled->titles.clear();
    QHeaderView *h = grid->horizontalHeader();
    // A column the form does not name is hidden, not removed, so column numbers stay equal to the
    // query's field numbers.
    for (int i = 0; i < q.fieldCount(); ++i) {
        const int at = int(shown.indexOf(q.fields().at(i).name));
        grid->setColumnHidden(i, at < 0);
        if (at >= 0) titled->titles.insert(i, m_gridTitles.value(at));
    }
    // Goes from left to right because moving a section shifts only those between its old and new
    // place; places already filled stay right. With fields A, B, C and the form naming C, A, the
    // first step gives C, A, B and the second finds A in place. A name the query lacks is passed
    // over.
    for (int at = 0; at < shown.size(); ++at) {
        const int logical = q.fieldIndex(shown.at(at));
        if (logical >= 0 && h->visualIndex(logical) != at) h->moveSection(h->visualIndex(logical), at);
    }
    fitGridColumns();
}

void TTorzsfm::fitGridColumns()
{
    // Every reading of the rows resets the grid's columns: each shown column is made as wide as
    // its title and the values of the rows at hand need (dates and names are not cut), at most
    // half the window. Measured from the texts, as the window may not be laid out yet.
    const Query &q = m_session->browse();
    if (!q.active() || q.fieldCount() == 0) return;
    QHeaderView *h = grid->horizontalHeader();
    const QFontMetrics fm(grid->font());
    const int padding = 2 * grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 8;
    // Looks at no more than 50 rows, starting with the first one still held, and fetches none for
    // the purpose.
    const int first = qMax(0, q.firstHeldRow());
    const int last = qMin(q.fetchedCount(), first + 50);
    // The limit is applied last and so holds for long titles too. A window 784 wide allows 392
    // pixels for a column, and a narrow one still allows 150.
    const int most = qMax(150, width() / 2);
    for (int i = 0; i < q.fieldCount(); ++i) {
        if (grid->isColumnHidden(i)) continue;
        int w = h->sectionSizeHint(i);
        for (int r = first; r < last; ++r) {
            const QVariant v = q.valueAt(r, i);
            if (!v.isNull()) w = qMax(w, fm.horizontalAdvance(Query::displayText(v, q.fields().at(i).dataType)) + padding);
        }
        h->resizeSection(i, qMin(most, w));
    }
}

// Fills the texts that depend on the current row, so it has to follow each change of row. The
// table name is copied into the callback, which passes it on to the Spec_Valid hook.
void TTorzsfm::refillExtraTexts()
{
    if (!sb_data->widget() || !m_session->browse().active()) return;
    MaintenanceModule &mm = MaintenanceModule::attach(da());
    const QString table = m_session->table();
    try {
        PlusmezoTolt(sb_data->widget(), m_session->browse(), true, *mm.q_labels,
                     [table](TParaButton &b) { torzsHooks().Spec_Valid(table, b); });
    } catch (const Error &e) {
        // A control row naming a table or column that is not there: said once per opening, and
        // moving on through the rows still works.
        if (!m_refillFailed) prompter().showMessage(e.message());
        // FormShow() clears this, so the next opening reports the error again.
        m_refillFailed = true;
    }
}

// Makes the form show the browse query's row, whatever was in it before; b_cancelClick() relies on
// this to drop typed values. Without a current row the form is emptied, so that the last row's
// values do not remain.
void TTorzsfm::showCurrentRow()
{
    if (!sb_data->widget()) return;
    if (!m_session->hasCurrentRow()) {
        PutEmptyToEdit(sb_data);
        return;
    }
    PutDataToEdit(m_session->browse(), sb_data);
    refillExtraTexts();
}

void TTorzsfm::q_torzsAfterScroll()
{
    // formFields() may open the query while the first form is still being built, when the scroll
    // area has no content yet.
    if (!sb_data->widget()) return;
    showCurrentRow();
    syncGrid();
}

// Runs pwork on the browse query with grid and signals detached, then brings the window up to date
// in one go. pwork must not touch the window's controls, as it does not run on their thread.
void TTorzsfm::runOnRows(const QString &pwhat, Connection *pconnection, const std::function<void()> &pwork)
{
    // The work reads the rows on another thread: the grid must not read them meanwhile, and what
    // the rows say (opened, moved) would come from that thread. Both are told afterwards.
    Query &q = m_session->browse();
    m_model->setQuery(nullptr);
    const bool wasBlocked = q.blockSignals(true);
    {
        // Undoes both steps even when the work throws. The inner block ends before the two calls
        // below, because they need the grid to read the rows again.
        const auto back = qScopeGuard([&] {
            q.blockSignals(wasBlocked);
            m_model->setQuery(&q);
        });
        busyRunner(pwhat, pconnection, pwork);
    }
    q_torzsAfterOpen();
    q_torzsAfterScroll();
}

// Makes the grid follow the query; the opposite direction is the currentRowChanged handler in
// connectControls().
void TTorzsfm::syncGrid()
{
    const Query &q = m_session->browse();
    if (!q.active() || q.recNo() < 0) return;
    m_syncing = true;
    // Keeps the column the user was in. Without a current cell column() is -1, and the first
    // column is taken.
    const QModelIndex at = m_titled->index(q.recNo(), qMax(0, grid->currentIndex().column()));
    if (at.isValid()) grid->setCurrentIndex(at);
    m_syncing = false;
}

// Changes the state in the session and in all the controls together. Setting the session's state
// alone would leave the form's read-only setting and the buttons behind.
void TTorzsfm::SetState(FormState pstate)
{
    m_session->setState(pstate);
    l_state->setText(Hun(stateWord(pstate)));
    if (sb_data->widget()) ToggleReadOnly(pstate, sb_data);
    const bool edit = isEditing(pstate);
    b_post->setEnabled(edit);
    b_cancel->setEnabled(edit);
    // The grid is locked as well: a click on another row would move the query and load that row
    // over the values being edited.
    for (QWidget *w : std::initializer_list<QWidget *>{b_insert, b_edit, b_delete, b_aktuj, grid}) w->setEnabled(!edit);
    a_post->setEnabled(edit);
    a_cancel->setEnabled(edit);
    for (QAction *a : {a_insert, a_edit, a_delete, a_aktuj}) a->setEnabled(!edit);
}

bool TTorzsfm::DataChanged() { return m_session->dataChanged(formValues()); }

// The handlers of the grouped buttons end here, on their early exits too, or the clicked button
// would stay pressed in.
void TTorzsfm::afterAction() { b_kamu->setChecked(true); }

// pmove is one of the query's four moves. While editing, changed values stop the move with a
// message. An edit without changes is given up silently: the state goes back to browsing and the
// form is filled from the row again before the move.
void TTorzsfm::navigate(void (Query::*pmove)())
{
    if (editing()) {
        if (DataChanged()) {
            prompter().showMessage(Fordit(QStringLiteral("Adatbevitel közben van. Tárolja le, vagy dobja el!"), true));
            afterAction();
            return;
        }
        SetState(FormState::Browse);
        PutDataToEdit(m_session->browse(), sb_data);
    }
    Query &q = m_session->browse();
    // The move itself only changes the query; form and grid follow through the scroll signal.
    if (q.active()) (q.*pmove)();
    afterAction();
}

void TTorzsfm::b_firstClick() { navigate(&Query::first); }
void TTorzsfm::b_priorClick() { navigate(&Query::prior); }
void TTorzsfm::b_nextClick() { navigate(&Query::next); }
void TTorzsfm::b_lastClick() { navigate(&Query::last); }

// Does nothing while an edit is under way or when the table may only be viewed. The menu entry
// comes here as well as the button.
void TTorzsfm::b_insertClick()
{
    if (editing() || !m_session->editable()) return afterAction();
    SetState(FormState::Insert);
    PutEmptyToEdit(sb_data);
    m_session->beginInsert();
    const TorzsOpening &o = m_session->opening();
    // The hook gets the opening's default field and value. It has to come after PutEmptyToEdit(),
    // which would wipe out whatever the hook writes into the form.
    torzsHooks().After_Insert(o.table, sb_data, o.defaultField, o.defaultValue);
    afterAction();
}

// Starts an insert like b_insertClick() but does not empty the form, so it needs a current row to
// copy from.
void TTorzsfm::b_aktujClick()
{
    if (editing() || !m_session->editable() || !m_session->hasCurrentRow()) return afterAction();
    // The form keeps the current row's values.
    SetState(FormState::Insert);
    m_session->beginInsert();
    const TorzsOpening &o = m_session->opening();
    torzsHooks().After_Insert(o.table, sb_data, o.defaultField, o.defaultValue);
    afterAction();
}

void TTorzsfm::b_editClick()
{
    if (editing() || !m_session->editable() || !m_session->hasCurrentRow()) return afterAction();
    SetState(FormState::Update);
    m_session->beginUpdate();
    torzsHooks().Before_Edit(m_session->table(), m_session->browse());
    afterAction();
}

void TTorzsfm::b_deleteClick()
{
    m_session->deleteCurrent();
    syncGrid();
    afterAction();
}

// Also answers Saved when nothing is being edited, so callers can read it as "nothing left to
// store". After any other answer the window stays in its editing state with the typed values in
// place.
TorzsSession::PostResult TTorzsfm::post()
{
    if (!editing()) return TorzsSession::PostResult::Saved;
    // The field being left runs its exit check first.
    e_keres->setFocus();
    const TorzsSession::PostResult r = m_session->post(formValues(), sb_data);
    if (r == TorzsSession::PostResult::Saved) {
        SetState(FormState::Browse);
        syncGrid();
        // Fills the form from the browse row, so it shows what the query holds and not what was
        // typed.
        PutDataToEdit(m_session->browse(), sb_data);
    }
    return r;
}

// In a window opened for picking, storing a row also picks it and closes the window. Otherwise the
// window stays open and browsing.
void TTorzsfm::b_postClick()
{
    const bool picking = !b_kivalaszt->isHidden();
    if (post() == TorzsSession::PostResult::Saved && picking) {
        // Set before close(), since pickedRow() judges the ending by it. The state is already back
        // to browsing, so closeEvent() asks nothing.
        m_closing = Closing::Picked;
        close();
    }
    afterAction();
}

// Nothing is undone in the query here: the form simply shows the current row again. After a
// started insert this is the row that was current, or an empty form when there is none.
void TTorzsfm::b_cancelClick()
{
    if (!editing()) return afterAction();
    SetState(FormState::Browse);
    showCurrentRow();
    afterAction();
}

void TTorzsfm::b_kivalasztClick()
{
    // An open edit is stored first. If that is refused, the window stays open with nothing picked.
    if (editing() && post() == TorzsSession::PostResult::Refused) return;
    m_closing = Closing::Picked;
    close();
}

void TTorzsfm::KivalasztasTorleseClick()
{
    m_closing = Closing::Cleared;
    close();
}

void TTorzsfm::VisszaClick()
{
    m_closing = Closing::None;
    close();
}

// Every way of closing passes here, the picking buttons and the window frame included. It asks
// only while an edit is open, and an ignored event keeps the window and the edit as they are.
void TTorzsfm::closeEvent(QCloseEvent *event)
{
    if (editing()) {
        const int answer = prompter().messageZID(
            Fordit(QStringLiteral("Adatbevitel közben van. Biztosan bezárja az ablakot?"), true), 0,
            {QStringLiteral("Nem"), QStringLiteral("Igen, mentéssel"), QStringLiteral("Igen, mentés nélkül")});
        // The answers count from 0 in the order of the list: 1 stores, 2 drops the changes, and 0
        // or anything else keeps the window open.
        if (answer == 1) {
            if (post() == TorzsSession::PostResult::Refused) {
                event->ignore();
                return;
            }
            // After Saved, post() has done this already; it matters for a result that is neither
            // Saved nor Refused.
            SetState(FormState::Browse);
        } else if (answer == 2) {
            b_cancelClick();
        } else {
            event->ignore();
            return;
        }
    }
    m_session->clearReread();
    event->accept();
}

// Reads the rows again in the chosen order and keeps the search text. During editing nothing
// happens to the rows. The earlier order is remembered first, because it is needed when the new
// reading does not finish.
void TTorzsfm::cb_sorrendChange(int)
{
    if (editing()) return;
    const int before = m_session->orderIndex();
    m_session->setOnlyActive(a_aktiv->isChecked());
    m_session->setOrderIndex(cb_sorrend->currentIndex());
    // Sends the session's long reading through runOnRows(), so the grid is detached while another
    // thread uses the query.
    const auto onRows = [this](const QString &what, Connection *c, const std::function<void()> &work) {
        runOnRows(what, c, work);
    };
    int width = m_session->reorder(e_keres->text(), onRows);
    if (!m_session->browse().active() && before >= 0 && before != cb_sorrend->currentIndex()) {
        // Stopped (or failed) on the way: the rows come back in the order they had.
        cb_sorrend->setCurrentIndex(before);
        m_session->setOrderIndex(before);
        width = m_session->reorder(e_keres->text(), onRows);
    }
    // A positive width becomes the longest search text for the new order; zero or less leaves the
    // field as it was.
    if (width > 0) {
        e_keres->setMaxLength(width);
        if (e_keres->text().size() > width) e_keres->setText(e_keres->text().left(width));
    }
    syncGrid();
}

// Searches in the column of the chosen order. It runs on each edit of the text, or only on Enter
// when a_enter is checked, and once from FormShow(). An empty order list means there is no column
// to search in.
void TTorzsfm::keres()
{
    if (cb_sorrend->currentIndex() < 0) return;
    m_session->setOrderIndex(cb_sorrend->currentIndex());
    try {
        m_session->search(e_keres->text(), e_keres->maxLength(), busyRunner);
    } catch (const Error &e) {
        prompter().showMessage(e.message());
    }
    syncGrid();
}

// Finds by halving how many leading characters still match. It needs matches() to be steady: if a
// length matches, every shorter one does too. For five characters of which three match, it tries 3
// (yes), then 4 (no), and returns 3. The length 0 is never asked, so an empty text returns 0
// without a call.
int longestMatchingPrefix(const QString &text, const std::function<bool(int)> &matches)
{
    int lo = 0;                    // known to match (the empty prefix always does)
    int hi = int(text.size());     // not known
    while (lo < hi) {
        // Rounds up on purpose. With lo 3 and hi 4, rounding down would try 3 again and again
        // without end.
        const int mid = lo + (hi - lo + 1) / 2;
        if (matches(mid)) lo = mid;
        else hi = mid - 1;
    }
    return lo;
}

// Judges one character, not the whole value, so "1-2" can still be typed into an integer field.
// Digits are accepted for every type, and types not listed, such as texts, accept everything.
bool fieldAcceptsChar(FieldType ptype, QChar pch)
{
    if (pch.isDigit()) return true;
    const QString signs = QStringLiteral("+-");
    switch (valueKind(ptype)) {
    case ValueKind::Integer: return signs.contains(pch);
    case ValueKind::Decimal: return signs.contains(pch) || pch == u'.' || pch == u',';
    case ValueKind::Float: return signs.contains(pch) || QStringLiteral(".,eE").contains(pch);
    case ValueKind::Date:
    case ValueKind::Time:
    case ValueKind::Timestamp: return QStringLiteral(".-/: ").contains(pch);
    default: return true;
    }
}

// Handles key presses in the form's line edits. Returning true swallows the key, so the field
// never sees it.
bool TTorzsfm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit *>(watched)) {
        auto *ke = static_cast<QKeyEvent *>(event);
        const int key = ke->key();
        const QString typed = ke->text();
        // Keys such as Backspace give no printable character and pass without the check.
        if (typed.size() == 1 && typed.at(0).isPrint()) {
            const Query &q = m_session->browse();
            // The column's name is the control's name without its first two characters. A control
            // that matches no column accepts any character.
            const int fi = q.fieldIndex(watched->objectName().mid(2));
            if (fi >= 0 && !fieldAcceptsChar(q.fields().at(fi).dataType, typed.at(0))) return true;
        }
        // Enter and Down go to the next control, Up to the previous one, so the form can be filled
        // without the mouse or Tab.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) {
            focusNextChild();
            return true;
        }
        if (key == Qt::Key_Up) {
            focusPreviousChild();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TTorzsfm::TeljesListaClick()
{
    if (!m_session->browse().active()) return;
    Tfrszotarfm report(this);
    report.setSource(m_session->browse(), m_session->opening().tablanev, m_listRules);
    std::unique_ptr<QPrintPreviewDialog> preview = report.makePreview();
    // Report and preview both end with this method, so the runner has to be done with the preview
    // when it returns.
    previewRunner(*preview);
}

void TTorzsfm::TablazatbaClick()
{
    static Tqexportfm targets;   // keeps the last chosen file and kind for the whole run
    if (!m_session->browse().active()) return;
    try {
        targets.SaveToDbf(m_session->browse(), QString(), m_session->table());
    } catch (const Error &e) {
        prompter().showMessage(e.message());
    }
}

void TTorzsfm::SajatListaClick()
{
    QString felt, mezok, order;   // the builder's results are not used here
    torzsmazsi(m_session->table(), felt, mezok, order);
}

// During editing only the mark changes; the filter takes effect at the next reading of the rows.
void TTorzsfm::AktivClick()
{
    // The check mark has already been toggled by the action itself.
    if (!editing()) OpenTorzs();
}

void TTorzsfm::EnterClick() { l_enter->setVisible(a_enter->isChecked()); }

// ---- Opening --------------------------------------------------------------------------------

TTorzsfm *findTorzsfm(const QString &ptable, const QString &pmodule)
{
    const QString name = windowName(ptable, pmodule);
    // A destroyed window stays in the list as a null pointer, so each entry is tested before its
    // name is read.
    for (const QPointer<TTorzsfm> &w : ownedWindows())
        if (w && w->objectName() == name) return w.data();
    return nullptr;
}

namespace {
// The window of a table and module: the one Torzskezel made before (null when it must not be
// used again), or a new one.
TTorzsfm *windowFor(const TorzsTableName &pname, bool &prefused)
{
    prefused = false;
    if (TTorzsfm *w = findTorzsfm(pname.table, pname.module)) {
        // True while Torzskezel() is showing this window. Using it a second time would overwrite
        // the opening it is working with.
        if (w->onStack()) {
            // A dictionary button of this very window asked for it again.
            prompter().showMessage(QStringLiteral("Ez a tábla már meg van nyitva: ") + pname.table);
            prefused = true;
            return nullptr;
        }
        return w;
    }
    // Entries are not taken out before the exit routine clears the list, so it is empty only for
    // the first window and the routine is registered once.
    if (ownedWindows().isEmpty()) qAddPostRoutine(deleteOwnedWindows);
    auto *w = new TTorzsfm;
    w->setObjectName(windowName(pname.table, pname.module));
    ownedWindows() << w;
    return w;
}

// Letter case does not matter, and any other text, an empty one included, leaves the window as it
// is.
void applyWindowState(QWidget *pw, const QString &pstate)
{
    const QString ws = pstate.toUpper();
    if (ws == QLatin1String("NORMAL")) pw->setWindowState(Qt::WindowNoState);
    else if (ws == QLatin1String("MAXIMIZED")) pw->setWindowState(Qt::WindowMaximized);
    else if (ws == QLatin1String("MINIMIZED")) pw->setWindowState(Qt::WindowMinimized);
}
} // namespace

// Returns true only when the window closed with a choice the session could answer; prekord is left
// untouched in every other case. A given pform is used as it is, without looking for a window made
// before.
bool Torzskezel(const QString &ptable, const QString &pwhere, const QString &plocate, const QString &pdefault,
                const QString &pdefaultmezo, bool peditable, bool pszotar, bool pdesc, TSelectedRow &prekord,
                TTorzsfm *pform)
{
    TorzsTableName name = splitTorzsTable(ptable);
    QString jog = QStringLiteral("NONE");
    QString windowState;
    // A table whose name needs quotes ("Cikk lista") or lower case on a server that tells cases
    // apart is used under the name it is stored by.
    const QString stored = StoredTableName(name.given);
    if (!stored.isEmpty()) name.table = stored;
    QString megnevezes = name.table;
    if (!stored.isEmpty()) {
        jog = TablaJog(name.table, &megnevezes, &windowState);
    } else {
        prompter().showMessage(Fordit(QStringLiteral("Nincs ilyen tábla:"), true) + name.table);
    }
    // Covers both an unknown table and a missing right; the user has been told in either case.
    if (jog == QLatin1String("NONE")) return false;

    bool refused = false;
    TTorzsfm *w = pform ? pform : windowFor(name, refused);
    if (!w) return false;
    applyWindowState(w, windowState);

    TorzsOpening o;
    o.table = name.table;
    o.module = name.module;
    o.tablanev = megnevezes;
    o.where = pwhere;
    o.locate = plocate;
    o.defaultValue = pdefault;
    o.defaultField = pdefaultmezo;
    // Both must agree: the caller's wish to edit and the FULL right. VIEW still opens the window,
    // but read-only.
    o.editable = peditable && jog == QLatin1String("FULL");
    o.newestFirst = pdesc;
    o.picking = pszotar;
    w->prepare(o);
    // Comes before FormShow(), which is the step that uses the queries.
    if (Connection *c = da().q_sql->connection()) SetFormConnections(w, *c);

    try {
        w->FormShow();
    } catch (const Error &e) {
        prompter().showMessage(e.message());
        return false;
    }
    w->setOnStack(true);
    // The window may be destroyed while it is shown. The guard is then null, and w must not be
    // used any more.
    QPointer<TTorzsfm> guard(w);
    if (maintenanceHooks().showModal) maintenanceHooks().showModal(w);
    else showWindowModally(w);
    if (!guard) return false;
    w->setOnStack(false);
    w->session().clearReread();

    const std::optional<TSelectedRow> picked = w->pickedRow();
    if (!picked) return false;
    prekord = *picked;
    return true;
}

void installTorzsfmDictionary()
{
    maintenanceHooks().szot = [](TParaButton *pbutton) {
        QWidget *content = pbutton->parentWidget();
        // Null when the button stands in some other window; the dictionary then works with
        // browsing false and an empty table name.
        auto *host = dynamic_cast<TTorzsfm *>(pbutton->window());
        const bool browsing = host && host->formState() == FormState::Browse;
        const QString table = host ? host->formTable() : QString();
        MaintenanceModule &mm = MaintenanceModule::attach(da());
        // Passes no window of its own, so windowFor() chooses one and stops a button that asks for
        // the very table and module it stands in.
        const TorzskezelFn open = [](const TorzskezelArgs &a, TSelectedRow &prow) {
            return Torzskezel(a.ptable, a.pwhere, a.plocate, a.pdefault, a.pdefaultmezo, a.peditable, a.pszotar,
                              a.pdesc, prow);
        };
        // Errors are shown here, so that none leaves the button's click handler.
        try {
            Szot(content, *pbutton, browsing, open, *da().q_sql, *mm.q_pvezerlo, *mm.q_labels,
                 [table](const TParaButton &b) { torzsHooks().Spec_Valid(table, const_cast<TParaButton &>(b)); });
        } catch (const Error &e) {
            prompter().showMessage(e.message());
        }
    };
}

} // namespace kvarta
