#include <cstdio>
#include "db/query.h"
#include "db/exacttemporal.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <charconv>

#include "db/connection.h"
#include "util/floattext.h"
#include "db/sqlparams.h"
#include "db/windowedresult.h"
#include "util/errors.h"

namespace kvarta {

namespace {

constexpr int FetchChunk = 64;
constexpr int FirstPage = 256;      // rows of the first page of a paged result
// Pages grow fourfold: an export that walks a million rows runs seven statements, and the rows
// the server skips for them add up to about the result once more.
constexpr int LargestPage = 1 << 28;
constexpr int JumpDistance = 2048;   // a row further ahead than this is jumped to, not read to

WindowDialect dialectOf(const Connection &c)
{
    return c.kind() == DatabaseKind::MySql ? WindowDialect::MySql : WindowDialect::Firebird;
}

bool isTextType(FieldType t)
{
    return t == FieldType::ftString || t == FieldType::ftFixedChar || t == FieldType::ftWideString
        || t == FieldType::ftMemo || t == FieldType::ftWideMemo;
}

// "yyyy.MM.dd", "hh:mm:ss": written digit by digit, as grids and exports ask for every value.
void putDigits(char *&out, int value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
    out += width;
}

QString dateText(const QDate &d)
{
    if (!d.isValid()) return {};
    if (d.year() < 0 || d.year() > 9999) return d.toString(QStringLiteral("yyyy.MM.dd"));
    char buf[10];
    char *p = buf;
    putDigits(p, d.year(), 4);
    *p++ = '.';
    putDigits(p, d.month(), 2);
    *p++ = '.';
    putDigits(p, d.day(), 2);
    return QString::fromLatin1(buf, 10);
}

QString timeText(const QTime &t)
{
    if (!t.isValid()) return {};
    char buf[8];
    char *p = buf;
    putDigits(p, t.hour(), 2);
    *p++ = ':';
    putDigits(p, t.minute(), 2);
    *p++ = ':';
    putDigits(p, t.second(), 2);
    return QString::fromLatin1(buf, 8);
}

// A double with 15 significant digits, as printf's %.15g writes it.
QString fifteenDigitText(double d)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 15);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

QString numberText(QString text)
{
    const QChar dp = QLocale().decimalPoint().at(0);
    if (dp != u'.') text.replace(u'.', dp);
    return text;
}

} // namespace

Query::Query(QObject *owner, const QString &componentName) : QObject(owner)
{
    setObjectName(componentName);
}

Query::~Query() = default;

void Query::setConnection(Connection *c)
{
    if (m_conn == c) return;
    close();
    m_conn = c;
}

void Query::setSql(const QStringList &lines)
{
    close();
    m_sql = lines;
    reparse();
}

void Query::setSqlText(const QString &text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    setSql(t.split(u'\n'));
}

void Query::setSqlLine(int index, const QString &line)
{
    close();
    while (m_sql.size() <= index) m_sql << QString();
    m_sql[index] = line;
    reparse();
}

void Query::reparse()
{
    const ParsedSql parsed = parseSqlParams(sqlText());
    QVector<QueryParam> params;
    for (const QString &name : parsed.names) {
        QueryParam p;
        p.name = name;
        if (const QueryParam *old = findParam(name)) {
            p.value = old->value;
            p.isNull = old->isNull;
            p.dataType = old->dataType;
        }
        params << p;
    }
    m_params = params;
    m_positional = parsed.positional;
    m_markerParams = parsed.markerParams;
}

QueryParam *Query::findParam(const QString &name)
{
    for (QueryParam &p : m_params)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

QueryParam &Query::paramByName(const QString &name)
{
    if (QueryParam *p = findParam(name)) return *p;
    throw ProgramError(QStringLiteral("Parameter '%1' not found").arg(name));
}

void Query::setParamValue(const QString &name, const QVariant &value)
{
    QueryParam &p = paramByName(name);
    p.isNull = value.isNull();
    p.value = value;
    p.dataType = fieldTypeOfMeta(value.metaType());
}

void Query::setParamNull(const QString &name)
{
    QueryParam &p = paramByName(name);
    p.isNull = true;
    p.value = QVariant(QMetaType(QMetaType::QString));
    p.dataType = FieldType::ftString;
}

QVector<QVariant> Query::boundValues() const
{
    QVector<QVariant> values;
    values.reserve(m_markerParams.size());
    for (int idx : m_markerParams) {
        const QueryParam &p = m_params.at(idx);
        if (p.isNull || p.value.isNull())
            values << QVariant(p.value.metaType().isValid() ? p.value.metaType() : QMetaType(QMetaType::QString));
        else
            values << p.value;
    }
    return values;
}

void Query::requireActive() const
{
    if (!m_active)
        throw ProgramError(QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(objectName()));
}

void Query::run(bool wantRows)
{
    close();
    if (!m_conn) throw ProgramError(QStringLiteral("%1: no connection").arg(objectName()));
    if (!m_conn->connected()) {
        if (m_conn->closedDuringBatch())
            throw DatabaseError(QStringLiteral("The connection was closed while the script was running."));
        m_conn->open();
    }
    const QVector<QVariant> values = boundValues();
    Execution e;
    m_pagedNow = wantRows && m_paged && WindowedResult::supports(*m_conn) && isWindowable(m_positional);
    const int startRow = m_pagedNow ? qMax(0, m_startRow) : 0;
    m_startRow = 0;
    if (m_pagedNow) {
        try {
            e = m_conn->execute(windowStatement(dialectOf(*m_conn), m_positional, {}, {}, startRow, FirstPage), values);
        } catch (const ConnectionLostError &) {
            throw;   // reading forward would meet the same dead server
        } catch (const CancelledError &) {
            throw;   // stopped: no other way of reading it is tried
        } catch (const DatabaseError &) {
            // The server does not take the statement with a limit: it is read forward instead.
            m_pagedNow = false;
        }
    }
    if (!m_pagedNow) e = m_conn->execute(m_positional, values);
    m_pageSize = FirstPage;
    m_pageRead = 0;
    m_serverCount = -1;
    m_rowsAffected = int(e.rowsAffected);
    if (!e.cursor) {
        if (wantRows) throw DatabaseError(QStringLiteral("%1: the statement returned no result set").arg(objectName()));
        return;
    }
    // Statements returning rows (also EXECUTE PROCEDURE and RETURNING) leave them readable.
    m_cursor = std::move(e.cursor);
    m_fields = m_cursor->fields();
    m_allFetched = false;
    m_active = true;
    m_row = -1;
    m_base = m_pagedNow ? startRow : 0;
    if (m_pagedNow) fetchMore(m_pageSize);   // the first page whole (see jumpTo)
    ensureRow(m_base);
    setRow(m_rows.isEmpty() ? -1 : m_base);
    m_bof = m_base == 0;
    m_eof = m_rows.isEmpty();
    emit afterOpen();
    if (!controlsDisabled()) emit afterScroll();
}

void Query::open() { run(true); }

void Query::execSql() { run(false); }

void Query::close()
{
    const bool was = m_active;
    m_cursor.reset();
    m_active = false;
    m_rows.clear();
    m_base = 0;
    m_fields.clear();
    m_allFetched = true;
    m_pagedNow = false;
    m_serverCount = -1;
    m_row = -1;
    m_eof = m_bof = true;
    if (was) emit afterClose();
}

int Query::fetchMore(int count)
{
    if (m_allFetched || !m_cursor) return 0;
    QVector<QVector<QVariant>> fresh;
    fresh.reserve(qMin(count, 4096));
    QVector<QVariant> row;
    std::exception_ptr failure;
    while (fresh.size() < count) {
        bool got = false;
        try {
            got = m_cursor->fetch(row);
        } catch (...) {
            // The rows read so far stay; the reader hears of the failure after they are shown.
            failure = std::current_exception();
        }
        if (!got && !failure && m_pagedNow && m_pageRead == m_pageSize) {
            // A full page: the next one, larger, from where this one ended.
            m_cursor.reset();
            m_pageSize = qMin(m_pageSize * 4, LargestPage);
            m_pageRead = 0;
            try {
                Execution e = m_conn->execute(windowStatement(dialectOf(*m_conn), m_positional, {}, {},
                                                              fetchedCount() + fresh.size(), m_pageSize),
                                              boundValues());
                m_cursor = std::move(e.cursor);
                if (m_cursor) continue;
            } catch (...) {
                failure = std::current_exception();
            }
        }
        if (!got) {
            m_allFetched = true;
            m_cursor.reset();   // releases the statement and its transaction
            break;
        }
        fresh << row;
        ++m_pageRead;
    }
    if (!fresh.isEmpty()) {
        const int first = fetchedCount();
        emit rowsAboutToBeAppended(first, first + int(fresh.size()) - 1);
        m_rows += fresh;
        emit rowsAppended();
    }
    if (failure) std::rethrow_exception(failure);
    return int(fresh.size());
}

bool Query::ensureRow(int row)
{
    // A result read by pages jumps to a row far from the rows it holds: the page there is read
    // instead of every row on the way.
    if (m_pagedNow && row >= 0 && (row < m_base || (!m_allFetched && row >= fetchedCount() + JumpDistance)))
        jumpTo(row);
    while (row >= fetchedCount() && !m_allFetched)
        fetchMore(qMax(FetchChunk, row - fetchedCount() + 1));
    return row >= m_base && row < fetchedCount();
}

void Query::jumpTo(int row)
{
    // Some rows before the asked one come with it, so that stepping back does not jump again.
    const int start = qMax(0, row - FirstPage / 2);
    m_cursor.reset();
    m_rows.clear();
    m_base = start;
    m_allFetched = false;
    m_pageSize = FirstPage;
    m_pageRead = 0;
    Execution e = m_conn->execute(windowStatement(dialectOf(*m_conn), m_positional, {}, {}, start, m_pageSize),
                                  boundValues());
    m_cursor = std::move(e.cursor);
    if (!m_cursor) m_allFetched = true;
    // The whole page at once: a grid showing the rows around the one asked for finds them here
    // instead of reading the same stretch again on its own.
    fetchMore(m_pageSize);
}

int Query::recordCount()
{
    if (!m_active) return 0;
    // The statement runs once: its rows are counted by reading them to the end. A unidirectional
    // query does not keep its rows, so it cannot count them in advance.
    if (!m_allFetched && m_pagedNow) {
        if (m_serverCount < 0) {
            try {
                WindowedResult w(*m_conn, m_positional, boundValues());
                w.setFields(m_fields);
                m_serverCount = w.count();
                emit recordCountKnown(m_serverCount);
            } catch (const ConnectionLostError &) {
                throw;
            } catch (const CancelledError &) {
                throw;   // stopped: not counted by reading every row either
            } catch (const DatabaseError &) {
                // Not countable as a derived table (MySQL: two columns of one name): read on.
            }
        }
        if (m_serverCount >= 0) return int(m_serverCount);
    }
    if (!m_allFetched && m_unidirectional) return -1;
    while (!m_allFetched) fetchMore(4096);
    return fetchedCount();
}

qint64 Query::knownRecordCount() const
{
    if (!m_active) return 0;
    if (m_allFetched) return fetchedCount();
    return m_pagedNow ? m_serverCount : -1;
}

void Query::setKnownRecordCount(qint64 count)
{
    if (!m_active || m_allFetched || !m_pagedNow || count < 0) return;
    m_serverCount = count;
    emit recordCountKnown(m_serverCount);
}

int Query::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int Query::fieldIndexOrThrow(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0) throw ProgramError(QStringLiteral("%1: Field '%2' not found").arg(objectName(), name));
    return i;
}

QVariant Query::valueAt(int row, int column) const
{
    if (row < m_base || row >= fetchedCount() || column < 0 || column >= m_fields.size()) return {};
    return m_rows.at(row - m_base).at(column);
}

QVariant Query::value(int column) const
{
    requireActive();
    if (column < 0 || column >= m_fields.size())
        throw ProgramError(QStringLiteral("%1: field index %2 out of range").arg(objectName()).arg(column));
    return valueAt(m_row, column);
}

bool Query::isNull(int column) const { return value(column).isNull(); }

QString Query::displayText(const QVariant &v, FieldType type)
{
    if (v.isNull()) return {};
    switch (type) {
    case FieldType::ftFloat: case FieldType::ftExtended: case FieldType::ftCurrency:
        return numberText(fifteenDigitText(v.toDouble()));
    case FieldType::ftBCD: case FieldType::ftFMTBcd:
        return numberText(v.toString());
    case FieldType::ftDate: {
        // A MySQL zero date is shown as the server has it.
        if (const QString zero = zeroDateText(v); !zero.isEmpty()) return zero;
        return dateText(qtDateOf(v));
    }
    case FieldType::ftTime:
        // MySQL durations beyond a day arrive as their text.
        if (v.metaType().id() == QMetaType::QString && !isExactTemporalText(v)) return v.toString();
        return timeText(qtTimeOf(v));
    case FieldType::ftDateTime: case FieldType::ftTimeStamp: {
        const QDateTime dt = qtDateTimeOf(v);
        if (!dt.isValid()) return zeroDateText(v);
        return dateText(dt.date()) + u' ' + timeText(dt.time());
    }
    case FieldType::ftBoolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::ftSingle:
        return numberText(shortestSingleText(singleValue(v)));
    case FieldType::ftBlob: case FieldType::ftBytes: case FieldType::ftVarBytes:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

QString Query::asString(int column) const
{
    return displayText(value(column), m_fields.at(column).dataType);
}

void Query::setRow(int row)
{
    m_row = row;
    // A unidirectional query lets go of the rows it has passed.
    if (m_unidirectional && row - m_base >= 256) {
        m_rows.remove(0, row - m_base);
        m_base = row;
    }
}

void Query::first()
{
    requireActive();
    if (m_base > 0 && !m_pagedNow) throw ProgramError(QStringLiteral("%1: a unidirectional query cannot go back").arg(objectName()));
    const bool has = ensureRow(0);
    setRow(has ? 0 : -1);
    m_bof = true;
    m_eof = !has;
    if (!controlsDisabled()) emit afterScroll();
}

void Query::next()
{
    requireActive();
    if (ensureRow(m_row + 1)) {
        setRow(m_row + 1);
        m_bof = false;
        m_eof = false;
        if (!controlsDisabled()) emit afterScroll();
    } else {
        m_eof = true;
    }
}

void Query::prior()
{
    requireActive();
    if (m_unidirectional) throw ProgramError(QStringLiteral("%1: a unidirectional query cannot go back").arg(objectName()));
    if (m_row > 0 && ensureRow(m_row - 1)) {
        setRow(m_row - 1);
        m_eof = false;
        m_bof = false;
        if (!controlsDisabled()) emit afterScroll();
    } else {
        m_bof = true;
    }
}

void Query::last()
{
    requireActive();
    // Read by pages: the server counts the rows and the last page is read.
    if (m_pagedNow && !m_allFetched) {
        const int n = recordCount();
        if (n > 0) ensureRow(n - 1);
    }
    while (!m_allFetched) fetchMore(4096);
    setRow(fetchedCount() - 1);
    m_eof = true;
    m_bof = fetchedCount() == 0;
    if (!controlsDisabled()) emit afterScroll();
}

bool Query::isEmpty()
{
    if (!m_active) return true;
    if (!m_rows.isEmpty()) return false;   // rows are held (a paged query need not hold row 0)
    return !ensureRow(0);
}

bool Query::moveTo(int row)
{
    requireActive();
    if (!ensureRow(row)) return false;
    if (row == m_row) return true;
    setRow(row);
    m_bof = row == 0;
    m_eof = false;
    if (!controlsDisabled()) emit afterScroll();
    return true;
}

bool Query::locate(const QStringList &fieldNames, const QVariantList &values, LocateOptions options)
{
    requireActive();
    if (fieldNames.size() != values.size())
        throw ProgramError(QStringLiteral("%1: locate needs one value per field").arg(objectName()));
    QVector<int> cols;
    for (const QString &n : fieldNames) cols << fieldIndexOrThrow(n);
    const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int row = m_unidirectional ? qMax(m_row, 0) : 0; ensureRow(row); ++row) {
        bool all = true;
        for (int k = 0; k < cols.size() && all; ++k) {
            const QVariant have = valueAt(row, cols.at(k));
            const QVariant want = values.at(k);
            if (want.isNull() || have.isNull()) {
                all = want.isNull() && have.isNull();
            } else if (want.metaType().id() == QMetaType::QString || isTextType(m_fields.at(cols.at(k)).dataType)) {
                const QString h = displayText(have, m_fields.at(cols.at(k)).dataType);
                const QString w = want.toString();
                all = options.partialKey ? h.startsWith(w, cs) : h.compare(w, cs) == 0;
            } else {
                all = QVariant::compare(have, want) == QPartialOrdering::Equivalent;
            }
        }
        if (all) {
            moveTo(row);
            return true;
        }
    }
    // Not found: a paged query that jumped on the way reads the current row's page again.
    if (m_row >= 0 && (m_row < m_base || m_row >= fetchedCount())) ensureRow(m_row);
    return false;
}

void Query::enableControls()
{
    if (m_disabled > 0 && --m_disabled == 0) emit controlsEnabled();
}

} // namespace kvarta
