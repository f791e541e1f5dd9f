// The main window: the result grid, its navigator, locate and exports.
#include "app/mainwindow.h"
#include "app/mainwindow_parts.h"
#include "export/excelexport.h"
#include "export/exporttargets.h"
#include "widgets/frszotarfm.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QHeaderView>
#include <QToolButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPointer>
#include <QTableView>

#include "app/gridsearch.h"
#include "app/windowrunview.h"
#include "app/windowstatus.h"
#include "db/query.h"
#include "db/querymodel.h"
#include "export/sqlbe.h"
#include "ui/resultgrid.h"

namespace kvarta {

using namespace controls;

// ---------------------------------------------------------------------------------------------
// Grid panel

void Tmain_kvarta::syncGridToQuery()
{
    // gridRow turns the query's record number into the row the view shows, which can differ once
    // the grid is sorted. A closed query gives -1 and, like a row the grid does not have, leaves
    // the current cell alone.
    const int row = q_sql1->active() ? ds_grid->gridRow(q_sql1->recNo()) : -1;
    if (row < 0 || row >= ds_grid->rowCount()) return;
    const QModelIndex current = DBGrid1->currentIndex();
    // setCurrentIndex also changes the selection, so a grid already on the right row is left as it
    // is.
    if (current.isValid() && current.row() == row) return;
    // The column is kept while the row follows the query; with no current cell yet it starts in
    // column 0.
    DBGrid1->setCurrentIndex(ds_grid->index(row, current.isValid() ? current.column() : 0));
}

// Searches one field for the text typed in e_keres: the first one selected in cb_mezok or, with
// none selected, the first field of the result. A result without fields ends the search, since
// constFirst needs a non-empty list.
void Tmain_kvarta::e_keresChange()
{
    if (!q_sql1->active()) return;
    QString field;
    const QList<QListWidgetItem *> selected = cb_mezok->selectedItems();
    if (!selected.isEmpty())
        field = selected.constFirst()->text();
    else if (q_sql1->fieldCount() > 0)
        field = q_sql1->fields().constFirst().name;
    else
        return;
    // Locate searches in the statement's own order: a grid the server sorted goes back to it, so
    // that the row found is the row shown.
    if (ds_grid->reordered() && ds_grid->queryRow(0) < 0) DBGrid1->sortByColumn(-1, Qt::AscendingOrder);
    locateShortening(*q_sql1, field, e_keres->text());
}

// The active test comes first, so isEmpty is asked of an open query only. The two exports below
// depend on this check and do nothing for an empty result.
bool Tmain_kvarta::gridHasRows() const { return q_sql1->active() && !q_sql1->isEmpty(); }

// Passes a fixed text where ListClick passes the table chosen in cb_tablak. Both need an open
// query only, so a result with no rows is passed on too.
void Tmain_kvarta::sb_listaClick()
{
    if (q_sql1->active()) frszotarfm->FrSzotarhiv(*q_sql1, QStringLiteral("KVARTA"));
}

void Tmain_kvarta::ListClick()
{
    if (q_sql1->active()) frszotarfm->FrSzotarhiv(*q_sql1, cb_tablak->currentText());
}

void Tmain_kvarta::SaveasTableClick()
{
    if (gridHasRows()) qexportfm->SaveToDbf(*q_sql1, QString(), e_sqlname->text());
}

namespace {
// The workbook writer's progress on the information panel's bar, and in the status bar.
class BarProgress : public ExportProgress {
public:
    // The bar is used without a null check and must outlive this object; the status view may be
    // null or go away earlier.
    BarProgress(QProgressBar *bar, WindowStatus *status) : m_bar(bar), m_status(status) {}
    // Runs when the object leaves its scope, so the bar is hidden and the busy state ended also
    // when an exception cuts the export short.
    ~BarProgress() override
    {
        m_bar->hide();
        if (m_status) m_status->endBusy();
    }
    // The range is set before the bar appears, and the busy state starts before showInStatus
    // reports numbers to it.
    void setRange(int minimum, int maximum) override
    {
        m_bar->setRange(minimum, maximum);
        m_bar->show();
        if (m_status) m_status->startBusy(QStringLiteral("Saving the workbook…"), false);
        showInStatus();
    }
    void setPosition(int position) override
    {
        m_bar->setValue(position);
        showInStatus();
    }
    // The bar is the only store of the position. QProgressBar ignores a value outside its range,
    // so this returns the last one it accepted.
    int position() const override { return m_bar->value(); }

private:
    // Shifts the range to start at zero: with a range of 10 to 60 and the bar at 25, the status
    // bar gets 15 of 50.
    void showInStatus()
    {
        if (m_status) m_status->setBusyProgress(m_bar->value() - m_bar->minimum(), m_bar->maximum() - m_bar->minimum());
    }
    QProgressBar *m_bar;
    QPointer<WindowStatus> m_status;
};
} // namespace

void Tmain_kvarta::SaveforExcelClick()
{
    if (!gridHasRows()) return;
    // The cursor may stand on any record by now, so it goes back to the first one before the
    // export.
    q_sql1->first();
    const QString sheet = cb_tablak->currentText().isEmpty() ? QStringLiteral("Query") : cb_tablak->currentText();
    // Lives on the stack until the handler ends, which is what takes the bar and the busy message
    // away again.
    BarProgress progress(ProgressBar1, statusView);
    SaveToExcelSheets({q_sql1}, {sheet}, QString(), true, &progress, true);
}


// The grid panel.

void Tmain_kvarta::buildGridPanel()
{
    // Made without a parent, so placing it in the window is left to the caller. The controls below
    // are its children and are deleted with it.
    p_grid = panel(nullptr, "p_grid");
    p_grid->setMinimumHeight(80);
    auto *outer = new QVBoxLayout(p_grid);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);

    auto *row = new QHBoxLayout;
    sb_lista = toolButton(p_grid, "sb_lista", QStringLiteral("Preview"), QStringLiteral("List (Preview) table"));
    sb_savetable = toolButton(p_grid, "sb_savetable", QStringLiteral("Save"), QStringLiteral("Save as a table"));
    sb_saveexcel = toolButton(p_grid, "sb_saveexcel", QStringLiteral("to XLS"), QStringLiteral("Save by Excel"));
    row->addWidget(sb_lista);
    row->addWidget(sb_savetable);
    row->addWidget(sb_saveexcel);

    DBNavigator1 = panel(p_grid, "DBNavigator1");
    auto *nav = new QHBoxLayout(DBNavigator1);
    nav->setContentsMargins(1, 1, 1, 1);
    nav->setSpacing(1);
    nb_first = toolButton(DBNavigator1, "nb_first", QStringLiteral("|<"), QStringLiteral("First record"));
    nb_prior = toolButton(DBNavigator1, "nb_prior", QStringLiteral("<"), QStringLiteral("Prior record"));
    nb_next = toolButton(DBNavigator1, "nb_next", QStringLiteral(">"), QStringLiteral("Next record"));
    nb_last = toolButton(DBNavigator1, "nb_last", QStringLiteral(">|"), QStringLiteral("Last record"));
    for (QToolButton *b : {nb_first, nb_prior, nb_next, nb_last}) nav->addWidget(b);
    row->addWidget(DBNavigator1);

    row->addWidget(label(p_grid, "l_keres", QStringLiteral("Locate:")));
    e_keres = lineEdit(p_grid, "e_keres");
    row->addWidget(e_keres, 1);
    row->addWidget(label(p_grid, "l_sqlname", QStringLiteral("Insert Into:")));
    // Read at the moment of use, by SaveasTableClick and by the function handed to the grid's
    // commands below, so a name typed later still counts.
    e_sqlname = lineEdit(p_grid, "e_sqlname");
    row->addWidget(e_sqlname, 1);
    outer->addLayout(row);

    DBGrid1 = named(new QTableView(p_grid), "DBGrid1");
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Row height follows the font: a font 17 pixels high gives rows of 21.
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 4);
    // setModel gives the view a new selection model, so whatever connects to the selection has to
    // come after it.
    DBGrid1->setModel(ds_grid);
    // Copy, copy as INSERT, export of the selection, sorting by a title, NULL drawn apart.
    auto *commands = new ResultGridCommands(DBGrid1, ds_grid, [this] { return e_sqlname->text(); });
    // Failures of the grid's commands arrive as a signal and go to Hiba_Kezelo with the grid as
    // the sender.
    connect(commands, &ResultGridCommands::failed, this,
            [this](const QString &cls, const QString &message) { Hiba_Kezelo(DBGrid1, cls, message); });
    outer->addWidget(DBGrid1, 1);
}

} // namespace kvarta
