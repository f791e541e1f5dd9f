#pragma once
#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <atomic>
#include <functional>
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
    // Runs the model's work that takes a while (a sort in memory, reading the rest of a result
    // to sort it) so that the window stays responsive and says so: work runs on another thread
    // while the grid shows the loading text; stop asks it to give up. Returns false when it was
    // stopped. Without one the work runs at once.
    using LongWork = std::function<bool(const QString &what, const std::function<void()> &stop,
                                        const std::function<void()> &work)>;
    void setLongWork(LongWork run) { m_longWork = std::move(run); }
    // Results of at least this many rows are sorted as long work.
    static constexpr int LongSortRows = 50000;

    // Shown by windows (see the class comment).
    bool windowed() const { return m_windowed; }
    // Rows shown in an order other than the query's (then grid rows and query rows differ).
    bool reordered() const { return m_sort.column >= 0; }
    const SortOrder &sortOrder() const { return m_sort; }
    // The query's row behind a grid row in memory-sorted or natural order; -1 when the grid is
    // sorted by the server (the row has no place in the query).
    int queryRow(int gridRow) const;
    int gridRow(int queryRow) const;

    // Whether windows are being read.
    bool reading() const { return !m_pending.isEmpty(); }
    // Stops reading: the running statement is cancelled and the waiting ones dropped. A sort
    // on the server that is still reading goes back to the statement's own order.
    void cancelReading();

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
    // The text of a cell whose row is still being read.
    static QString loadingText() { return QStringLiteral("\u2026"); }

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
    // False when the user stopped it (the rows keep their order).
    bool sortInMemory(int column, bool descending);
    bool runLong(const QString &what, const std::function<void(const std::atomic<bool> &stop)> &work);
    void clearWindows();

    QPointer<Query> m_query;
    QList<QMetaObject::Connection> m_links;
    bool m_windowsAllowed = true;
    LongWork m_longWork;
    bool m_aside = false;            // long work reads the query on another thread
    bool m_windowed = false;
    int m_rows = 0;                  // rows the view knows of in windowed mode
    int m_tag = 0;                   // answers with another tag belong to an earlier state
    SortOrder m_sort;
    QVector<int> m_order;            // memory sort: query row of each grid row
    mutable QHash<qint64, Window> m_cache;
    mutable QSet<qint64> m_pending;
    mutable quint64 m_tick = 0;
    std::unique_ptr<RowReader> m_reader;
    // rowValues' reader on the query's own connection: rows asked for in order (a selection
    // copied from top to bottom) go on reading one open statement.
    std::unique_ptr<WindowedResult> m_direct;
};

} // namespace kvarta
