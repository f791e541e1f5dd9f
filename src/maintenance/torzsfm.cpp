#include "maintenance/torzsfm.h"

#include "maintenance/browsepaging.h"
#include "db/windowedresult.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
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
#include "maintenance/sqlgen.h"
#include "util/altproc.h"
#include "util/errors.h"
#include "util/prompt.h"
#include "widgets/frszotarfm.h"

namespace kvarta {

// ---- Hooks ----------------------------------------------------------------------------------

bool TorzsHooks::Before_Edit(const QString &, Query &) { return true; }
bool TorzsHooks::Before_Post(const QString &, Query &, const QString &, QWidget *) { return true; }
void TorzsHooks::After_Post(const QString &, Query &, Query &, const QString &) {}
bool TorzsHooks::Before_Delete(const QString &, const QString &, Query &) { return true; }
void TorzsHooks::After_Delete(const QString &, const QString &, Query &) {}
void TorzsHooks::After_Insert(const QString &, QWidget *, const QString &, const QString &) {}
void TorzsHooks::Spec_Valid(const QString &, TParaButton &) {}

namespace {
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
    for (const QPointer<TTorzsfm> &w : ownedWindows()) delete w.data();
    ownedWindows().clear();
}

QString windowName(const QString &ptable, const QString &pmodule)
{
    return ptable + u'_' + pmodule + QStringLiteral("_Torzsfm");
}

// The browse grid's titles come from the form's description, not from the columns.
class TitledModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QHash<int, QString> titles;
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && titles.contains(section)) return titles.value(section);
        return QIdentityProxyModel::headerData(section, o, role);
    }
};

// Trailing blanks are padding of the shown text, not a change.
QString unpadded(QString s)
{
    while (!s.isEmpty() && s.back() == u' ') s.chop(1);
    return s;
}
} // namespace

TorzsHooks &torzsHooks() { return *g_hooks; }
TorzsHooks *setTorzsHooks(TorzsHooks *p)
{
    TorzsHooks *old = g_hooks == &g_builtinHooks ? nullptr : g_hooks;
    g_hooks = p ? p : &g_builtinHooks;
    return old;
}

// ---- Rules of opening -----------------------------------------------------------------------

TorzsTableName splitTorzsTable(const QString &ptable)
{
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
    t.given = t.table.trimmed();
    t.table = t.table.toUpper();
    t.module = t.module.toUpper();
    return t;
}

QString torzsWhere(const QString &pwhere)
{
    const QString w = pwhere.trimmed();
    if (!w.isEmpty() && w.left(5).toUpper() != QLatin1String("WHERE")) return QStringLiteral("WHERE ") + pwhere;
    return w;
}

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

    q_torzs = new Query(this, QStringLiteral("q_torzs"));
    q_torzs->setSql({QStringLiteral("Select * From"), QString(), QString(), QStringLiteral("order by 1")});
    // A big table is read a stretch at a time, and the grid shows every row's place at once.
    q_torzs->setPaged(true);
    qi_torzs = new Query(this, QStringLiteral("qi_torzs"));
    qu_torzs = new Query(this, QStringLiteral("qu_torzs"));
    qd_torzs = new Query(this, QStringLiteral("qd_torzs"));
    q_dupla = new Query(this, QStringLiteral("q_dupla"));
    q_count = new Query(this, QStringLiteral("q_count"));

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    mainMenu = new QMenuBar(this);
    root->setMenuBar(mainMenu);
    m_navigacio = mainMenu->addMenu(QStringLiteral("Navigáció"));
    a_first = m_navigacio->addAction(QStringLiteral("Első tétel"), this, &TTorzsfm::b_firstClick);
    a_prior = m_navigacio->addAction(QStringLiteral("Előző tétel"), this, &TTorzsfm::b_priorClick);
    a_next = m_navigacio->addAction(QStringLiteral("Következő tétel"), this, &TTorzsfm::b_nextClick);
    a_last = m_navigacio->addAction(QStringLiteral("Utolsó tétel"), this, &TTorzsfm::b_lastClick);
    m_navigacio->addSeparator();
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
    a_aktiv->setChecked(true);
    a_enter = m_beallitasok->addAction(QStringLiteral("Keresés Enter lenyomása után"), this, &TTorzsfm::EnterClick);
    a_enter->setCheckable(true);
    a_kivalaszt = mainMenu->addAction(QStringLiteral("Kiválaszt"), this, &TTorzsfm::b_kivalasztClick);
    a_kivalasztastorles =
        mainMenu->addAction(QStringLiteral("Kiválasztás törlése"), this, &TTorzsfm::KivalasztasTorleseClick);
    a_vissza = mainMenu->addAction(QStringLiteral("Vissza"), this, &TTorzsfm::VisszaClick);
    previewRunner = [](QPrintPreviewDialog &d) { d.exec(); };

    // Top bar: buttons, search, status.
    auto *top = new QWidget(this);
    top->setFixedHeight(53);
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(2, 0, 2, 0);

    auto *buttons = new QWidget(top);
    buttons->setFixedWidth(323);
    auto *bcol = new QVBoxLayout(buttons);
    bcol->setContentsMargins(0, 0, 0, 0);
    bcol->setSpacing(0);
    auto *captionRow = new QHBoxLayout;
    captionRow->addWidget(new QLabel(QStringLiteral("Navigációs és törzs kezelő gombsor"), buttons));
    l_state = new QLabel(Hun(wstate), buttons);
    l_state->setObjectName(QStringLiteral("l_state"));
    l_state->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l_state->setStyleSheet(QStringLiteral("color: blue"));
    captionRow->addWidget(l_state, 1);
    bcol->addLayout(captionRow);
    auto *brow = new QHBoxLayout;
    brow->setSpacing(1);
    buttonGroup = new QButtonGroup(this);
    buttonGroup->setExclusive(true);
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
    speed(b_kamu, "b_kamu", QString(), QString());
    b_kamu->setFixedSize(2, 2);
    b_kamu->setFocusPolicy(Qt::NoFocus);
    b_kivalaszt = new QPushButton(QStringLiteral("Kiválaszt"), buttons);
    b_kivalaszt->setObjectName(QStringLiteral("b_kivalaszt"));
    b_kivalaszt->setToolTip(QStringLiteral("Kiválaszt"));
    b_kivalaszt->setVisible(false);
    brow->addWidget(b_kivalaszt);
    brow->addStretch(1);
    bcol->addLayout(brow);
    topRow->addWidget(buttons);

    auto *search = new QWidget(top);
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
    topRow->addWidget(search);

    auto *status = new QWidget(top);
    auto *scol = new QVBoxLayout(status);
    scol->setContentsMargins(0, 0, 0, 0);
    scol->setSpacing(0);
    l_tablename = new QLabel(status);
    l_tablename->setObjectName(QStringLiteral("l_tablename"));
    l_tetel = new QLabel(status);
    l_tetel->setObjectName(QStringLiteral("l_tetel"));
    l_readonly = new QLabel(QStringLiteral("Csak olvasható"), status);
    l_readonly->setObjectName(QStringLiteral("l_readonly"));
    l_readonly->setStyleSheet(QStringLiteral("color: red"));
    l_readonly->setVisible(false);
    scol->addWidget(l_tablename);
    scol->addWidget(l_tetel);
    scol->addWidget(l_readonly);
    topRow->addWidget(status, 1);
    root->addWidget(top);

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
    sb_data->setFont(f);
    pl->addWidget(sb_data);
    grid = new QTableView(splitter);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_model = new QueryModel(this);
    m_model->setQuery(q_torzs);
    auto *titled = new TitledModel(this);
    titled->setSourceModel(m_model);
    m_titled = titled;
    grid->setModel(m_titled);
    splitter->addWidget(p_sbox);
    splitter->addWidget(grid);
    splitter->setSizes({350, 741 - 53 - 350});
    root->addWidget(splitter, 1);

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
    connect(cb_sorrend, qOverload<int>(&QComboBox::activated), this, &TTorzsfm::cb_sorrendChange);
    connect(e_keres, &QLineEdit::textEdited, this, [this] {
        if (!a_enter->isChecked()) keres();
    });
    connect(e_keres, &QLineEdit::returnPressed, this, &TTorzsfm::keres);
    connect(q_torzs, &Query::afterOpen, this, &TTorzsfm::q_torzsAfterOpen);
    connect(q_torzs, &Query::afterScroll, this, &TTorzsfm::q_torzsAfterScroll);
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (m_syncing || !current.isValid() || !q_torzs->active()) return;
                if (current.row() != q_torzs->recNo()) q_torzs->moveTo(current.row());
            });
    connect(grid, &QTableView::doubleClicked, this, [this] {
        if (!b_kivalaszt->isHidden() && b_kivalaszt->isEnabled()) b_kivalasztClick();
    });

    if (!maintenanceHooks().szot) installTorzsfmDictionary();
}

TTorzsfm::~TTorzsfm() = default;

QVariant TTorzsfm::currentValue(const QString &pcolumn) const
{
    if (!q_torzs->active() || q_torzs->recNo() < 0) return {};
    return q_torzs->value(pcolumn);
}

void TTorzsfm::FormShow()
{
    m_refillFailed = false;
    walasztott = false;
    wtorol = false;
    l_readonly->setVisible(!weditable);
    l_tablename->setText(wtable);
    for (QToolButton *b : {b_insert, b_delete, b_edit, b_aktuj, b_post, b_cancel}) b->setVisible(weditable);
    m_adatkezeles->setEnabled(weditable);
    int len = 0;
    QString type;
    bool notnull = false;
    whasAktiv = FieldInfo(wtable, QStringLiteral("AKTIV"), len, type, notnull);
    a_aktiv->setEnabled(whasAktiv);
    a_kivalaszt->setEnabled(!b_kivalaszt->isHidden());
    l_enter->setVisible(a_enter->isChecked());

    if (wkellsbepit) {
        for (Query *q : {q_torzs, qi_torzs, qu_torzs, qd_torzs}) q->close();
        q_torzs->setSql({QStringLiteral("Select * From"), sqlIdentifier(wtable, catalogueKind()),
                         QStringLiteral("where 1=2"), QStringLiteral("order by 1")});
        q_torzs->open();
        m_tableColumns.clear();
        for (const FieldDef &f : q_torzs->fields()) m_tableColumns << f.name;
        wkey = Kulcs(wtable, wkeynum);
        wkeyfields = wkey.isEmpty() ? QStringList() : wkey.split(u',');
        wkeylocate = QString(wkey).replace(u',', u';');
        waktertekek = QVariantList();
        for (int i = 0; i < wkeynum; ++i) waktertekek << QVariant();
        QVector<GridColumn> columns;
        wmezok.clear();
        const QString modul = wmodulname != wtable ? wmodulname + u';' + wtable : wtable;
        // The form is built before the window is first shown: its layout must give the scroll box
        // its real width first, or every field is clamped to an unlaid-out box.
        if (layout()) layout()->activate();
        if (!isVisible()) {
            // A hidden splitter places its panes only when it is shown: give the box the width it
            // will have now.
            const QMargins m = p_sbox->layout()->contentsMargins();
            sb_data->resize(qMax(sb_data->width(), splitter->width() - m.left() - m.right()), sb_data->height());
        }
        wsbcompcount = ScrollBox_Epit(sb_data, modul, *q_torzs, &columns, &wmezok, &m_listRules);
        for (QLineEdit *e : sb_data->widget()->findChildren<QLineEdit *>()) e->installEventFilter(this);
        cb_sorrend->clear();
        m_gridTitles.clear();
        for (const GridColumn &c : columns) {
            cb_sorrend->addItem(c.title);
            m_gridTitles << c.title;
        }
        if (cb_sorrend->count() > 0) cb_sorrend->setCurrentIndex(0);
        if (weditable) {
            SQLGen(wtable, qi_torzs, qu_torzs, qd_torzs, wkey);
            QStringList dupla = qd_torzs->sql();
            if (!dupla.isEmpty()) {
                const int at = int(dupla[0].indexOf(QStringLiteral("DELETE")));
                if (at >= 0) dupla[0].replace(at, 6, QStringLiteral("SELECT *"));
            }
            q_dupla->setSql(dupla);
        }
        q_torzs->close();
        wkellsbepit = false;
        if (p_sbox->height() == 0) {
            resize(width(), windowmagas);
            splitter->setSizes({wpsboxmagas, windowmagas - 53 - wpsboxmagas});
        }
        const int fit = 22 * wsbcompcount + 8;
        if (splitter->sizes().value(0) >= fit) {
            const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
            splitter->setSizes({fit, total - fit});
        }
    }
    SetState(QStringLiteral("browse"));
    if (!q_torzs->active() || wkellfrissit)
        OpenTorzs();
    else
        q_torzsAfterOpen();
    wkellfrissit = false;
    e_keres->setText(wlocate);
    if (e_keres->isVisible() && e_keres->isEnabled()) e_keres->setFocus();
    if (!e_keres->text().isEmpty()) keres();
}

void TTorzsfm::OpenTorzs()
{
    const bool wasOpen = q_torzs->active();
    if (wasOpen) {
        if (wstate == QLatin1String("browse") && q_torzs->recNo() >= 0)
            for (int i = 0; i < wkeynum && i < waktertekek.size(); ++i)
                waktertekek[i] = q_torzs->value(wkeyfields.at(i));
        q_torzs->close();
    }
    QString where = wwhere;
    if (a_aktiv->isEnabled() && a_aktiv->isChecked())
        where = wwhere.isEmpty() ? QStringLiteral("Where AKTIV='I'") : wwhere + QStringLiteral(" and AKTIV='I'");
    QString order;
    const int sel = cb_sorrend->currentIndex();
    m_orderTerms.clear();
    if (sel < 0 || (wdesc && sel == 0)) {
        const bool desc = wdesc;
        order = desc ? QStringLiteral("order by 2 desc") : QStringLiteral("order by 1");
        const int column = desc ? 1 : 0;
        if (column < m_tableColumns.size())
            m_orderTerms.append({sqlIdentifier(m_tableColumns.at(column), catalogueKind()), desc});
    } else {
        const QString column = sqlIdentifier(wmezok.value(sel), catalogueKind());
        order = QStringLiteral("order by ") + column;
        m_orderTerms.append({column, false});
    }
    // The key columns break ties, so the rows come in one order every time they are read (a big
    // table is read a stretch at a time) and a row's place in it can be asked of the server.
    for (const QString &k : wkeyfields) {
        const QString column = sqlIdentifier(k, catalogueKind());
        bool present = false;
        for (const OrderTerm &t : m_orderTerms) present = present || t.column == column;
        if (present || m_orderTerms.isEmpty()) continue;
        order += QStringLiteral(", ") + column;
        m_orderTerms.append({column, false});
    }
    QStringList sql = q_torzs->sql();
    while (sql.size() < 4) sql << QString();
    sql[2] = where;
    sql[3] = order;
    q_torzs->setSql(sql);
    int returnTo = -1;
    const bool askServer = wasOpen && wkeynum > 0 && serverPositions();
    try {
        // A big table is opened at the row to return to, not read from its start up to it.
        if (askServer) {
            returnTo = keyPosition(waktertekek);
            if (returnTo >= 0) q_torzs->setStartRow(qMax(0, returnTo - 64));
        }
        q_torzs->open();
    } catch (const Error &e) {
        prompter().showMessage(e.message());
        q_torzsAfterOpen();
        return;
    }
    if (askServer) {
        if (returnTo >= 0) q_torzs->moveTo(returnTo);   // the server found no such row otherwise
    } else if (wasOpen && wkeynum > 0) {
        locateKey(waktertekek);
    }
    syncGrid();
}

bool TTorzsfm::serverPositions() const
{
    Connection *c = q_torzs->connection();
    return q_torzs->paged() && c && WindowedResult::supports(*c) && !wkeyfields.isEmpty() && !m_orderTerms.isEmpty();
}

bool TTorzsfm::locateKey(const QVariantList &pkey)
{
    if (!q_torzs->readByPages() || !serverPositions()) {
        QVariantList values;
        for (const QVariant &v : pkey) values << (wkeynum == 1 ? QVariant(v.toString()) : v);
        return q_torzs->locate(wkeyfields, values, LocateOptions{false, true});
    }
    const int position = keyPosition(pkey);
    return position >= 0 && q_torzs->moveTo(position);
}

int TTorzsfm::keyPosition(const QVariantList &pkey)
{
    // The row's order values by its key, then its place from the server.
    QStringList cols, cond;
    for (const OrderTerm &t : m_orderTerms) cols << t.column;
    Query q(nullptr, QStringLiteral("q_torzs_key"));
    q.setConnection(q_torzs->connection());
    for (int i = 0; i < wkeyfields.size(); ++i)
        cond << sqlIdentifier(wkeyfields.at(i), catalogueKind()) + QStringLiteral(" = :K%1").arg(i + 1);
    q.setSql({QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + q_torzs->sql().value(1),
              QStringLiteral("WHERE ") + cond.join(QStringLiteral(" AND "))});
    for (int i = 0; i < wkeyfields.size(); ++i) q.setParamValue(QStringLiteral("K%1").arg(i + 1), pkey.value(i));
    q.open();
    if (q.eof()) return -1;
    QVariantList orderValues;
    for (int i = 0; i < cols.size(); ++i) orderValues << q.value(i);
    q.close();
    return orderPosition(orderValues);
}

bool TTorzsfm::moveToOrderValues(const QVariantList &pvalues) { return q_torzs->moveTo(orderPosition(pvalues)); }

int TTorzsfm::orderPosition(const QVariantList &pvalues)
{
    const BoundCondition before = rowsBefore(m_orderTerms, pvalues);
    Query q(nullptr, QStringLiteral("q_torzs_position"));
    q.setConnection(q_torzs->connection());
    q.setSql(positionSql(q_torzs->sql().value(1), q_torzs->sql().value(2), before));
    for (int i = 0; i < before.params.size(); ++i) q.setParamValue(before.params.at(i), before.values.at(i));
    q.open();
    const int position = q.value(0).toInt();
    q.close();
    return position;
}

void TTorzsfm::q_torzsAfterOpen()
{
    // The count is asked of the server, so a large table is not read to count it.
    int count = 0;
    if (q_torzs->active() && (q_torzs->readByPages() || q_torzs->allFetched())) {
        // Read by pages, the query asks the server itself (the grid then shows every row's place).
        try {
            count = q_torzs->recordCount();
        } catch (const Error &e) {
            prompter().showMessage(e.message());
        }
    } else if (q_torzs->active()) {
        q_count->setConnection(q_torzs->connection());
        q_count->setSql({QStringLiteral("select count(*) from"), q_torzs->sql().value(1), q_torzs->sql().value(2)});
        try {
            q_count->open();
            count = q_count->value(0).toInt();
            q_count->close();
        } catch (const Error &e) {
            prompter().showMessage(e.message());
        }
    }
    l_tetel->setText(QString::number(count) + QStringLiteral(" tétel"));
    applyGridColumns();
    b_kivalaszt->setEnabled(count > 0);
    a_kivalaszt->setEnabled(count > 0 && !b_kivalaszt->isHidden());
    if (count == 0) PutEmptyToEdit(sb_data);
}

void TTorzsfm::applyGridColumns()
{
    // Only the columns the form names are shown, in its order and with its titles.
    auto *titled = static_cast<TitledModel *>(m_titled);
    titled->titles.clear();
    QHeaderView *h = grid->horizontalHeader();
    for (int i = 0; i < q_torzs->fieldCount(); ++i) {
        const int at = int(wmezok.indexOf(q_torzs->fields().at(i).name));
        grid->setColumnHidden(i, at < 0);
        if (at >= 0) titled->titles.insert(i, m_gridTitles.value(at));
    }
    for (int at = 0; at < wmezok.size(); ++at) {
        const int logical = q_torzs->fieldIndex(wmezok.at(at));
        if (logical >= 0 && h->visualIndex(logical) != at) h->moveSection(h->visualIndex(logical), at);
    }
}

void TTorzsfm::refillExtraTexts()
{
    if (!sb_data->widget() || !q_torzs->active()) return;
    MaintenanceModule &mm = MaintenanceModule::attach(da());
    try {
        PlusmezoTolt(sb_data->widget(), *q_torzs, true, *mm.q_labels,
                     [this](TParaButton &b) { torzsHooks().Spec_Valid(wtable, b); });
    } catch (const Error &e) {
        // A control row naming a table or column that is not there: said once per opening, and
        // moving on through the rows still works.
        if (!m_refillFailed) prompter().showMessage(e.message());
        m_refillFailed = true;
    }
}

void TTorzsfm::q_torzsAfterScroll()
{
    if (!sb_data->widget()) return;
    PutDataToEdit(*q_torzs, sb_data);
    refillExtraTexts();
    syncGrid();
}

void TTorzsfm::syncGrid()
{
    if (!q_torzs->active() || q_torzs->recNo() < 0) return;
    m_syncing = true;
    const QModelIndex at = m_titled->index(q_torzs->recNo(), qMax(0, grid->currentIndex().column()));
    if (at.isValid()) grid->setCurrentIndex(at);
    m_syncing = false;
}

void TTorzsfm::SetState(const QString &pstate)
{
    wstate = pstate;
    l_state->setText(Hun(pstate));
    if (sb_data->widget()) ToggleReadOnly(pstate, sb_data);
    const bool edit = editing();
    b_post->setEnabled(edit);
    b_cancel->setEnabled(edit);
    for (QWidget *w : std::initializer_list<QWidget *>{b_insert, b_edit, b_delete, b_aktuj, grid}) w->setEnabled(!edit);
    a_post->setEnabled(edit);
    a_cancel->setEnabled(edit);
    for (QAction *a : {a_insert, a_edit, a_delete, a_aktuj}) a->setEnabled(!edit);
}

bool TTorzsfm::DataChanged()
{
    if (wstate == QLatin1String("insert")) return true;
    if (wstate != QLatin1String("update")) return false;
    const QVector<QueryParam> &params = qu_torzs->params();
    const int n = wkeynum > 0 ? int(params.size()) - wkeynum : (int(params.size()) + 1) / 2;
    const FormValues form = readFormValues(sb_data);
    for (int i = 0; i < n && i < params.size(); ++i) {
        const FieldState *s = form.find(paramColumn(params.at(i).name));
        if (!s) continue;
        if (s->isMemo ? s->memoChanged : unpadded(s->text) != unpadded(s->shownText)) return true;
    }
    return false;
}

bool TTorzsfm::Oke_Tetel()
{
    const FormValues form = readFormValues(sb_data);
    QString errors;
    QStringList insertParams;
    for (const QueryParam &p : qi_torzs->params()) insertParams << p.name;
    const QString empty = UresKotelezoMezo(insertParams, form);
    if (!empty.isEmpty()) errors += QStringLiteral("Kitöltendő mezőt üresen hagyott : ") + empty + u'\r';

    bool check = wstate == QLatin1String("insert");
    QVector<QueryParam> &dparams = q_dupla->params();
    for (int i = 0; i < wkeynum && i < dparams.size(); ++i) {
        const FieldState *s = form.find(wkeyfields.at(i));
        if (s) {
            dparams[i].value = s->text;
            dparams[i].isNull = false;
            dparams[i].dataType = FieldType::ftString;
            if (unpadded(s->text) != unpadded(s->shownText)) check = true;
        } else {
            const QVariant v = currentValue(wkeyfields.at(i));
            dparams[i].value = v;
            dparams[i].isNull = v.isNull();
            dparams[i].dataType = q_torzs->fields().value(q_torzs->fieldIndex(wkeyfields.at(i))).dataType;
        }
    }
    if (check && wkeynum > 0) {
        try {
            q_dupla->close();
            q_dupla->open();
            if (!q_dupla->isEmpty()) errors += QStringLiteral("Már van ilyen kódú tétel.") + u'\r';
            q_dupla->close();
        } catch (const Error &e) {
            errors += e.message() + u'\r';
        }
    }
    if (errors.isEmpty()) return true;
    prompter().showMessage(QStringLiteral("Nem tárolható az alábbi hiba miatt:") + u'\r' + errors);
    return false;
}

void TTorzsfm::afterAction() { b_kamu->setChecked(true); }

void TTorzsfm::navigate(void (Query::*pmove)())
{
    if (editing()) {
        if (DataChanged()) {
            prompter().showMessage(Fordit(QStringLiteral("Adatbevitel közben van. Tárolja le, vagy dobja el!"), true));
            afterAction();
            return;
        }
        SetState(QStringLiteral("browse"));
        PutDataToEdit(*q_torzs, sb_data);
    }
    if (q_torzs->active()) (q_torzs->*pmove)();
    afterAction();
}

void TTorzsfm::b_firstClick() { navigate(&Query::first); }
void TTorzsfm::b_priorClick() { navigate(&Query::prior); }
void TTorzsfm::b_nextClick() { navigate(&Query::next); }
void TTorzsfm::b_lastClick() { navigate(&Query::last); }

void TTorzsfm::b_insertClick()
{
    if (editing() || !weditable) return afterAction();
    SetState(QStringLiteral("insert"));
    PutEmptyToEdit(sb_data);
    SetQueryEmpty(*q_torzs, *qi_torzs);
    torzsHooks().After_Insert(wtable, sb_data, wdefaultmezo, wdefault);
    afterAction();
}

void TTorzsfm::b_aktujClick()
{
    if (editing() || !weditable || !q_torzs->active() || q_torzs->isEmpty()) return afterAction();
    SetState(QStringLiteral("insert"));
    // The parameters get their types and defaults as for a new row; the form keeps its values.
    SetQueryEmpty(*q_torzs, *qi_torzs);
    torzsHooks().After_Insert(wtable, sb_data, wdefaultmezo, wdefault);
    afterAction();
}

void TTorzsfm::b_editClick()
{
    if (editing() || !weditable || !q_torzs->active() || q_torzs->isEmpty()) return afterAction();
    SetState(QStringLiteral("update"));
    torzsHooks().Before_Edit(wtable, *q_torzs);
    afterAction();
}

void TTorzsfm::b_deleteClick()
{
    if (editing() || !weditable || !q_torzs->active() || q_torzs->isEmpty()) return afterAction();
    if (wkeynum == 0) {
        prompter().showMessage(Fordit(QStringLiteral("Nem törölhet elsődleges kulcs nélküli táblából"), true));
        return afterAction();
    }
    if (torzsHooks().Before_Delete(wtable, wkey, *q_torzs)
        && prompter().messageZID(Fordit(QStringLiteral("Biztos, hogy törölni akarja ?"), true), 0, {}) == 0) {
        try {
            if (!DeleteRow(*q_torzs, *qd_torzs))
                prompter().showMessage(QStringLiteral("A törlendő tétel már nincs meg az adatbázisban."));
        } catch (const Error &e) {
            prompter().showMessage(withDatabaseMessage(QStringLiteral("Nem sikerült a törlés."), e.message()));
            return afterAction();
        }
        torzsHooks().After_Delete(wtable, wkey, *q_torzs);
        OpenTorzs();
    }
    afterAction();
}

TTorzsfm::PostResult TTorzsfm::post()
{
    if (!editing()) return PostResult::Saved;
    e_keres->setFocus();
    if (!torzsHooks().Before_Post(wtable, *q_torzs, wstate, sb_data) || !Oke_Tetel()) return PostResult::Refused;
    Query &statement = wstate == QLatin1String("insert") ? *qi_torzs : *qu_torzs;
    if (!SaveData(*q_torzs, statement, readFormValues(sb_data), wstate)) return PostResult::Failed;
    const FormValues form = readFormValues(sb_data);
    for (int i = 0; i < wkeynum && i < waktertekek.size(); ++i) {
        const FieldState *s = form.find(wkeyfields.at(i));
        waktertekek[i] = s ? QVariant(s->text) : currentValue(wkeyfields.at(i));
    }
    const QString state = wstate;
    OpenTorzs();
    torzsHooks().After_Post(wtable, statement, *q_torzs, state);
    SetState(QStringLiteral("browse"));
    PutDataToEdit(*q_torzs, sb_data);
    return PostResult::Saved;
}

void TTorzsfm::b_postClick()
{
    const bool picking = !b_kivalaszt->isHidden();
    if (post() == PostResult::Saved && picking) {
        walasztott = true;
        close();
    }
    afterAction();
}

void TTorzsfm::b_cancelClick()
{
    if (!editing()) return afterAction();
    SetState(QStringLiteral("browse"));
    if (q_torzs->active() && q_torzs->recNo() >= 0) {
        PutDataToEdit(*q_torzs, sb_data);
        if (sb_data->widget()) {
            MaintenanceModule &mm = MaintenanceModule::attach(da());
            PlusmezoTolt(sb_data->widget(), *q_torzs, wdesc, *mm.q_labels,
                         [this](TParaButton &b) { torzsHooks().Spec_Valid(wtable, b); });
        }
    } else {
        PutEmptyToEdit(sb_data);
    }
    afterAction();
}

void TTorzsfm::b_kivalasztClick()
{
    if (editing() && post() == PostResult::Refused) return;
    walasztott = true;
    close();
}

void TTorzsfm::KivalasztasTorleseClick()
{
    walasztott = true;
    wtorol = true;
    close();
}

void TTorzsfm::VisszaClick()
{
    walasztott = false;
    close();
}

void TTorzsfm::closeEvent(QCloseEvent *event)
{
    if (editing()) {
        const int answer = prompter().messageZID(
            Fordit(QStringLiteral("Adatbevitel közben van. Biztosan bezárja az ablakot?"), true), 0,
            {QStringLiteral("Nem"), QStringLiteral("Igen, mentéssel"), QStringLiteral("Igen, mentés nélkül")});
        if (answer == 1) {
            if (post() == PostResult::Refused) {
                event->ignore();
                return;
            }
            SetState(QStringLiteral("browse"));
        } else if (answer == 2) {
            b_cancelClick();
        } else {
            event->ignore();
            return;
        }
    }
    wkellfrissit = false;
    event->accept();
}

void TTorzsfm::cb_sorrendChange(int)
{
    if (editing()) return;
    OpenTorzs();
    const int sel = cb_sorrend->currentIndex();
    const int fi = q_torzs->fieldIndex(wmezok.value(sel));
    if (fi >= 0) {
        const int width = q_torzs->fields().at(fi).displayWidth;
        if (width > 0) {
            e_keres->setMaxLength(width);
            if (e_keres->text().size() > width) e_keres->setText(e_keres->text().left(width));
        }
    }
    if (!e_keres->text().isEmpty()) {
        // A big table is asked, not read through; the window stays on the row it was on when no
        // row holds the text.
        if (q_torzs->readByPages() && !m_orderTerms.isEmpty()) {
            const int here = q_torzs->recNo();
            if (!serverLocate(wmezok.value(sel), e_keres->text(), true) && here >= 0) q_torzs->moveTo(here);
        } else {
            q_torzs->locate({wmezok.value(sel)}, {e_keres->text()}, LocateOptions{false, true});
        }
    }
}

void TTorzsfm::keres()
{
    if (editing() || !q_torzs->active() || cb_sorrend->currentIndex() < 0) return;
    const QString column = wmezok.value(cb_sorrend->currentIndex());
    const QString text = e_keres->text().trimmed();
    if (text.isEmpty()) {
        q_torzs->first();
        return;
    }
    if (q_torzs->readByPages() && !m_orderTerms.isEmpty()) {
        // A big table: the server finds the longest prefix some row starts with, and the first
        // such row in the window's order.
        const QString col = sqlIdentifier(column, catalogueKind());
        const int width = e_keres->maxLength() > 0 ? e_keres->maxLength() : 32767;
        const QString wanted = text.left(width);
        Query q(nullptr, QStringLiteral("q_torzs_search"));
        q.setConnection(q_torzs->connection());
        q.setSql(neighboursSql(q_torzs->sql().value(1), q_torzs->sql().value(2), col));
        q.setParamValue(QStringLiteral("KT"), wanted.toUpper());
        q.open();
        const int longest = commonPrefixLength(wanted, q.value(0), q.value(1));
        q.close();
        if (longest > 0) serverLocate(column, text.left(longest), false);
        return;
    }
    // A prefix that matches makes every shorter one match too: halving finds the longest in a
    // few lookups, however much was pasted into the box.
    const int longest = longestMatchingPrefix(text, [&](int n) {
        return q_torzs->locate({column}, {text.left(n)}, LocateOptions{true, true});
    });
    if (longest > 0) q_torzs->locate({column}, {text.left(longest)}, LocateOptions{true, true});
}

bool TTorzsfm::serverLocate(const QString &pcolumn, const QString &ptext, bool pexact)
{
    const QString col = sqlIdentifier(pcolumn, catalogueKind());
    Query q(nullptr, QStringLiteral("q_torzs_locate"));
    q.setConnection(q_torzs->connection());
    q.setSql(firstWithPrefixSql(q_torzs->sql().value(1), q_torzs->sql().value(2), col, m_orderTerms, catalogueKind()));
    q.setParamValue(QStringLiteral("KPFX"), prefixParam(ptext, catalogueKind()));
    q.open();
    if (q.eof()) return false;
    QVariantList orderValues;
    for (int i = 0; i < m_orderTerms.size(); ++i) orderValues << q.value(i);
    q.close();
    if (!moveToOrderValues(orderValues)) return false;
    // The first row starting with the text is the one equal to it, when there is one.
    return !pexact || q_torzs->asString(q_torzs->fieldIndex(pcolumn)).compare(ptext, Qt::CaseInsensitive) == 0;
}

int longestMatchingPrefix(const QString &text, const std::function<bool(int)> &matches)
{
    int lo = 0;                    // known to match (the empty prefix always does)
    int hi = int(text.size());     // not known
    while (lo < hi) {
        const int mid = lo + (hi - lo + 1) / 2;
        if (matches(mid)) lo = mid;
        else hi = mid - 1;
    }
    return lo;
}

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

bool TTorzsfm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit *>(watched)) {
        auto *ke = static_cast<QKeyEvent *>(event);
        const int key = ke->key();
        const QString typed = ke->text();
        if (typed.size() == 1 && typed.at(0).isPrint()) {
            const int fi = q_torzs->fieldIndex(watched->objectName().mid(2));
            if (fi >= 0 && !fieldAcceptsChar(q_torzs->fields().at(fi).dataType, typed.at(0))) return true;
        }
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
    if (!q_torzs->active()) return;
    Tfrszotarfm report(this);
    report.setSource(*q_torzs, wtablanev, m_listRules);
    std::unique_ptr<QPrintPreviewDialog> preview = report.makePreview();
    previewRunner(*preview);
}

void TTorzsfm::TablazatbaClick()
{
    static Tqexportfm targets;   // keeps the last chosen file and kind for the whole run
    if (!q_torzs->active()) return;
    try {
        targets.SaveToDbf(*q_torzs, QString(), wtable);
    } catch (const Error &e) {
        prompter().showMessage(e.message());
    }
}

void TTorzsfm::SajatListaClick()
{
    QString felt, mezok, order;   // the builder's results are not used here
    torzsmazsi(wtable, felt, mezok, order);
}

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
    for (const QPointer<TTorzsfm> &w : ownedWindows())
        if (w && w->objectName() == name) return w.data();
    return nullptr;
}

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
    if (jog == QLatin1String("NONE")) return false;

    TTorzsfm *w = pform;
    if (!w) {
        w = findTorzsfm(name.table, name.module);
        if (w) {
            if (w->m_onStack) {
                // A dictionary button of this very window asked for it again.
                prompter().showMessage(QStringLiteral("Ez a tábla már meg van nyitva: ") + name.table);
                return false;
            }
            w->wkellsbepit = !w->sb_data->widget() || w->sb_data->widget()->children().isEmpty();
            w->wkellfrissit = w->wkellfrissit || w->wkellsbepit || w->wwhere.trimmed() != pwhere.trimmed();
        } else {
            if (ownedWindows().isEmpty()) qAddPostRoutine(deleteOwnedWindows);
            w = new TTorzsfm;
            w->setObjectName(windowName(name.table, name.module));
            w->wkellsbepit = true;
            w->wkellfrissit = true;
            ownedWindows() << w;
        }
    }
    const QString ws = windowState.toUpper();
    if (ws == QLatin1String("NORMAL")) w->setWindowState(Qt::WindowNoState);
    else if (ws == QLatin1String("MAXIMIZED")) w->setWindowState(Qt::WindowMaximized);
    else if (ws == QLatin1String("MINIMIZED")) w->setWindowState(Qt::WindowMinimized);

    w->wtable = name.table;
    w->wmodulname = name.module;
    w->wdefault = pdefault;
    w->wdefaultmezo = pdefaultmezo;
    // The order changes with newest-first: the rows are read again then.
    if (w->wdesc != pdesc) w->wkellfrissit = true;
    w->wdesc = pdesc;
    w->wlocate = plocate;
    w->setWindowTitle((pszotar ? QStringLiteral("Választás szótárból") : QStringLiteral("Törzs karbantartás"))
                      + QStringLiteral(" * Tábla neve: ") + megnevezes);
    w->wtablanev = megnevezes;
    w->b_kivalaszt->setVisible(pszotar);
    w->a_kivalaszt->setVisible(pszotar);
    w->a_kivalasztastorles->setVisible(pszotar);
    w->weditable = peditable && jog == QLatin1String("FULL");
    w->wwhere = torzsWhere(pwhere);
    if (Connection *c = da().q_sql->connection()) SetFormConnections(w, *c);

    try {
        w->FormShow();
    } catch (const Error &e) {
        prompter().showMessage(e.message());
        return false;
    }
    w->m_onStack = true;
    QPointer<TTorzsfm> guard(w);
    if (maintenanceHooks().showModal) maintenanceHooks().showModal(w);
    else showWindowModally(w);
    if (!guard) return false;
    w->m_onStack = false;
    w->wkellfrissit = false;

    if (!w->walasztott) return false;
    prekord.clear();
    const Query &q = *w->q_torzs;
    for (int i = 0; i < q.fieldCount(); ++i) {
        const FieldDef &f = q.fields().at(i);
        QVariant v;
        if (!w->wtorol && q.active() && q.recNo() >= 0) v = q.value(i);
        prekord.append({f.name, AnyFieldType(f.dataType), v});
    }
    return true;
}

void installTorzsfmDictionary()
{
    maintenanceHooks().szot = [](TParaButton *pbutton) {
        QWidget *content = pbutton->parentWidget();
        auto *host = dynamic_cast<TTorzsfm *>(pbutton->window());
        const bool browsing = host && host->formState() == QLatin1String("browse");
        const QString table = host ? host->wtable : QString();
        MaintenanceModule &mm = MaintenanceModule::attach(da());
        const TorzskezelFn open = [](const TorzskezelArgs &a, TSelectedRow &prow) {
            return Torzskezel(a.ptable, a.pwhere, a.plocate, a.pdefault, a.pdefaultmezo, a.peditable, a.pszotar,
                              a.pdesc, prow);
        };
        try {
            Szot(content, *pbutton, browsing, open, *da().q_sql, *mm.q_pvezerlo, *mm.q_labels,
                 [table](const TParaButton &b) { torzsHooks().Spec_Valid(table, const_cast<TParaButton &>(b)); });
        } catch (const Error &e) {
            prompter().showMessage(e.message());
        }
    };
}

} // namespace kvarta
