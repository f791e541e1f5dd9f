#pragma once
#include <QString>
#include <QVariant>
#include <QVector>
#include <deque>
#include <functional>
#include <memory>

#include "db/cursor.h"
#include "db/textcharset.h"

namespace kvarta {

// Firebird through its own client library (the ISC API of libfbclient): a local file is opened
// by the embedded engine, "host:path" (or "host/port:path") by the server. Every text goes in and
// comes out as UTF-8, so columns with a declared character set keep every character; text of
// columns in NONE goes in and comes out in the attachment's TextCharset. Scaled integers (NUMERIC/DECIMAL) come out as their
// exact text with exactly their scale, never through a double.

class FbAttachment {
public:
    FbAttachment() = default;
    ~FbAttachment();   // detaches; never throws
    FbAttachment(const FbAttachment &) = delete;
    FbAttachment &operator=(const FbAttachment &) = delete;

    // database: a local path, or "host:path" / "host/port:path". Raises DatabaseError.
    void attach(const QString &database, const QString &user, const QString &password);
    void detach() noexcept;
    bool attached() const { return m_db != 0; }
    // The character set of text in NONE columns (UTF8 unless set).
    void setNoneCharset(const TextCharset &charset) { m_none = charset; }
    const TextCharset &noneCharset() const { return m_none; }
    unsigned int *handle() { return &m_db; }
    // Makes the statement running on this attachment stop with an error. Safe from any thread.
    void cancel() noexcept;

private:
    unsigned int m_db = 0;
    TextCharset m_none;
};

class FbTransaction {
public:
    explicit FbTransaction(FbAttachment &att) : m_att(att) {}
    ~FbTransaction();   // rolls back what is still open; never throws
    FbTransaction(const FbTransaction &) = delete;
    FbTransaction &operator=(const FbTransaction &) = delete;

    void start();                                    // read committed, waits on locks
    void startWith(const QString &setTransaction);   // a "SET TRANSACTION ..." statement
    void commit();        // raises DatabaseError; the transaction is rolled back when it fails
    void rollback() noexcept;
    bool active() const { return m_tr != 0; }
    unsigned int *handle() { return &m_tr; }

private:
    FbAttachment &m_att;
    unsigned int m_tr = 0;
};

// Statement types the client reports (isc_info_sql_stmt_...).
enum class FbStatementType { Select = 1, Insert, Update, Delete, Ddl, GetSegment, PutSegment, ExecProcedure,
                             StartTransaction, Commit, Rollback, SelectForUpdate, SetGenerator, Savepoint };

class FbStatement {
public:
    explicit FbStatement(FbAttachment &att);
    ~FbStatement();
    FbStatement(const FbStatement &) = delete;
    FbStatement &operator=(const FbStatement &) = delete;

    // Prepares a statement on this handle (a handle is reused from one statement to the next).
    void prepare(FbTransaction &tr, const QString &sql);   // raises DatabaseError
    FbStatementType type() const { return m_type; }
    bool opensCursor() const { return m_type == FbStatementType::Select || m_type == FbStatementType::SelectForUpdate; }
    bool hasOutput() const;
    int parameterCount();
    // The PSQL type of each "?" marker as the server described it ("NUMERIC(18, 2)", "VARCHAR(40)
    // CHARACTER SET UTF8 COLLATE UNICODE_CI"), for declaring the same parameter elsewhere (an
    // EXECUTE BLOCK's inputs). textClause gives the " CHARACTER SET ... COLLATE ..." of a charset and
    // collation id. An empty text for a marker whose type cannot be declared.
    QStringList parameterDeclarations(const std::function<QString(int charset, int collation)> &textClause);

    // Values for the "?" markers in order; a null QVariant sends NULL.
    void bind(FbTransaction &tr, const QVector<QVariant> &values);
    // Runs it: a cursor is opened for a SELECT; a statement returning one row (EXECUTE PROCEDURE,
    // RETURNING) has that row ready for fetch().
    void execute(FbTransaction &tr);
    qint64 rowsAffected();
    QVector<FieldDef> fields() const;
    bool fetch(FbTransaction &tr, QVector<QVariant> &row);   // raises DatabaseError
    void free() noexcept;
    // Keeps the prepared statement for running it again: its cursor is closed and its parameters
    // get back the types the server described for them.
    void rearm() noexcept;

private:
    struct Sqlda;
    QVariant value(FbTransaction &tr, int column) const;
    void describeParameters();

    FbAttachment &m_att;
    unsigned int m_stmt = 0;
    FbStatementType m_type = FbStatementType::Select;
    std::unique_ptr<Sqlda> m_in;
    std::unique_ptr<Sqlda> m_out;
    bool m_singleton = false;      // the one output row of execute2 waits to be fetched
    bool m_cursorOpen = false;
    bool m_described = false;      // the input parameters were described
};

// The rows of a Firebird statement. The cursor either owns its transaction (outside a script
// run: committed when the last row has been read, so a grid can read lazily) or reads through the
// run's transaction. Before that transaction ends, the owner calls drain(): the remaining rows are
// read into memory, so nothing is lost and no cursor outlives its transaction.
class FbCursor : public Cursor {
public:
    FbCursor(std::unique_ptr<FbStatement> st, FbTransaction *sharedTr, std::unique_ptr<FbTransaction> ownTr,
             std::function<void(FbCursor *)> onFinish);
    ~FbCursor() override;
    bool fetch(QVector<QVariant> &row) override;
    void drain();        // raises DatabaseError
    void release() noexcept;   // drop statement and transaction; the rows end here
    // The connection closes under the cursor: rows read into memory can still be read, then
    // reading fails as it does when a server goes away.
    void abandon() noexcept;
    bool usesTransaction(const FbTransaction *tr) const { return m_statement && m_tr == tr; }
    // When the rows end, the statement goes to recycle (still prepared) instead of being freed.
    void setRecycle(std::function<void(std::unique_ptr<FbStatement>)> recycle) { m_recycle = std::move(recycle); }

private:
    void finish();   // end of rows: free the statement, commit an own transaction

    std::unique_ptr<FbStatement> m_statement;
    std::unique_ptr<FbTransaction> m_ownTr;
    FbTransaction *m_tr = nullptr;
    std::deque<QVector<QVariant>> m_buffered;
    std::function<void(FbCursor *)> m_onFinish;
    std::function<void(std::unique_ptr<FbStatement>)> m_recycle;
    bool m_abandoned = false;
    void dropStatement() noexcept;
};

// Bytes a character takes in a Firebird character set (by its id).
// The message for a database file that another process's engine holds open.
QString lockedDatabaseMessage(const QString &database);

int firebirdBytesPerCharacter(int charsetId);
// A text in a Firebird character set as it arrives over a UTF8 attachment; none decodes NONE.
QString firebirdText(const char *data, int size, int charsetId, const TextCharset &none);

} // namespace kvarta
