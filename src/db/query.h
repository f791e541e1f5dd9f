#pragma once
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>
#include <optional>

#include "db/connection.h"
#include "db/cursor.h"
#include "db/fieldtype.h"

namespace kvarta {

class Connection;

// One named parameter of a query (":name" in its text).
struct QueryParam {
    QString name;
    QVariant value;        // a null QVariant with isNull = true sends SQL NULL
    bool isNull = true;
    FieldType dataType = FieldType::ftUnknown;   // follows the value; ftString for an explicit null string
};

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;   // a text value matches the start of the field's text
};

// A query component: SQL text kept as lines, named parameters, a result cursor over lazily
// fetched rows, and the notifications bound controls listen to.
class Query : public QObject {
    Q_OBJECT
public:
    explicit Query(QObject *owner = nullptr, const QString &componentName = {});
    ~Query() override;

    Connection *connection() const { return m_conn; }
    void setConnection(Connection *c);

    // SQL text. Changing it closes the query; parameters are rebuilt from the markers, keeping the
    // values of names that stay.
    const QStringList &sql() const { return m_sql; }
    void setSql(const QStringList &lines);
    void setSqlText(const QString &text);
    void setSqlLine(int index, const QString &line);   // index may be == size() to append
    void clearSql() { setSql({}); }
    QString sqlText() const { return m_sql.join(u'\n'); }

    // Parameters.
    QVector<QueryParam> &params() { return m_params; }
    const QVector<QueryParam> &params() const { return m_params; }
    QueryParam *findParam(const QString &name);
    QueryParam &paramByName(const QString &name);          // raises ProgramError when unknown
    void setParamValue(const QString &name, const QVariant &value);
    void setParamNull(const QString &name);                 // an input string parameter with SQL NULL

    // Running.
    void open();        // a statement returning rows; raises DatabaseError
    void execSql();     // any statement; raises DatabaseError
    void close();
    bool active() const { return m_active; }
    // All rows of the result, not just the fetched ones: the rest are read. -1 for a unidirectional
    // query that has not read its last row.
    int recordCount();
    int rowsAffected() const { return m_rowsAffected; }

    // Result columns.
    const QVector<FieldDef> &fields() const { return m_fields; }
    int fieldCount() const { return int(m_fields.size()); }
    int fieldIndex(const QString &name) const;   // case-insensitive; -1 when none
    int fieldIndexOrThrow(const QString &name) const;

    // Values of the current row.
    QVariant value(int column) const;
    QVariant value(const QString &name) const { return value(fieldIndexOrThrow(name)); }
    bool isNull(int column) const;
    bool isNull(const QString &name) const { return isNull(fieldIndexOrThrow(name)); }
    QString asString(int column) const;
    QString asString(const QString &name) const { return asString(fieldIndexOrThrow(name)); }
    static QString displayText(const QVariant &v, FieldType type);

    // Cursor. eof() is true after next() on the last row and on an empty result.
    void first();
    void next();
    void prior();
    void last();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty();
    int recNo() const { return m_row; }             // 0-based current row, -1 when none
    bool moveTo(int row);                            // false when there is no such row
    bool locate(const QStringList &fieldNames, const QVariantList &values, LocateOptions options = {});

    // A unidirectional query keeps only the rows around the current one: for walking a large
    // result once from first to last (exports) without holding it in memory. It cannot go back.
    void setUnidirectional(bool on) { m_unidirectional = on; }
    bool unidirectional() const { return m_unidirectional; }

    // Paged reading: a SELECT that can be cut into windows (isWindowable) is read a page at a time,
    // each page a statement of its own (the first small, so that the first rows come at once),
    // and its record count is asked of the server instead of reading every row. A statement that
    // cannot be cut is read forward as usual. For the result grid of a workbench, where a SELECT
    // may return millions of rows.
    void setPaged(bool on) { m_paged = on; }
    bool paged() const { return m_paged; }
    bool readByPages() const { return m_active && m_pagedNow; }
    // The next open of a paged query starts reading at this row (0-based) and makes it current,
    // as if it had jumped there: for reopening at a row whose place the server told.
    void setStartRow(int row) { m_startRow = row; }
    // The record count when known without reading (all rows read, or counted by the server), else -1.
    qint64 knownRecordCount() const;
    // A result read by pages counted by its caller another way (a COUNT of the same rows): taken
    // as the server's count, so that nobody counts it again.
    void setKnownRecordCount(qint64 count);
    // The statement as sent: "?" markers and the values bound to them.
    const QString &positionalSql() const { return m_positional; }
    QVector<QVariant> boundValues() const;

    // Lazily fetched rows, for grids.
    int fetchedCount() const { return m_base + int(m_rows.size()); }
    // The first row held in memory: rows before it were let go (unidirectional) or jumped over
    // (read by pages); a paged query reads them again when asked.
    int firstHeldRow() const { return m_base; }
    bool allFetched() const { return m_allFetched; }
    int fetchMore(int count);                        // returns the number of rows added
    QVariant valueAt(int row, int column) const;

    // Bound controls.
    void disableControls() { ++m_disabled; }
    void enableControls();
    bool controlsDisabled() const { return m_disabled > 0; }

signals:
    void afterOpen();
    void afterClose();
    void afterScroll();
    void rowsAboutToBeAppended(int first, int last);
    void rowsAppended();
    void controlsEnabled();   // bound controls should show the current state again
    void recordCountKnown(qint64 count);   // the server counted a result read by pages

private:
    void reparse();
    void run(bool wantRows);
    bool ensureRow(int row);
    void jumpTo(int row);
    void setRow(int row);
    void requireActive() const;

    QPointer<Connection> m_conn;
    QStringList m_sql;
    QVector<QueryParam> m_params;
    QString m_positional;
    QVector<int> m_markerParams;
    std::unique_ptr<Cursor> m_cursor;
    QVector<FieldDef> m_fields;
    QVector<QVector<QVariant>> m_rows;   // rows m_base, m_base + 1, ... of the result
    int m_base = 0;
    bool m_unidirectional = false;
    bool m_active = false;
    bool m_allFetched = true;
    int m_rowsAffected = 0;
    int m_row = -1;
    bool m_eof = true;
    bool m_bof = true;
    int m_disabled = 0;
    bool m_paged = false;
    bool m_pagedNow = false;     // the open result is read by pages
    int m_pageSize = 0;
    int m_pageRead = 0;          // rows read of the current page
    qint64 m_serverCount = -1;
    int m_startRow = 0;
};

// Bound controls stay quiet for as long as it lives: disableControls() now, enableControls() on
// every way out (the query's counter keeps nested ones right).
class ControlsDisabled {
public:
    explicit ControlsDisabled(Query &q) : m_q(q) { m_q.disableControls(); }
    ~ControlsDisabled() { m_q.enableControls(); }
    ControlsDisabled(const ControlsDisabled &) = delete;
    ControlsDisabled &operator=(const ControlsDisabled &) = delete;

private:
    Query &m_q;
};

} // namespace kvarta
