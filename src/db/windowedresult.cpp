#include "db/windowedresult.h"

#include "db/connection.h"
#include "db/sqlscanner.h"
#include "util/errors.h"

namespace kvarta {

namespace {

bool isBlob(FieldType t)
{
    return t == FieldType::ftBlob || t == FieldType::ftMemo || t == FieldType::ftWideMemo;
}

QString columnRef(WindowDialect d, int column)
{
    // Firebird's derived table names its columns C1..Cn; MySQL sorts by position.
    return d == WindowDialect::Firebird ? QStringLiteral("C%1").arg(column + 1) : QString::number(column + 1);
}

// The statement as a derived table. The statement goes on its own lines: a line comment at its
// end must not swallow what follows.
QString derived(WindowDialect d, const QString &sql, int columns)
{
    QString out = QStringLiteral("SELECT * FROM (\n") + sql + QStringLiteral("\n) KV_W");
    if (d == WindowDialect::Firebird && columns > 0) {
        QStringList names;
        for (int i = 0; i < columns; ++i) names << columnRef(d, i);
        out += QStringLiteral(" (") + names.join(u',') + u')';
    }
    return out;
}

QString limitClause(WindowDialect d, qint64 offset, int count)
{
    if (d == WindowDialect::Firebird)
        return QStringLiteral("\nROWS %1 TO %2").arg(offset + 1).arg(offset + qMax(count, 1));
    return QStringLiteral("\nLIMIT %1 OFFSET %2").arg(qMax(count, 1)).arg(offset);
}

} // namespace

bool isWindowable(const QString &sql)
{
    const QVector<SqlToken> tokens = sqlTokens(sql);
    QVector<const SqlToken *> sig;   // the tokens that are not blanks or comments
    for (const SqlToken &t : tokens) {
        if (t.open) return false;
        if (!t.isBlank()) sig << &t;
    }
    // One statement: a terminator only at the very end.
    while (!sig.isEmpty() && sig.last()->kind == SqlToken::Terminator) sig.removeLast();
    if (sig.isEmpty()) return false;
    auto word = [&](int i) {
        const SqlToken *t = sig.at(i);
        return t->kind == SqlToken::Word ? sql.mid(t->start, t->length).toUpper() : QString();
    };
    auto isSymbol = [&](int i, QChar c) {
        return i >= 0 && i < sig.size() && sig.at(i)->kind == SqlToken::Symbol && sql.at(sig.at(i)->start) == c;
    };
    if (word(0) != QLatin1String("SELECT")) return false;
    int depth = 0;
    for (int i = 0; i < sig.size(); ++i) {
        const SqlToken *t = sig.at(i);
        if (t->kind == SqlToken::Terminator) return false;
        if (isSymbol(i, u'(')) ++depth;
        else if (isSymbol(i, u')')) --depth;
        const QString w = word(i);
        if (depth == 0) {
            static const QStringList stoppers = {"FIRST", "SKIP", "ROWS", "LIMIT", "OFFSET", "FETCH",
                                                 "FOR", "INTO", "LOCK", "WITH", "PROCEDURE"};
            if (i > 0 && stoppers.contains(w)) return false;
        }
        // FROM name( or JOIN name( is a selectable procedure or a table function.
        if ((t->kind == SqlToken::Word || t->kind == SqlToken::QuotedIdentifier) && i > 0 && isSymbol(i + 1, u'(')) {
            const QString before = word(i - 1);
            if (before == QLatin1String("FROM") || before == QLatin1String("JOIN")) return false;
        }
    }
    return true;
}

QString windowStatement(WindowDialect d, const QString &sql, const QVector<FieldType> &types,
                        const SortOrder &order, qint64 offset, int count)
{
    if (order.column < 0) return sql + limitClause(d, offset, count);
    QStringList keys;
    keys << columnRef(d, order.column) + (order.descending ? QStringLiteral(" DESC") : QString());
    // The other columns break ties, so that windows read one after the other neither repeat nor
    // skip rows whose sort values are equal.
    for (int i = 0; i < types.size(); ++i)
        if (i != order.column && !isBlob(types.at(i))) keys << columnRef(d, i);
    return derived(d, sql, int(types.size())) + QStringLiteral(" ORDER BY ") + keys.join(QStringLiteral(", "))
        + limitClause(d, offset, count);
}

// The statement without an ORDER BY at its end, which a count does not need (the server would
// sort every row for nothing).
QString withoutTrailingOrder(const QString &sql)
{
    const QVector<SqlToken> tokens = sqlTokens(sql);
    int depth = 0;
    int orderAt = -1;
    const SqlToken *previousWord = nullptr;
    for (const SqlToken &t : tokens) {
        if (t.isBlank()) continue;
        if (t.kind == SqlToken::Symbol && sql.at(t.start) == u'(') ++depth;
        else if (t.kind == SqlToken::Symbol && sql.at(t.start) == u')') --depth;
        if (t.kind == SqlToken::Word) {
            const QString w = sql.mid(t.start, t.length).toUpper();
            if (depth == 0 && w == QLatin1String("BY") && previousWord
                && sql.mid(previousWord->start, previousWord->length).toUpper() == QLatin1String("ORDER"))
                orderAt = previousWord->start;
            previousWord = &t;
        } else {
            previousWord = nullptr;
        }
    }
    return orderAt > 0 ? sql.left(orderAt) : sql;
}

QString countStatement(WindowDialect d, const QString &sql, int columns)
{
    QString inner = derived(d, withoutTrailingOrder(sql), columns);
    inner.replace(0, 8, QStringLiteral("SELECT COUNT(*)"));   // "SELECT *"
    return inner;
}

WindowedResult::WindowedResult(Connection &conn, const QString &sql, const QVector<QVariant> &values)
    : m_conn(conn), m_sql(sql), m_values(values)
{
    switch (conn.kind()) {
    case DatabaseKind::Firebird: m_dialect = WindowDialect::Firebird; break;
    case DatabaseKind::MySql: m_dialect = WindowDialect::MySql; break;
    default: throw ProgramError(QStringLiteral("This kind of database cannot read results by windows"));
    }
}

WindowedResult::~WindowedResult() = default;

void WindowedResult::setKeepCursor(bool on)
{
    m_keep = on && m_dialect == WindowDialect::Firebird;
    if (!m_keep) m_open.reset();
}

bool WindowedResult::supports(const Connection &conn)
{
    const DatabaseKind k = conn.kind();
    return k == DatabaseKind::Firebird || k == DatabaseKind::MySql;
}

const QVector<FieldDef> &WindowedResult::fields()
{
    if (m_fields.isEmpty()) rows(0, 1);
    return m_fields;
}

QVector<FieldType> WindowedResult::types()
{
    QVector<FieldType> out;
    for (const FieldDef &f : fields()) out << f.dataType;
    return out;
}

qint64 WindowedResult::count()
{
    Execution e = m_conn.execute(countStatement(m_dialect, m_sql, int(fields().size())), m_values);
    QVector<QVariant> row;
    if (!e.cursor || !e.cursor->fetch(row) || row.isEmpty())
        throw DatabaseError(QStringLiteral("The server did not count the rows"));
    const qint64 n = row.value(0).toLongLong();
    while (e.cursor->fetch(row)) {}
    return n;
}

QVector<QVector<QVariant>> WindowedResult::rows(qint64 offset, int n, const SortOrder &order)
{
    QVector<FieldType> t;
    if (order.column >= 0) t = types();
    if (m_keep) {
        // Rows skipped here cost a fetch each (some microseconds): in the statement's own order
        // the server skips a long stretch faster when the statement runs again from there; a
        // sort run again costs about as much as fetching a few hundred thousand rows.
        const qint64 skipHere = order.column >= 0 ? 100000 : 20000;
        const bool goesOn = m_open && m_openOrder == order && offset >= m_openPos && offset - m_openPos <= skipHere;
        QVector<QVector<QVariant>> out;
        try {
            if (!goesOn) {
                m_open.reset();
                QString sql = windowStatement(m_dialect, m_sql, t, order, 0, 1);
                sql.truncate(sql.lastIndexOf(u'\n'));   // no limit: from offset to the end
                Execution e = m_conn.execute(sql + QStringLiteral("\nOFFSET %1 ROWS").arg(offset), m_values);
                if (!e.cursor) throw DatabaseError(QStringLiteral("The statement returned no result set"));
                m_open = std::move(e.cursor);
                m_openOrder = order;
                m_openPos = offset;
                if (m_fields.isEmpty()) m_fields = m_open->fields();
            }
            QVector<QVariant> row;
            while (m_openPos < offset && m_open->fetch(row)) ++m_openPos;
            out.reserve(n);
            while (out.size() < n && m_openPos >= offset && m_open->fetch(row)) {
                out << row;
                ++m_openPos;
            }
        } catch (...) {
            m_open.reset();
            throw;
        }
        if (out.size() < n) m_open.reset();   // the end: its transaction is done
        return out;
    }
    Execution e = m_conn.execute(windowStatement(m_dialect, m_sql, t, order, offset, n), m_values);
    if (!e.cursor) throw DatabaseError(QStringLiteral("The statement returned no result set"));
    if (m_fields.isEmpty()) m_fields = e.cursor->fields();
    QVector<QVector<QVariant>> out;
    out.reserve(n);
    QVector<QVariant> row;
    while (e.cursor->fetch(row)) out << row;
    return out;
}

qint64 WindowedResult::positionOf(const SortOrder &order, const QVariant &value)
{
    if (order.column < 0 || order.column >= fields().size())
        throw ProgramError(QStringLiteral("A position needs a sort column"));
    QString sql = countStatement(m_dialect, m_sql, int(fields().size()));
    QString col = columnRef(m_dialect, order.column);
    if (m_dialect == WindowDialect::MySql) {
        // MySQL's derived table keeps the statement's own column names: the column goes by its
        // name, quoted.
        QString name = m_fields.at(order.column).name;
        name.replace(u'`', QStringLiteral("``"));
        col = u'`' + name + u'`';
    }
    if (value.isNull())
        sql += order.descending ? QStringLiteral(" WHERE %1 IS NOT NULL").arg(col) : QStringLiteral(" WHERE 1 = 0");
    else if (order.descending)
        sql += QStringLiteral(" WHERE %1 > ?").arg(col);
    else
        sql += QStringLiteral(" WHERE %1 < ? OR %1 IS NULL").arg(col);
    QVector<QVariant> values = m_values;
    if (!value.isNull()) values << value;
    Execution e = m_conn.execute(sql, values);
    QVector<QVariant> row;
    if (!e.cursor || !e.cursor->fetch(row)) throw DatabaseError(QStringLiteral("The server did not count the rows"));
    const qint64 n = row.value(0).toLongLong();
    while (e.cursor->fetch(row)) {}
    return n;
}

} // namespace kvarta
