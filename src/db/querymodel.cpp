/*
 * Feeds a grid from a Query in one of three ways: straight from the rows the query has read,
 * through a permutation of them after a memory sort, or from windows of rows read by a RowReader.
 * m_windowed, m_order and m_sort together say which way holds, and cell() picks the source of a
 * value by them. Opening or closing the query leads to resetFromQuery(), which starts over and
 * chooses the mode. A window missing from the cache is requested while the view asks for data, and
 * windowArrived() stores it and makes the view ask again. clearWindows() and cancelReading() raise
 * m_tag, so answers to earlier requests are recognised and ignored.
 */
#include "db/querymodel.h"

#include <QTimer>
#include <algorithm>

#include "db/connection.h"
#include "db/rowreader.h"
#include "util/errors.h"

namespace kvarta {

namespace {

bool isNumeric(FieldType t)
{
    switch (t) {
    case FieldType::ftSmallint: case FieldType::ftInteger: case FieldType::ftWord: case FieldType::ftLargeint:
    case FieldType::ftLongWord: case FieldType::ftShortint: case FieldType::ftByte: case FieldType::ftAutoInc:
    case FieldType::ftFloat: case FieldType::ftSingle: case FieldType::ftExtended: case FieldType::ftCurrency:
    case FieldType::ftBCD: case FieldType::ftFMTBcd:
        return true;
    default:
        return false;
    }
}

// Decides both the locale-aware comparison in compareValues() and the left alignment in data().
// Blobs are not text here; data() names them separately.
bool isText(FieldType t)
{
    return t == FieldType::ftString || t == FieldType::ftFixedChar || t == FieldType::ftWideString
        || t == FieldType::ftMemo || t == FieldType::ftWideMemo;
}

// Orders two values of a column as the servers do: NULL first, numbers by value (exact decimals
// arrive as text), texts as the locale sorts them.
int compareValues(const QVariant &a, const QVariant &b, FieldType t)
{
    const bool an = a.isNull(), bn = b.isNull();
    if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
    if (isNumeric(t)) {
        // 64-bit integers are compared as integers because a double holds them exactly only up to
        // 2^53: 9007199254740992 and 9007199254740993 would come out equal as doubles.
        if (t == FieldType::ftLargeint) {
            const qint64 x = a.toLongLong(), y = b.toLongLong();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (isText(t)) return QString::localeAwareCompare(a.toString(), b.toString());
    // QVariant::compare() answers Unordered for values it cannot rank, such as those of unlike
    // types; these fall through to a plain comparison of their texts.
    const QPartialOrdering o = QVariant::compare(a, b);
    if (o == QPartialOrdering::Less) return -1;
    if (o == QPartialOrdering::Greater) return 1;
    if (o == QPartialOrdering::Equivalent) return 0;
    return QString::compare(a.toString(), b.toString());
}

} // namespace

QueryModel::QueryModel(QObject *parent) : QAbstractTableModel(parent) {}

QueryModel::~QueryModel() = default;

void QueryModel::setQuery(Query *q)
{
    // The old query's connections go first, otherwise its signals would go on resetting the model
    // or inserting rows after another query has taken its place.
    for (const auto &c : m_links) disconnect(c);
    m_links.clear();
    m_query = q;
    if (q) {
        m_links << connect(q, &Query::afterOpen, this, &QueryModel::resetFromQuery);
        m_links << connect(q, &Query::afterClose, this, &QueryModel::resetFromQuery);
        m_links << connect(q, &Query::controlsEnabled, this, [this] {
            // Rows read while the controls were quiet: a grid read forward shows them now; a grid
            // shown by windows has had every row from the start.
            if (!m_windowed) resetFromQuery();
        });
        m_links << connect(q, &Query::recordCountKnown, this, [this](qint64 n) {
            if (m_windowed) setTotal(n);
        });
        // The begin and end calls must pair up, so both handlers test the same two conditions.
        // Rows are announced only when the grid shows the query's rows one to one; with windows or
        // a memory order the row count does not come from fetchedCount().
        m_links << connect(q, &Query::rowsAboutToBeAppended, this, [this](int first, int last) {
            if (!m_windowed && m_order.isEmpty()) beginInsertRows({}, first, last);
        });
        m_links << connect(q, &Query::rowsAppended, this, [this] {
            if (!m_windowed && m_order.isEmpty()) endInsertRows();
        });
        // Everything derived from the query is dropped within one model reset, including m_direct,
        // which was built on the query's connection. With m_query null, rowCount() and
        // columnCount() answer 0.
        m_links << connect(q, &QObject::destroyed, this, [this] {
            beginResetModel();
            m_query = nullptr;
            m_windowed = false;
            m_order.clear();
            m_sort = {};
            clearWindows();
            endResetModel();
        });
    }
    resetFromQuery();
}

void QueryModel::clearWindows()
{
    // Raising the tag before cancelling makes answers already on their way to this thread count as
    // stale. The reader itself stays for later use; it may not exist yet.
    ++m_tag;
    m_cache.clear();
    m_pending.clear();
    m_direct.reset();
    if (m_reader) m_reader->cancel();
}

void QueryModel::resetFromQuery()
{
    beginResetModel();
    clearWindows();
    m_sort = {};
    m_order.clear();
    m_windowed = false;
    m_rows = 0;
    // Windows need a connection to take the parameters from, and make sense only while rows are
    // still unread. Otherwise the model stays in forward mode, where rowCount() asks the query and
    // m_rows is not used.
    if (m_query && m_query->active() && m_windowsAllowed && m_query->readByPages() && !m_query->allFetched()
        && m_query->connection()) {
        m_windowed = true;
        const qint64 known = m_query->knownRecordCount();
        // Row numbers in Qt models are int, so a larger count is capped at INT_MAX. With no count
        // yet, the grid starts with the rows already fetched and setTotal() adds the rest later.
        m_rows = known >= 0 ? int(qMin<qint64>(known, INT_MAX)) : m_query->fetchedCount();
        if (known < 0) {
            // Whoever opened the query may count it at once (the script runner does, inside its
            // transaction); only when nobody has is the count asked for on the reading thread.
            QTimer::singleShot(0, this, [this, tag = m_tag] {
                // This runs from the event loop, after the source has been set below. By then the
                // query may have been closed, reopened or destroyed, which the tag and the pointer
                // show.
                if (tag != m_tag || !m_windowed || !m_query) return;
                const qint64 n = m_query->knownRecordCount();
                if (n >= 0) {
                    setTotal(n);
                    return;
                }
                RowReader &r = reader();
                r.requestCount(m_tag);
            });
        }
    }
    if (m_windowed) {
        // The reader gets the statement with its bound values and fields, so it can read windows
        // without touching the Query. This is done before endResetModel(), after which the view
        // may at once ask for cells and so for windows.
        RowReader::Source s;
        s.params = m_query->connection()->params();
        s.noneCharset = m_query->connection()->noneCharset();
        s.sql = m_query->positionalSql();
        s.values = m_query->boundValues();
        s.fields = m_query->fields();
        reader().setSource(s);
    } else if (m_reader) {
        m_reader->release();
    }
    endResetModel();
}

// Creates the reader on first need, so a grid that is never shown by windows has none. The
// handlers compare the tag they get with m_tag, since an answer may arrive after the model has
// moved on; for windows, windowArrived() makes that check.
RowReader &QueryModel::reader()
{
    if (!m_reader) {
        RowReader::Answers a;
        a.window = [this](int tag, qint64 offset, const RowReader::Rows &rows) { windowArrived(tag, offset, rows); };
        a.count = [this](int tag, qint64 n) {
            if (tag == m_tag) setTotal(n);
        };
        a.dropped = [this](int tag, qint64 offset) {
            if (tag != m_tag) return;
            const qint64 w = offset / WindowRows;
            // While a window is listed as pending, requestWindow() will not send it again, so a
            // dropped request has to be taken off the list before the view is told to repaint.
            m_pending.remove(w);
            // Rows still on screen ask again when they are painted.
            const int first = int(offset);
            if (first < m_rows) emit dataChanged(index(first, 0), index(qMin(m_rows, first + WindowRows) - 1, columnCount() - 1));
        };
        a.failed = [this](int tag, const QString &message) {
            if (tag != m_tag) return;
            // All pending windows are given up, not just one: left in the set, they would keep
            // reading() true and block any new request for them.
            m_pending.clear();
            emit fetchFailed(DatabaseError(message).className(), message);
        };
        m_reader = std::make_unique<RowReader>(this, a);
    }
    return *m_reader;
}

void QueryModel::setTotal(qint64 total)
{
    // Brings the row count to the server's total without a reset, so the view can keep its
    // position. With 200 rows shown and a total of 1000, rows 200 to 999 are inserted. A smaller
    // total is taken only if it does not cut off rows the query has already fetched; otherwise the
    // count stays as it is.
    const int n = int(qMin<qint64>(total, INT_MAX));
    if (n > m_rows) {
        beginInsertRows({}, m_rows, n - 1);
        m_rows = n;
        endInsertRows();
    } else if (n < m_rows && n >= (m_query ? m_query->fetchedCount() : 0)) {
        beginRemoveRows({}, n, m_rows - 1);
        m_rows = n;
        endRemoveRows();
    }
}

int QueryModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_query || !m_query->active()) return 0;
    // During long work m_rows is a frozen count: the other thread may be adding rows to the query,
    // and the view must not see the number change without an insert or a reset.
    if (m_windowed || m_aside) return m_rows;
    if (!m_order.isEmpty()) return int(m_order.size());
    return m_query->fetchedCount();
}

int QueryModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_query || !m_query->active()) return 0;
    return m_query->fieldCount();
}

int QueryModel::queryRow(int gridRow) const
{
    if (!m_order.isEmpty()) return gridRow >= 0 && gridRow < m_order.size() ? m_order.at(gridRow) : -1;
    // A sort column with an empty m_order means the server did the sorting, so a grid position
    // says nothing about the row's place in the query.
    if (m_sort.column >= 0) return -1;
    return gridRow;
}

int QueryModel::gridRow(int queryRow) const
{
    // This is a linear search through the permutation, so its cost grows with the result;
    // queryRow() is a direct lookup. A row that is not in the order gives -1.
    if (!m_order.isEmpty()) return int(m_order.indexOf(queryRow));
    if (m_sort.column >= 0) return -1;
    return queryRow;
}

QVariant QueryModel::cell(int row, int column, bool *loaded) const
{
    *loaded = !m_aside;
    if (m_aside) return {};   // the rows are being read or sorted on another thread
    if (!m_order.isEmpty()) return m_query->valueAt(m_order.value(row, -1), column);
    // The query's own rows can be used only in the statement's order and only between
    // firstHeldRow() and fetchedCount(). Under a server sort the same row number means a different
    // row, so even held rows must come from a window.
    if (!m_windowed || (m_sort.column < 0 && row < m_query->fetchedCount() && row >= m_query->firstHeldRow()))
        return m_query->valueAt(row, column);
    // Row 1000 lies in window 3 (1000 / 256), which starts at row 768, so it is entry 232 there. A
    // hit renews the window's tick, which keeps it from being evicted. Rows beyond the end of a
    // short window give an invalid QVariant but count as loaded, so they cause no new request.
    const qint64 w = row / WindowRows;
    auto it = m_cache.find(w);
    if (it != m_cache.end()) {
        it->used = ++m_tick;
        const int i = int(row - w * WindowRows);
        return i < it->rows.size() ? it->rows.at(i).value(column) : QVariant();
    }
    *loaded = false;
    requestWindow(w);
    return {};
}

void QueryModel::requestWindow(qint64 window) const
{
    // Painting asks for many cells of one window, and each would send a request; the pending set
    // lets only the first through.
    if (m_pending.contains(window)) return;
    m_pending.insert(window);
    // data() is const, yet the first request may have to create the reader, hence the cast.
    const_cast<QueryModel *>(this)->reader().requestWindow(m_tag, window * WindowRows, WindowRows, m_sort);
}

void QueryModel::windowArrived(int tag, qint64 offset, const QVector<QVector<QVariant>> &rows)
{
    if (tag != m_tag) return;
    const qint64 w = offset / WindowRows;
    m_pending.remove(w);
    // The new window carries the highest tick, so the trimming that follows removes older ones and
    // not this one.
    m_cache.insert(w, Window{rows, ++m_tick});
    trimCache();
    const int first = int(offset);
    // The last window may reach past the end: with 900 rows, the window at offset 768 covers rows
    // 768 to 899 and not 1023. If the total has shrunk below the offset, nothing is signalled.
    const int last = qMin(m_rows, first + WindowRows) - 1;
    if (first <= last && columnCount() > 0) emit dataChanged(index(first, 0), index(last, columnCount() - 1));
}

void QueryModel::cancelReading()
{
    if (m_pending.isEmpty()) return;
    // Under a server sort the unread windows cannot be filled from the query, so the sort is given
    // up altogether. In the statement's order the windows already cached remain valid and only the
    // requests are dropped.
    if (m_sort.column >= 0 && m_order.isEmpty()) {
        sort(-1);   // clears the windows and cancels
        return;
    }
    ++m_tag;
    m_pending.clear();
    if (m_reader) m_reader->cancel();
}

void QueryModel::trimCache() const
{
    // Evicts the least recently used window by scanning for the smallest tick, which is cheap with
    // at most 48 windows kept, or 12288 rows.
    while (m_cache.size() > MaxWindows) {
        auto oldest = m_cache.begin();
        for (auto it = m_cache.begin(); it != m_cache.end(); ++it)
            if (it->used < oldest->used) oldest = it;
        m_cache.erase(oldest);
    }
}

QVector<QVariant> QueryModel::rowValues(int row)
{
    QVector<QVariant> out;
    if (!m_query || row < 0 || row >= rowCount()) return out;
    bool loaded = true;
    const int n = columnCount();
    // This is the case in which cell() would have to request a window. Reading it into the cache
    // first means the cell() calls below find it and return real values instead of unloaded ones.
    // Errors from the reading go to the caller.
    if (m_windowed && m_order.isEmpty()
        && (m_sort.column >= 0 || row >= m_query->fetchedCount() || row < m_query->firstHeldRow())) {
        const qint64 w = row / WindowRows;
        if (!m_cache.contains(w)) {
            if (!m_direct) {
                m_direct = std::make_unique<WindowedResult>(*m_query->connection(), m_query->positionalSql(),
                                                            m_query->boundValues());
                m_direct->setFields(m_query->fields());
                m_direct->setKeepCursor(true);
            }
            m_cache.insert(w, Window{m_direct->rows(w * WindowRows, WindowRows, m_sort), ++m_tick});
            m_pending.remove(w);
            trimCache();
        }
    }
    for (int c = 0; c < n; ++c) out << cell(row, c, &loaded);
    return out;
}

QVariant QueryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_query || index.column() >= m_query->fieldCount() || index.row() >= rowCount()) return {};
    const FieldDef &f = m_query->fields().at(index.column());
    switch (role) {
    case Qt::DisplayRole: case Qt::ToolTipRole: case Qt::EditRole: {
        bool loaded;
        const QVariant v = cell(index.row(), index.column(), &loaded);
        // Only the display shows the loading text. Tooltip and edit get an empty text, so the
        // placeholder is not taken for a value; likewise the edit role gives an empty text for
        // NULL.
        if (!loaded) return role == Qt::DisplayRole ? loadingText() : QString();
        if (v.isNull()) return role == Qt::EditRole ? QString() : nullText();
        return Query::displayText(v, f.dataType);
    }
    case ValueRole: {
        bool loaded;
        const QVariant v = cell(index.row(), index.column(), &loaded);
        return loaded ? v : QVariant();
    }
    case LoadedRole: {
        bool loaded;
        // Asking whether a cell is loaded goes through cell(), so it also requests the window when
        // it is missing.
        cell(index.row(), index.column(), &loaded);
        return loaded;
    }
    case Qt::TextAlignmentRole:
        if (isText(f.dataType) || f.dataType == FieldType::ftBlob) return int(Qt::AlignLeft | Qt::AlignVCenter);
        return int(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !m_query) return {};
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= m_query->fieldCount()) return {};
        return m_query->fields().at(section).displayLabel;
    }
    return section + 1;
}

bool QueryModel::canFetchMore(const QModelIndex &parent) const
{
    // In windowed mode the view already knows of its rows, and a memory order exists only once
    // every row has been read, so neither has anything to fetch.
    return !parent.isValid() && !m_windowed && !m_aside && m_order.isEmpty() && m_query && m_query->active()
        && !m_query->allFetched();
}

void QueryModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent)) return;
    // Called by the view inside event handling, where no exception may pass.
    try {
        // The new rows reach the view through the query's rowsAboutToBeAppended and rowsAppended
        // signals, so nothing is inserted here.
        m_query->fetchMore(256);
    } catch (const Error &e) {
        emit fetchFailed(e.className(), e.message());
    } catch (const std::exception &e) {
        emit fetchFailed(QStringLiteral("Exception"), QString::fromUtf8(e.what()));
    }
}

bool QueryModel::runLong(const QString &what, const std::function<void(const std::atomic<bool> &stop)> &work)
{
    std::atomic<bool> stop{false};
    if (!m_longWork) {
        work(stop);
        return true;
    }
    // The grid keeps its rows and shows them as being read; nothing on this thread reads the
    // query meanwhile, and the query's signals (which would come from the other thread) are held.
    m_rows = rowCount();
    // From here rowCount() answers the count just saved and cell() reports every cell as unloaded
    // without touching the query. The count must be taken before this flag is set, because
    // afterwards rowCount() would return the old m_rows.
    m_aside = true;
    if (m_rows > 0 && columnCount() > 0) emit dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1));
    const bool wasBlocked = m_query->blockSignals(true);
    bool finished = false;
    try {
        // Both callbacks refer to local variables, so the runner must not return while work is
        // still running or while stop may still be called.
        finished = m_longWork(what, [&stop] { stop = true; }, [&work, &stop] { work(stop); });
    } catch (...) {
        m_query->blockSignals(wasBlocked);
        m_aside = false;
        // Rows may have been read while the signals were blocked, so the view learns of them by a
        // reset before the error goes on. After a normal return the reset is left to the caller.
        beginResetModel();
        endResetModel();
        throw;
    }
    m_query->blockSignals(wasBlocked);
    m_aside = false;
    return finished && !stop;
}

bool QueryModel::sortInMemory(int column, bool descending)
{
    const FieldType t = m_query->fields().at(column).dataType;
    Query *q = m_query;
    Connection *conn = q->connection();
    // Reading the rest goes aside too where the connection may be used from another thread
    // (Firebird's client; Qt's drivers stay on the thread that opened them).
    const bool readAside = conn && conn->kind() == DatabaseKind::Firebird;
    auto readRest = [q](const std::atomic<bool> &stop) {
        while (!q->allFetched() && !stop) q->fetchMore(4096);
    };
    if (!readAside) readRest(std::atomic<bool>{false});
    // Evaluated after any reading on this thread, so there only the number of rows decides. For
    // Firebird, unread rows alone are enough to make it long work.
    const bool longWork = m_longWork && (!q->allFetched() || q->fetchedCount() >= LongSortRows);
    struct Stopped {};
    QVector<int> order;
    auto work = [&](const std::atomic<bool> &stop) {
        if (readAside) {
            const ConnectionUse use(*conn);
            readRest(stop);
        }
        if (stop) return;
        order.resize(q->fetchedCount());
        for (int i = 0; i < order.size(); ++i) order[i] = i;
        try {
            // The stable sort keeps equal rows in the query's order in both directions. Descending
            // swaps the test, so NULLs come last there. std::stable_sort cannot be interrupted, so
            // the comparator throws to leave it; the half-sorted order is then discarded because
            // runLong() returns false.
            std::stable_sort(order.begin(), order.end(), [q, column, t, descending, &stop](int a, int b) {
                if (stop.load(std::memory_order_relaxed)) throw Stopped();
                const int c = compareValues(q->valueAt(a, column), q->valueAt(b, column), t);
                return descending ? c > 0 : c < 0;
            });
        } catch (const Stopped &) {
        }
    };
    bool finished = true;
    if (longWork) {
        try {
            finished = runLong(QStringLiteral("Sorting…"), work);
        } catch (const Error &e) {
            emit fetchFailed(e.className(), e.message());
            finished = false;
        }
    } else {
        work(std::atomic<bool>{false});
    }
    if (!finished || !q->allFetched()) {
        // Stopped: the rows read meanwhile are shown in the statement's order.
        beginResetModel();
        endResetModel();
        return false;
    }
    beginResetModel();
    clearWindows();
    m_windowed = false;
    // Entry i is the query row shown at grid row i: ascending values 30, 10, 20 give the order 1,
    // 2, 0. All rows are in the query now, so windows are no longer needed.
    m_order = order;
    m_sort = SortOrder{column, descending};
    endResetModel();
    return true;
}

void QueryModel::sort(int column, Qt::SortOrder order)
{
    if (!m_query || !m_query->active()) return;
    const bool descending = order == Qt::DescendingOrder;
    if (column < 0 || column >= m_query->fieldCount()) {
        // Already in the statement's order: no reset, which would cost the view its selection, and
        // no signal.
        if (m_sort.column < 0) return;
        // Back to the statement's own order (a grid shown by windows stays so).
        beginResetModel();
        clearWindows();
        m_order.clear();
        m_sort = {};
        endResetModel();
        emit sorted();
        return;
    }
    if (m_windowed && !m_query->allFetched()) {
        // Not every row is here: the server sorts, and the grid reads its windows in that order.
        beginResetModel();
        // The cached windows hold rows of the previous order, and the raised tag shuts out answers
        // still coming in it. Nothing is read here; the view's next requests carry the new m_sort.
        clearWindows();
        m_order.clear();
        m_sort = SortOrder{column, descending};
        endResetModel();
        emit sorted();
        return;
    }
    try {
        // Reached when the result is not shown by windows or has been read completely. A result
        // read forward has its remaining rows fetched first, as a memory sort needs them all.
        sortInMemory(column, descending);
    } catch (const Error &e) {
        emit fetchFailed(e.className(), e.message());
        return;
    }
    emit sorted();
}

} // namespace kvarta
