#pragma once
// The commands of a result grid over a QueryModel: Ctrl+C copies the selected cells as
// tab-separated text, the context menu copies them as INSERT statements or writes them to a file,
// clicking a column title sorts by that column, and NULL is drawn apart from an empty text.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class QAction;
class QItemSelectionModel;
class QTableView;

namespace kvarta {

class QueryModel;

// The cells of a selection as a rectangle: every row and column that has a selected cell, in
// grid order. wholeRows: every selected row is selected from its first to its last column.
struct GridSelection {
    QVector<int> rows;
    QVector<int> columns;
    bool wholeRows = false;
    bool isEmpty() const { return rows.isEmpty() || columns.isEmpty(); }
};
GridSelection gridSelection(const QItemSelectionModel &selection, int columnCount);

// Tab-separated text, one line per row ("\n" between lines), the column titles first when whole
// rows are selected. A value with a tab, a line break or a double quote is quoted as spreadsheets
// read it ("" for "); NULL is an empty field. Raises DatabaseError when rows cannot be read.
QString selectionText(QueryModel &model, const GridSelection &selection);
QStringList selectionLines(QueryModel &model, const GridSelection &selection);   // the same, line by line
// One INSERT statement per selected row into table, with the selected columns, written as the
// program's INSERT scripts write them (a null as NULL). A value that cannot be written throws
// ConvertError naming its row and column.
QStringList selectionInserts(QueryModel &model, const GridSelection &selection, const QString &table);

class ResultGridCommands : public QObject {
    Q_OBJECT
public:
    // insertTable gives the table name of INSERT statements (empty: the one in the query's text).
    ResultGridCommands(QTableView *view, QueryModel *model, std::function<QString()> insertTable = {});

    void copy();
    void copyAsInserts();
    // Asks for a file: ".sql" writes INSERT statements, anything else tab-separated text.
    void exportSelection();

    QAction *copyAction() const { return m_copy; }
    QAction *copyInsertAction() const { return m_copyInsert; }
    QAction *exportAction() const { return m_export; }

signals:
    // A command failed (rows could not be read, the file could not be written).
    void failed(const QString &exceptionClass, const QString &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    template <typename F> void guarded(F f);
    QString tableName() const;
    QTableView *m_view;
    QueryModel *m_model;
    std::function<QString()> m_insertTable;
    QAction *m_copy, *m_copyInsert, *m_export;
};

} // namespace kvarta
