#pragma once
#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <memory>

#include "db/query.h"
#include "db/windowedresult.h"

namespace kvarta {

class RowReader;

// Read-only table model over a Query for grids.
//
// A query read forward gives its rows as the view asks for them (fetchMore), so the first screen
// of a big result shows at once. A query read by pages (Query::setPaged) with a known record count
// is shown by windows: the grid has all its rows from the start, the rows the query has read come
// from the query, any other stretch is read on a thread of its own over a second connection and
// kept in a bounded cache, so jumping to the end reads only the end and memory stays bounded.
// The second connection sees what is committed; a script run commits before it ends.
//
// Sorting by a column (QAbstractItemModel::sort) sorts in memory when every row is read and asks
// the server otherwise; column -1 goes back to the statement's own order.
class QueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The value of a cell as read (a null QVariant for NULL; invalid while it is still being read).
    static constexpr int ValueRole = Qt::UserRole + 1;
    // Whether the cell's row has been read.
    static constexpr int LoadedRole = Qt::UserRole + 2;
    // Rows kept per window of the cache, and windows kept.
    static constexpr int WindowRows = 256;
    static constexpr int MaxWindows = 48;

    explicit QueryModel(QObject *parent = nullptr);
    ~QueryModel() override;
    void setQuery(Query *q);
    Query *query() const { return m_query; }
    // Reading by windows may be switched off (then every result is read forward).
    void setWindowsAllowed(bool on) { m_windowsAllowed = on; }

    // Shown by windows (see the class comment).
    bool windowed() const { return m_windowed; }
    // Rows shown in an order other than the query's (then grid rows and query rows differ).
    bool reordered() const { return m_sort.column >= 0; }
    const SortOrder &sortOrder() const { return m_sort; }
    // The query's row behind a grid row in memory-sorted or natural order; -1 when the grid is
    // sorted by the server (the row has no place in the query).
    int queryRow(int gridRow) const;
    int gridRow(int queryRow) const;

    // The values of a grid row, read now (on this thread, through the query's connection) when
    // the cache does not hold them: for copying a selection. Raises DatabaseError.
    QVector<QVariant> rowValues(int row);
    // Windows in the cache and requests sent to the reading thread, for tests and benchmarks.
    int cachedWindows() const { return int(m_cache.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The text a grid shows for NULL; an empty text shows as nothing.
    static QString nullText() { return QStringLiteral("NULL"); }

signals:
    // Reading more rows failed (server gone, a value that does not convert): the rows read so far
    // stay; whoever shows the grid reports the error.
    void fetchFailed(const QString &exceptionClass, const QString &message);
    // A sort is done (the rows of the first screen may still be coming).
    void sorted();

private:
    struct Window {
        QVector<QVector<QVariant>> rows;
        quint64 used = 0;
    };
    void resetFromQuery();
    void startWindowed();
    void setTotal(qint64 total);
    RowReader &reader();
    // The value of a cell; loaded false while its window is still being read.
    QVariant cell(int row, int column, bool *loaded) const;
    void requestWindow(qint64 window) const;
    void windowArrived(int tag, qint64 offset, const QVector<QVector<QVariant>> &rows);
    void trimCache() const;
    void sortInMemory(int column, bool descending);
    void clearWindows();

    QPointer<Query> m_query;
    QList<QMetaObject::Connection> m_links;
    bool m_windowsAllowed = true;
    bool m_windowed = false;
    int m_rows = 0;                  // rows the view knows of in windowed mode
    int m_tag = 0;                   // answers with another tag belong to an earlier state
    SortOrder m_sort;
    QVector<int> m_order;            // memory sort: query row of each grid row
    mutable QHash<qint64, Window> m_cache;
    mutable QSet<qint64> m_pending;
    mutable quint64 m_tick = 0;
    std::unique_ptr<RowReader> m_reader;
};

} // namespace kvarta
