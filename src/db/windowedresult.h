#pragma once
// Reading a SELECT's rows by windows: the server counts the rows and sends any stretch of them in
// a given order, so a grid can show the end of a million-row result without reading the rows on
// the way. Plain synchronous calls on one connection; whoever wants them off the window's thread
// gives this class a connection of its own there.
#include <QString>
#include <QVariant>
#include <QVector>

#include "db/fieldtype.h"

namespace kvarta {

class Connection;

// The SQL dialects that can cut a window out of a result.
enum class WindowDialect { Firebird, MySql };

// The order of a windowed result: a column (0-based) ascending or descending, or the statement's
// own order (column -1). NULLs come first ascending and last descending, as both servers sort them.
struct SortOrder {
    int column = -1;
    bool descending = false;
    bool operator==(const SortOrder &o) const { return column == o.column && descending == o.descending; }
    bool operator!=(const SortOrder &o) const { return !(*this == o); }
};

// Whether a statement (with "?" markers) can be read by windows: one SELECT with no limit of its
// own (FIRST, SKIP, ROWS, LIMIT, OFFSET, FETCH), no locking clause (FOR UPDATE, WITH LOCK, LOCK IN
// SHARE MODE), no INTO and no selectable procedure in its FROM (each window would run it again).
// Anything else is read forward once.
bool isWindowable(const QString &sql);

// The statements sent to the server. columns is the number of result columns (Firebird names them
// C1..Cn in the derived table, so that duplicate or unnamed columns of the statement do not
// matter); types are the columns' types, used to leave blobs out of the tie-break of a sort.
QString windowStatement(WindowDialect d, const QString &sql, const QVector<FieldType> &types,
                        const SortOrder &order, qint64 offset, int count);
QString countStatement(WindowDialect d, const QString &sql, int columns);

// A SELECT read by windows on one connection. The statement runs again for every call, so what
// other transactions commit in between shows up (the read sees committed data).
class WindowedResult {
public:
    // sql has "?" markers bound to values in order; raises ProgramError for a connection kind
    // without windows (SQL Server).
    WindowedResult(Connection &conn, const QString &sql, const QVector<QVariant> &values);

    static bool supports(const Connection &conn);

    // The result columns (read with the first window when not known yet).
    const QVector<FieldDef> &fields();
    void setFields(const QVector<FieldDef> &f) { m_fields = f; }

    qint64 count();
    // Rows [offset, offset + n) in the given order; fewer at the end.
    QVector<QVector<QVariant>> rows(qint64 offset, int n, const SortOrder &order = {});
    // The position (0-based) in the given order where value would stand: the number of rows whose
    // sort column is below it (descending: above it), NULLs included where the order puts them.
    qint64 positionOf(const SortOrder &order, const QVariant &value);

    WindowDialect dialect() const { return m_dialect; }
    const QString &sql() const { return m_sql; }
    const QVector<QVariant> &values() const { return m_values; }

private:
    QVector<FieldType> types();
    Connection &m_conn;
    QString m_sql;
    QVector<QVariant> m_values;
    WindowDialect m_dialect;
    QVector<FieldDef> m_fields;
};

} // namespace kvarta
