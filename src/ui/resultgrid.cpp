/*
 * Equips a result table with copy, copy as INSERT and export, and keeps the sort mark of its
 * header in step with the model. Each command reduces the selection to a GridSelection, turns that
 * into lines and only then writes to the clipboard or a file. The commands run inside guarded,
 * which reports exceptions through the failed signal. The free functions do not catch anything, so
 * other callers have to handle their errors themselves.
 */
#include "ui/resultgrid.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <algorithm>

#include "db/querymodel.h"
#include "export/sqlbe.h"
#include "util/errors.h"
#include "util/prompt.h"
#include "util/textfile.h"

namespace kvarta {

namespace {

// NULL in grey italics, so that it is never taken for a text "NULL" or an empty text.
class NullDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Both roles are needed: a missing value counts as NULL only in a cell that is reported as
        // loaded.
        if (index.data(QueryModel::LoadedRole).toBool() && index.data(QueryModel::ValueRole).isNull()) {
            option->font.setItalic(true);
            option->palette.setColor(QPalette::Text, option->palette.color(QPalette::Disabled, QPalette::Text));
        }
    }
};

QString tsvField(const QString &text)
{
    // Text with none of the four special characters goes out unchanged.
    if (!text.contains(u'\t') && !text.contains(u'\n') && !text.contains(u'\r') && !text.contains(u'"')) return text;
    QString q = text;
    // Inner quotes are doubled before the outer ones are added, otherwise those would be doubled
    // too: 5" pipe becomes "5"" pipe".
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

} // namespace

// The result is the full rectangle over all touched rows and columns: selecting only cells (1, 2)
// and (3, 0) gives rows 1, 3 and columns 0, 2, hence four cells.
GridSelection gridSelection(const QItemSelectionModel &selection, int columnCount)
{
    GridSelection out;
    QSet<int> rows, columns;
    for (const QModelIndex &i : selection.selectedIndexes()) {
        rows.insert(i.row());
        columns.insert(i.column());
    }
    out.rows = QVector<int>(rows.begin(), rows.end());
    out.columns = QVector<int>(columns.begin(), columns.end());
    // The sets drop repeats but have no order, so the grid order is restored here.
    std::sort(out.rows.begin(), out.rows.end());
    std::sort(out.columns.begin(), out.columns.end());
    // Starts from yes for a selection that is not empty; the first row found only partly selected
    // turns it to no.
    out.wholeRows = !out.rows.isEmpty() && columnCount > 0;
    for (int r : std::as_const(out.rows))
        if (!selection.isRowSelected(r, {})) {
            out.wholeRows = false;
            break;
        }
    return out;
}

QString selectionText(QueryModel &model, const GridSelection &s)
{
    return selectionLines(model, s).join(u'\n');
}

QStringList selectionLines(QueryModel &model, const GridSelection &s)
{
    const Query *q = model.query();
    // No query or an empty selection gives no lines, not an error.
    if (!q || s.isEmpty()) return {};
    QStringList lines;
    if (s.wholeRows) {
        QStringList titles;
        // Titles are quoted by the same rule as values, since a column title may contain a tab or
        // a quote as well.
        for (int c : s.columns) titles << tsvField(model.headerData(c, Qt::Horizontal).toString());
        lines << titles.join(u'\t');
    }
    for (int r : s.rows) {
        // The whole row is fetched and then indexed by column number. A failed read leaves through
        // the exception, so the caller gets no partial list.
        const QVector<QVariant> values = model.rowValues(r);
        QStringList fields;
        for (int c : s.columns) fields << tsvField(Query::displayText(values.value(c), q->fields().at(c).dataType));
        lines << fields.join(u'\t');
    }
    return lines;
}

QStringList selectionInserts(QueryModel &model, const GridSelection &s, const QString &table)
{
    const Query *q = model.query();
    QStringList out;
    if (!q || s.isEmpty()) return out;
    // Taken once from the query's own connection and used for every row.
    const SqlLiteralRules rules = sqlLiteralRules(q->connection());
    for (int r : s.rows) {
        const QVector<QVariant> values = model.rowValues(r);
        QStringList names, texts;
        // The lambda looks values up by column number in this row only. Rows count from 0 here and
        // from 1 in the argument, so grid row 0 is passed as 1. Both output lists are new for each
        // row, so nothing carries over.
        insertRowTexts(q->fields(), [&values](int c) { return values.value(c); }, s.columns, rules, r + 1, names, texts);
        out << insertStatementLines(table, names, texts);
    }
    return out;
}

// The view is the parent of this object and of the three actions, so they go when the view goes.
// The model is not owned and has to outlive the use of the commands.
ResultGridCommands::ResultGridCommands(QTableView *view, QueryModel *model, std::function<QString()> insertTable)
    : QObject(view), m_view(view), m_model(model), m_insertTable(std::move(insertTable))
{
    view->setItemDelegate(new NullDelegate(view));
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The statement's own order first; a click on a title then sorts by that column.
    view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Enabling sorting sorts at once by the marked column, so the mark has to be cleared before
    // this call.
    view->setSortingEnabled(true);
    // A new result starts in its own order: the title of an earlier sort loses its mark.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        QHeaderView *h = m_view->horizontalHeader();
        // A model that reports its rows as reordered keeps the mark.
        if (!m_model->reordered() && h->sortIndicatorSection() != -1) h->setSortIndicator(-1, Qt::AscendingOrder);
    });
    // A sort that was stopped leaves the rows as they were: so does the title's mark.
    connect(model, &QueryModel::sorted, this, [this] {
        QHeaderView *h = m_view->horizontalHeader();
        const SortOrder &o = m_model->sortOrder();
        const Qt::SortOrder order = o.descending ? Qt::DescendingOrder : Qt::AscendingOrder;
        // Without a sort column the direction does not matter. Example: the mark went to column 3,
        // the sort was stopped and the model still reports -1, so the mark goes back to -1.
        if (h->sortIndicatorSection() == o.column && (o.column < 0 || h->sortIndicatorOrder() == order)) return;
        const QSignalBlocker quiet(h);   // only the mark: the rows are in that order already
        h->setSortIndicator(o.column, order);
    });

    m_copy = new QAction(QStringLiteral("&Copy"), view);
    m_copy->setObjectName(QStringLiteral("a_gridcopy"));
    m_copy->setShortcut(QKeySequence::Copy);
    // The key itself is caught on the grid (see eventFilter): the view would take it for its
    // own copy of the current cell.
    m_copy->setShortcutContext(Qt::WidgetShortcut);
    m_copyInsert = new QAction(QStringLiteral("Copy as &INSERT statements"), view);
    m_copyInsert->setObjectName(QStringLiteral("a_gridcopyinsert"));
    m_export = new QAction(QStringLiteral("&Export selection..."), view);
    m_export->setObjectName(QStringLiteral("a_gridexport"));
    view->installEventFilter(this);
    connect(m_copy, &QAction::triggered, this, &ResultGridCommands::copy);
    connect(m_copyInsert, &QAction::triggered, this, &ResultGridCommands::copyAsInserts);
    connect(m_export, &QAction::triggered, this, &ResultGridCommands::exportSelection);

    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // A view without a model has no selection model.
        const bool any = m_view->selectionModel() && m_view->selectionModel()->hasSelection();
        for (QAction *a : {m_copy, m_copyInsert, m_export}) a->setEnabled(any);
        QMenu menu(m_view);
        menu.addAction(m_copy);
        menu.addAction(m_copyInsert);
        menu.addSeparator();
        menu.addAction(m_export);
        // For a scrolling view the signal gives the position in viewport coordinates, so the
        // viewport does the mapping.
        menu.exec(m_view->viewport()->mapToGlobal(at));
        // The graying applies only while the menu is open. Nothing here follows later selection
        // changes, so the actions must not stay disabled; the commands return by themselves when
        // nothing is selected.
        for (QAction *a : {m_copy, m_copyInsert, m_export}) a->setEnabled(true);
    });
}

bool ResultGridCommands::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Copy)) {
            copy();
            // The key is consumed even when nothing was selected, so the view's own copy does not
            // run.
            return true;
        }
        // Esc stops what is being read (a long sort on the server goes back to the own order).
        if (key->key() == Qt::Key_Escape && m_model->reading()) {
            m_model->cancelReading();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Exceptions must not travel through Qt's event handling, so they end here. Error comes first
// because it supplies its own class name; other standard exceptions are reported as "Exception".
template <typename F> void ResultGridCommands::guarded(F f)
{
    try {
        f();
    } catch (const Error &e) {
        emit failed(e.className(), e.message());
    } catch (const std::exception &e) {
        emit failed(QStringLiteral("Exception"), QString::fromUtf8(e.what()));
    }
}

// The caller's name wins, and one of blanks alone counts as none. Then the query is asked; without
// a query the result stays empty.
QString ResultGridCommands::tableName() const
{
    const QString t = m_insertTable ? m_insertTable().trimmed() : QString();
    if (!t.isEmpty() || !m_model->query()) return t;
    return insertTableName(*m_model->query());
}

void ResultGridCommands::copy()
{
    if (!m_view->selectionModel()) return;
    guarded([this] {
        const GridSelection s = gridSelection(*m_view->selectionModel(), m_model->columnCount());
        if (s.isEmpty()) return;
        // The text is complete before setText is called, so a failed read leaves the old clipboard
        // content.
        QApplication::clipboard()->setText(selectionText(*m_model, s));
    });
}

void ResultGridCommands::copyAsInserts()
{
    if (!m_view->selectionModel()) return;
    guarded([this] {
        const GridSelection s = gridSelection(*m_view->selectionModel(), m_model->columnCount());
        if (s.isEmpty()) return;
        QApplication::clipboard()->setText(selectionInserts(*m_model, s, tableName()).join(u'\n'));
    });
}

void ResultGridCommands::exportSelection()
{
    if (!m_view->selectionModel()) return;
    guarded([this] {
        const GridSelection s = gridSelection(*m_view->selectionModel(), m_model->columnCount());
        // Checked before the file dialog, so nobody is asked for a name with nothing to write.
        if (s.isEmpty()) return;
        FileDialogRequest r;
        r.title = QStringLiteral("Export selection");
        r.filter = QStringLiteral("Tab-separated text (*.txt);;INSERT statements (*.sql)");
        r.defaultSuffix = QStringLiteral("txt");
        const QString path = prompter().saveFileName(r);
        // An empty path means that no file was chosen.
        if (path.isEmpty()) return;
        // The extension decides, not the chosen filter, and its case is ignored: "a.SQL" gets
        // INSERT statements. All lines exist before the file is written, so a failed read does not
        // touch it.
        const QStringList lines = path.endsWith(QLatin1String(".sql"), Qt::CaseInsensitive)
            ? selectionInserts(*m_model, s, tableName())
            : selectionLines(*m_model, s);
        writeTextFile(path, lines, TextEncoding::Locale);
    });
}

} // namespace kvarta
