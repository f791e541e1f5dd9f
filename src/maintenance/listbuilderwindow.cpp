/*
 * Runs the dialog in which a user picks fields, order and conditions of one table, tries the
 * resulting query, prints it, and hands the choice back to the caller. The table widget holds the
 * state: handlers copy it into a MazsiGrid with gridState, let the list builder functions change
 * the copy, and write it back with setGridState. torzsmazsi is the way in: prepare sets up
 * connections and fields, exec runs the dialog, and woke tells whether the results may be used.
 * One window serves all calls, so the marks for a table survive until another table is asked for.
 * The data module's q_sql is borrowed for short look-ups, so it must not be holding an open result
 * that someone still needs.
 */
#include "maintenance/listbuilderwindow.h"

#include <QCoreApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "catalogue/tda.h"
#include "db/dataaccess.h"
#include "maintenance/scrollboxbuilder.h"
#include "maintenance/sqlgen.h"
#include "util/errors.h"
#include "db/query.h"
#include "db/querymodel.h"
#include "widgets/frszotarfm.h"
#include "util/prompt.h"

namespace kvarta {

namespace {

QPushButton *makeButton(QWidget *parent, const QString &name, const QString &caption, const QString &hint = {})
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    if (!hint.isEmpty()) b->setToolTip(hint);
    // Push buttons in a QDialog are auto-default, so without this Enter in a text box would press
    // one of them.
    b->setAutoDefault(false);
    return b;
}

// Shows a masked (password) column as its form does: the mask character for every character.
class MaskDelegate : public QStyledItemDelegate {
public:
    // Only the displayed text changes; the model keeps the real value. With the mask '*' the value
    // "abcd" is shown as "****", so its length stays visible.
    MaskDelegate(QChar pmask, QObject *parent) : QStyledItemDelegate(parent), m_mask(pmask) {}
    QString displayText(const QVariant &value, const QLocale &) const override
    {
        return QString(value.toString().size(), m_mask);
    }

private:
    QChar m_mask;
};

} // namespace

Ttorzsmazsolafm::Ttorzsmazsolafm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("torzsmazsolafm"));
    setWindowTitle(QStringLiteral("Törzslista"));
    resize(900, 700);

    q_mazsidef = new Query(this, QStringLiteral("q_mazsidef"));
    // The null test is needed because a comparison with null is never true in SQL, which would
    // drop the rows without a BUTTON. TABLA gets its value in MazsidefTolt.
    q_mazsidef->setSql({QStringLiteral("Select SORREND, MEGNEVEZES, MEZO"), QStringLiteral("  from VEZERLO"),
                        QStringLiteral(" where (BUTTON <> 'MEMO' or button is null) and (MODUL = :TABLA)"),
                        QStringLiteral("Order By SORREND")});
    q_mazsola = new Query(this, QStringLiteral("q_mazsola"));
    frszotarfm = new Tfrszotarfm(this);
    // b_previewClick calls this with the finished dialog; the default returns when the user closes
    // it.
    previewRunner = [](QPrintPreviewDialog &d) { d.exec(); };

    // Field grid with its buttons.
    sg = new QTableWidget(0, cOSZLOPOK, this);
    sg->setObjectName(QStringLiteral("sg"));
    QStringList headings = mazsiHeadings();
    // The seventh column needs a label to keep the counts equal, although it is hidden.
    headings << QString();
    sg->setHorizontalHeaderLabels(headings);
    // The field name travels in the hidden column, so gridState returns it together with the row's
    // marks.
    sg->setColumnHidden(xMEZO, true);
    sg->verticalHeader()->hide();
    sg->setSelectionMode(QAbstractItemView::SingleSelection);
    sg->horizontalHeader()->setSectionResizeMode(xFELTETEL, QHeaderView::Stretch);
    sg->setColumnWidth(xNO, 40);
    sg->setColumnWidth(xMEZONEV, 180);
    sg->setColumnWidth(xKELL, 45);
    sg->setColumnWidth(xSORREND, 45);
    sg->setColumnWidth(xANDOR, 60);
    // Marks are made when the current cell changes, by mouse or keyboard.
    connect(sg, &QTableWidget::currentCellChanged, this, &Ttorzsmazsolafm::currentCellChanged);
    // A click on the cell that is already current changes no current cell, so the row and column
    // are recorded here as well; no mark is made. Table rows count from 0, counters from 1.
    connect(sg, &QTableWidget::cellClicked, this, [this](int row, int col) {
        counters.wrow = row + 1;
        counters.wcol = col;
    });

    b_indul = makeButton(this, QStringLiteral("b_indul"), QStringLiteral("Indul"), QStringLiteral("Lekrérdezés indítása itt"));
    b_kesz = makeButton(this, QStringLiteral("b_kesz"), QStringLiteral("SQL"));
    b_result = makeButton(this, QStringLiteral("b_result"), QStringLiteral("?"));
    b_preview = makeButton(this, QStringLiteral("b_preview"), QStringLiteral("Nyomtatási kép"));
    b_ujlekerdezes = makeButton(this, QStringLiteral("b_ujlekerdezes"), QStringLiteral("Új lekérdezés"),
                                QStringLiteral("Feltételek és kiválasztások törlése"));
    b_where = makeButton(this, QStringLiteral("b_where"), QStringLiteral("&Feltétel megadása"));
    b_wheretorol = makeButton(this, QStringLiteral("b_wheretorol"), QStringLiteral("Feltétel &törlése"));
    b_wheremindtorol = makeButton(this, QStringLiteral("b_wheremindtorol"), QStringLiteral("Minden feltétel törlés"));
    B_feltetel = makeButton(this, QStringLiteral("B_feltetel"), QStringLiteral("&Befejez"));
    b_vissza = makeButton(this, QStringLiteral("b_vissza"), QStringLiteral("&Vissza (nincs feltétel)"));

    // Condition panel.
    p_where = new QGroupBox(this);
    p_where->setObjectName(QStringLiteral("p_where"));
    lb_muv = new QListWidget(p_where);
    lb_muv->setObjectName(QStringLiteral("lb_muv"));
    lb_muv->addItems(lb_muvItems());
    // The filter lets eventFilter see the list lose the focus.
    lb_muv->installEventFilter(this);
    connect(lb_muv, &QListWidget::currentRowChanged, this, [this] { showSecondValue(); });
    e_szuro = new QLineEdit(p_where);
    e_szuro->setObjectName(QStringLiteral("e_szuro"));
    e_ig = new QLineEdit(p_where);
    e_ig->setObjectName(QStringLiteral("e_ig"));
    auto *l_ertek = new QLabel(QStringLiteral("Érték"), p_where);
    l_tol = new QLabel(QStringLiteral("(-tól)"), p_where);
    l_tol->setObjectName(QStringLiteral("l_tol"));
    l_ig = new QLabel(QStringLiteral("Érték 2 (-ig)"), p_where);
    l_ig->setObjectName(QStringLiteral("l_ig"));
    b_distinct = makeButton(p_where, QStringLiteral("b_distinct"), QStringLiteral("?"), QStringLiteral("Különböző értékek"));
    cb_valaszt = new QComboBox(p_where);
    cb_valaszt->setObjectName(QStringLiteral("cb_valaszt"));
    connect(cb_valaszt, &QComboBox::currentIndexChanged, this, &Ttorzsmazsolafm::cb_valasztChange);
    b_okfelt = makeButton(p_where, QStringLiteral("b_okfelt"), QStringLiteral("F&eltétel elfogadása"));
    b_megsem = makeButton(p_where, QStringLiteral("b_megsem"), QStringLiteral("Mé&gsem"));
    {
        auto *values = new QVBoxLayout;
        auto *row1 = new QHBoxLayout;
        row1->addWidget(l_ertek);
        row1->addWidget(l_tol);
        values->addLayout(row1);
        auto *row2 = new QHBoxLayout;
        row2->addWidget(e_szuro);
        row2->addWidget(b_distinct);
        values->addLayout(row2);
        values->addWidget(cb_valaszt);
        values->addWidget(l_ig);
        values->addWidget(e_ig);
        auto *buttons = new QHBoxLayout;
        buttons->addWidget(b_okfelt);
        buttons->addWidget(b_megsem);
        values->addLayout(buttons);
        values->addStretch();
        auto *panel = new QHBoxLayout(p_where);
        panel->addWidget(lb_muv);
        panel->addLayout(values);
    }
    p_where->hide();
    cb_valaszt->hide();

    // SQL box, title and result grid.
    m_sql = new QPlainTextEdit(this);
    m_sql->setObjectName(QStringLiteral("m_sql"));
    m_sql->setToolTip(QStringLiteral("SQL utasitás - csak halandók irjanak bele!"));
    e_cim = new QLineEdit(this);
    e_cim->setObjectName(QStringLiteral("e_cim"));
    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("grid"));
    m_model = new QueryModel(this);
    // The model is bound to the query object once; b_indulClick reopens that same object with new
    // text.
    m_model->setQuery(q_mazsola);
    grid->setModel(m_model);

    auto *buttonColumn = new QVBoxLayout;
    for (QPushButton *b : {b_where, b_wheretorol, b_wheremindtorol, b_kesz, b_result, b_indul, b_preview, b_ujlekerdezes})
        buttonColumn->addWidget(b);
    buttonColumn->addStretch();
    buttonColumn->addWidget(B_feltetel);
    buttonColumn->addWidget(b_vissza);
    auto *top = new QHBoxLayout;
    top->addWidget(sg, 1);
    top->addWidget(p_where);
    top->addLayout(buttonColumn);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(new QLabel(QStringLiteral("A lista címsora:"), this));
    titleRow->addWidget(e_cim);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top, 3);
    main->addWidget(m_sql, 1);
    main->addLayout(titleRow);
    main->addWidget(grid, 3);

    connect(b_indul, &QPushButton::clicked, this, &Ttorzsmazsolafm::b_indulClick);
    connect(b_kesz, &QPushButton::clicked, this, &Ttorzsmazsolafm::b_keszClick);
    connect(b_result, &QPushButton::clicked, this, &Ttorzsmazsolafm::b_resultClick);
    connect(b_preview, &QPushButton::clicked, this, &Ttorzsmazsolafm::b_previewClick);
    connect(b_ujlekerdezes, &QPushButton::clicked, this, &Ttorzsmazsolafm::b_ujlekerdezesClick);
    connect(b_where, &QPushButton::clicked, this, &Ttorzsmazsolafm::b_whereClick);
    connect(b_wheretorol, &QPushButton::clicked, this, &Ttorzsmazsolafm::b_wheretorolClick);
    connect(b_wheremindtorol, &QPushButton::clicked, this, &Ttorzsmazsolafm::b_wheremindtorolClick);
    connect(B_feltetel, &QPushButton::clicked, this, &Ttorzsmazsolafm::B_feltetelClick);
    connect(b_vissza, &QPushButton::clicked, this, &Ttorzsmazsolafm::b_visszaClick);
    connect(b_distinct, &QPushButton::clicked, this, &Ttorzsmazsolafm::b_distinctClick);
    connect(b_okfelt, &QPushButton::clicked, this, &Ttorzsmazsolafm::b_okfeltClick);
    connect(b_megsem, &QPushButton::clicked, this, &Ttorzsmazsolafm::b_megsemClick);
}

Ttorzsmazsolafm::~Ttorzsmazsolafm() = default;

// ---- Grid -----------------------------------------------------------------------------------

MazsiGrid Ttorzsmazsolafm::gridState() const
{
    MazsiGrid g;
    for (int r = 0; r < sg->rowCount(); ++r) {
        std::array<QString, cOSZLOPOK> row;
        // A cell without an item reads as an empty string.
        for (int c = 0; c < cOSZLOPOK; ++c)
            if (const QTableWidgetItem *it = sg->item(r, c)) row[size_t(c)] = it->text();
        g.rows.append(row);
    }
    return g;
}

// prow counts from 1, as in MazsiGrid. Items are made on first use, with number and label closed
// to editing, while the other visible cells can be typed into.
void Ttorzsmazsolafm::setSgCell(int pcol, int prow, const QString &ptext)
{
    QTableWidgetItem *it = sg->item(prow - 1, pcol);
    if (!it) {
        it = new QTableWidgetItem;
        if (pcol == xNO || pcol == xMEZONEV) it->setFlags(it->flags() & ~Qt::ItemIsEditable);
        sg->setItem(prow - 1, pcol, it);
    }
    // Writing only on a difference spares the change signal for cells that stay the same.
    if (it->text() != ptext) it->setText(ptext);
}

void Ttorzsmazsolafm::setGridState(const MazsiGrid &pg)
{
    // Changing the row count can move the current cell, which would call currentCellChanged again
    // and set another mark. Only the widget's own signals are blocked; its model still tells the
    // view to repaint.
    const QSignalBlocker block(sg);
    sg->setRowCount(pg.fieldRows());
    for (int r = 1; r <= pg.fieldRows(); ++r)
        for (int c = 0; c < cOSZLOPOK; ++c) setSgCell(c, r, pg.cell(c, r));
}

void Ttorzsmazsolafm::readListRules()
{
    // The rules are emptied first, so a failure below leaves none of the previous table's rules
    // behind.
    m_listRules = {};
    try {
        Query q(nullptr, QStringLiteral("q_mazsiform"));
        q.setConnection(dataModule()->q_sql->connection());
        // The condition is never true, so the query returns the table's field definitions without
        // any rows.
        q.setSql({QStringLiteral("Select * From"), sqlIdentifier(wtmazsitabla, catalogueKind()), QStringLiteral("where 1=2")});
        m_listRules = listFieldRules(buildFormLayout(wtmazsitabla, q, LayoutMetrics{}, false));
    } catch (const Error &) {
        // A form that cannot be built hides and masks nothing; the list shows the columns.
    }
}

void Ttorzsmazsolafm::applyListRules()
{
    // Columns are known only while the query is open, so this has to follow open().
    if (!q_mazsola->active()) return;
    for (int i = 0; i < q_mazsola->fieldCount(); ++i) {
        const QString name = q_mazsola->fields().at(i).name;
        // Visibility is set for each column in both directions, since the same column number may
        // have held a hidden field in the previous query.
        grid->setColumnHidden(i, m_listRules.isHidden(name));
        QAbstractItemDelegate *old = grid->itemDelegateForColumn(i);
        // The masks are looked up by the upper-case field name.
        const auto mask = m_listRules.masked.constFind(name.toUpper());
        grid->setItemDelegateForColumn(i, mask == m_listRules.masked.constEnd() ? nullptr : new MaskDelegate(*mask, grid));
        // A view does not take ownership of its delegates, so the replaced one is deleted here,
        // after the view has let go of it.
        delete old;
    }
}

void Ttorzsmazsolafm::MazsidefTolt()
{
    QVector<MazsiField> fields;
    // The rules come first because both field sources below are filtered by them.
    readListRules();
    // VEZERLO is optional: a database without it offers the table's columns.
    const bool haveVezerlo = TableExists(QStringLiteral("VEZERLO"));
    if (haveVezerlo) {
        q_mazsidef->close();
        q_mazsidef->setParamValue(QStringLiteral("TABLA"), wtmazsitabla);
        q_mazsidef->open();
        for (q_mazsidef->first(); !q_mazsidef->eof(); q_mazsidef->next()) {
            const QString mezo = q_mazsidef->asString(QStringLiteral("MEZO"));
            if (m_listRules.isHidden(mezo.trimmed())) continue;   // the form hides it
            fields.append({q_mazsidef->asString(QStringLiteral("MEGNEVEZES")), mezo});
        }
    }
    // This also covers a VEZERLO that has no rows for the table, or only rows of hidden fields.
    if (fields.isEmpty()) {
        Query &q = *dataModule()->q_sql;
        q.close();
        q.setSql({QStringLiteral("Select * From ") + sqlIdentifier(wtmazsitabla, catalogueKind()) + QStringLiteral(" where 1=2")});
        q.open();
        for (const FieldDef &f : q.fields())
            if (!m_listRules.isHidden(f.name)) fields.append(columnField(f.name));
        q.close();
    }
    {
        // Filling the table and placing the current cell must not count as a selection by the
        // user, which would set marks.
        const QSignalBlocker block(sg);
        sg->clearContents();
        setGridState(mazsiGridFor(fields));
        if (sg->rowCount() > 0) sg->setCurrentCell(0, xMEZONEV);
    }
    // These match the cell made current above: first row, label column.
    counters.wrow = 1;
    counters.wcol = 1;
}

void Ttorzsmazsolafm::currentCellChanged(int row, int col, int prevRow, int prevCol)
{
    // Qt reports -1 when there is no current cell, for example after the rows are gone.
    if (row < 0 || col < 0) return;
    // The work is done on a copy that is written back only at the end, so an error raised for a
    // bad sort position leaves the table unchanged.
    MazsiGrid g = gridState();
    // The namespace is needed because the member function of the same name hides the free one.
    if (!kvarta::sgSelectCell(g, counters, col, row + 1)) {
        // Refused: the previous cell stays current.
        const QSignalBlocker block(sg);
        if (prevRow >= 0 && prevCol >= 0) sg->setCurrentCell(prevRow, prevCol);
        return;
    }
    setGridState(g);
}

// Moves the current cell and leaves the marking to currentCellChanged, so selecting the cell that
// is already current does nothing. The row counts from 1.
void Ttorzsmazsolafm::sgSelectCell(int pcol, int prow)
{
    if (prow < 1 || prow > sg->rowCount()) return;
    sg->setCurrentCell(prow - 1, pcol);
}

// ---- Showing and closing --------------------------------------------------------------------

void Ttorzsmazsolafm::prepare(const QString &ptablename)
{
    Query &main = *dataModule()->q_sql;
    SetConnection(main, *q_mazsidef);
    SetConnection(main, *q_mazsola);
    // For the same table as last time the grid is kept with its marks. The test for an empty name
    // makes the first call fill the grid in any case.
    if (wtmazsitabla != ptablename || wtmazsitabla.isEmpty()) {
        q_mazsidef->close();
        // MazsidefTolt reads the name from this member, so it has to be set before the call.
        wtmazsitabla = ptablename;
        MazsidefTolt();
        wmezok.clear();
        wselected.clear();
    }
    setWindowTitle(QStringLiteral("Feltételek szerinti szűrés :") + ptablename);
    // Runs after a possible refill, so the counters fit either the kept marks or an empty grid.
    resumeCounters(gridState(), counters);
    wmaxgroup = 0;
    wopened = false;
    cb_valaszt->hide();
}

// Escape and the window's close button end here too, so each way out other than "Befejez" counts
// as cancelled.
void Ttorzsmazsolafm::reject()
{
    woke = false;
    QDialog::reject();
}

// accept and reject both pass through here, so the result query is closed however the dialog ends.
void Ttorzsmazsolafm::done(int r)
{
    q_mazsola->close();
    QDialog::done(r);
}

bool Ttorzsmazsolafm::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only watched and then passed on, so the list still handles its loss of focus.
    if (watched == lb_muv && event->type() == QEvent::FocusOut) lb_muvExit();
    return QDialog::eventFilter(watched, event);
}

// ---- Buttons --------------------------------------------------------------------------------

void Ttorzsmazsolafm::b_keszClick()
{
    m_sql->clear();
    // The text and the three parts come from one build of the grid, so they agree with each other.
    // Anything typed into the SQL box is replaced and never reaches the parts.
    const MazsiSql s = buildMazsiSql(gridState(), wtmazsitabla, catalogueKind());
    m_sql->setPlainText(s.lines.join(QLatin1Char('\n')));
    wmezok = s.wmezok;
    wpwhere = s.wpwhere;
    worder = s.worder;
}

void Ttorzsmazsolafm::b_indulClick()
{
    // Text already in the box is run as it stands, including typed changes; marks made in the grid
    // since then take effect only when the SQL is built again.
    if (m_sql->toPlainText().isEmpty()) b_keszClick();
    if (m_sql->toPlainText().isEmpty()) return;
    q_mazsola->close();
    q_mazsola->setSqlText(m_sql->toPlainText());
    q_mazsola->open();
    // The reopened query may have other columns, so hiding and masking are set anew.
    applyListRules();
}

void Ttorzsmazsolafm::b_resultClick()
{
    // Rebuilds the parts so that the message shows the current marks; the SQL box is overwritten
    // by this.
    b_keszClick();
    prompter().showMessage(QStringLiteral("Megadott feltétel:") + QLatin1Char('\n')
                           + (wpwhere.isEmpty() ? QStringLiteral(" * Nincs megadva feltétel *") : wpwhere)
                           + QLatin1Char('\n') + QStringLiteral("Kiválasztott mezők:") + QLatin1Char('\n')
                           + (wmezok.isEmpty() ? QStringLiteral(" * Nincs kiválasztva mező *") : wmezok));
}

void Ttorzsmazsolafm::b_previewClick()
{
    // An open result is printed as it is; the query runs only when there is none. The second test
    // stops here if it still did not open.
    if (!q_mazsola->active()) b_indulClick();
    if (!q_mazsola->active()) return;
    if (q_mazsola->isEmpty()) {
        prompter().showMessage(QStringLiteral("Nincs mit nyomtatni."));
        return;
    }
    const QString title = e_cim->text().isEmpty() ? QStringLiteral("Saját összeállítású lista") : e_cim->text();
    // The printed list gets the same hiding and masking rules as the grid on the screen.
    frszotarfm->setSource(*q_mazsola, title, m_listRules);
    std::unique_ptr<QPrintPreviewDialog> preview = frszotarfm->makePreview();
    // The dialog is owned here and destroyed at the end of the function, so the runner must be
    // done with it when it returns.
    previewRunner(*preview);
}

void Ttorzsmazsolafm::b_ujlekerdezesClick()
{
    q_mazsola->close();
    // With the box empty, the next b_indulClick builds its statement from the cleared grid.
    m_sql->clear();
    e_cim->clear();
    MazsiGrid g = gridState();
    newQuery(g, counters);
    setGridState(g);
    wmaxgroup = 0;
    wopened = false;
}

void Ttorzsmazsolafm::b_whereClick()
{
    p_where->show();
    e_szuro->clear();
    // Focus starts in the operator list, so moving on to the value box triggers lb_muvExit, which
    // makes sure an operator is chosen.
    lb_muv->setFocus();
    // The second value is hidden at first even if "[]" is still selected from last time;
    // showSecondValue brings it back when the list loses the focus.
    e_ig->hide();
    l_tol->hide();
    l_ig->hide();
    wopened = false;
}

void Ttorzsmazsolafm::b_wheretorolClick()
{
    // The row is checked because the counter is 1 even when the grid has no rows.
    if (counters.wrow >= 1 && counters.wrow <= sg->rowCount()) setSgCell(xFELTETEL, counters.wrow, QString());
}

void Ttorzsmazsolafm::b_wheremindtorolClick()
{
    for (int r = 1; r <= sg->rowCount(); ++r) setSgCell(xFELTETEL, r, QString());
}

void Ttorzsmazsolafm::B_feltetelClick()
{
    // Builds wpwhere, wmezok and worder, which torzsmazsi reads after exec has returned.
    b_keszClick();
    // The window is reused, so an empty box makes the next run build its statement afresh.
    m_sql->clear();
    woke = true;
    wselected = buildSelected(gridState());
    QDialog::accept();
}

void Ttorzsmazsolafm::b_visszaClick() { reject(); }

void Ttorzsmazsolafm::showSecondValue()
{
    // The list has no current item until an operator is chosen, hence the null test. Only "[]"
    // takes two values.
    const bool range = lb_muv->currentItem() && operatorOf(lb_muv->currentItem()->text()) == QLatin1String("[]");
    e_ig->setVisible(range);
    l_tol->setVisible(range);
    l_ig->setVisible(range);
}

void Ttorzsmazsolafm::lb_muvExit()
{
    // The first operator, "=", is the default. Setting the row updates the second value box
    // through the signal; the call below covers a row that was chosen earlier.
    if (lb_muv->currentRow() < 0) lb_muv->setCurrentRow(0);
    showSecondValue();
}

void Ttorzsmazsolafm::b_distinctClick()
{
    if (counters.wrow < 1 || counters.wrow > sg->rowCount()) return;
    const QString field = gridState().cell(xMEZO, counters.wrow);
    Query &q = *dataModule()->q_sql;
    q.close();
    q.setSql(distinctSql(field, wtmazsitabla, catalogueKind()));
    q.open();
    // The first item added to an empty combo box becomes current, and without the block that would
    // overwrite the typed value in e_szuro.
    const QSignalBlocker block(cb_valaszt);
    cb_valaszt->clear();
    for (q.first(); !q.eof(); q.next()) cb_valaszt->addItem(q.asString(0));
    q.close();
    // With nothing selected, picking the first value is a change as well and reaches
    // cb_valasztChange.
    cb_valaszt->setCurrentIndex(-1);
    cb_valaszt->show();
}

void Ttorzsmazsolafm::cb_valasztChange(int pindex)
{
    // The index is -1 when no entry is selected; the typed value is then kept.
    if (pindex >= 0) e_szuro->setText(cb_valaszt->itemText(pindex));
}

void Ttorzsmazsolafm::b_okfeltClick()
{
    // Makes sure that a current item exists before it is used below.
    if (lb_muv->currentRow() < 0) lb_muvExit();
    MazsiGrid g = gridState();
    // Both boxes are passed on, but the second value is used only for "[]". If the row is out of
    // range, the copy comes back unchanged.
    appendCondition(g, counters.wrow, lb_muv->currentItem()->text(), e_szuro->text(), e_ig->text());
    setGridState(g);
    p_where->hide();
    cb_valaszt->hide();
    wopened = false;
}

void Ttorzsmazsolafm::b_megsemClick()
{
    // The grid is left alone; the typed value is cleared when the panel is opened again.
    p_where->hide();
    cb_valaszt->hide();
}

// ---- Entry ----------------------------------------------------------------------------------

namespace {

Ttorzsmazsolafm *g_torzsmazsolafm = nullptr;

// Run while the application object still exists, so the window goes before it.
void deleteTorzsmazsolafm()
{
    delete g_torzsmazsolafm;
    // Cleared so that no pointer to the deleted window remains.
    g_torzsmazsolafm = nullptr;
}

} // namespace

Ttorzsmazsolafm &torzsmazsolafm()
{
    if (!g_torzsmazsolafm) {
        g_torzsmazsolafm = new Ttorzsmazsolafm;
        // Registered once, together with the creation. The window has no parent that would delete
        // it.
        qAddPostRoutine(deleteTorzsmazsolafm);
    }
    return *g_torzsmazsolafm;
}

// Blocks until the dialog is closed. On false the three output texts keep what the caller had in
// them.
bool torzsmazsi(const QString &ptablename, QString &pfelt, QString &pmezok, QString &porder)
{
    Ttorzsmazsolafm &w = torzsmazsolafm();
    w.prepare(ptablename);
    w.exec();
    if (w.woke) {
        pfelt = w.wpwhere;
        pmezok = w.wmezok;
        porder = w.worder;
    }
    return w.woke;
}

} // namespace kvarta
