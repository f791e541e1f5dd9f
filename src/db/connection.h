#pragma once
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "db/cursor.h"
#include "db/sqlparams.h"
#include "db/textcharset.h"

namespace kvarta {

// The default password for Firebird/InterBase connections: the setting "connection/defaultPassword"
// (QSettings of the application), overridden by the environment variable KVARTA_DEFAULT_PASSWORD,
// "quillmark" when neither is set.
QString defaultPassword();

// The name=value parameter list of a connection ("DriverID", "Database", "User_Name", "Password",
// "Server", "Port", "Protocol", "OSAuthent"; names compared case-insensitively) and what it turns
// into for the real drivers.
struct DriverSettings {
    QString qtDriver;          // "QMYSQL", "QODBC"; empty for Firebird (its own client library)
    QString databaseName;      // for QODBC: the whole ODBC connection string
    QString hostName;          // Firebird: empty for a local file (embedded engine)
    int port = -1;
    QString userName;
    QString password;
    QString connectOptions;
};
DriverSettings driverSettings(const QStringList &params);

// The FreeTDS ODBC connection string for SQL Server parameters. Values are braced so that ";"
// or "}" inside them cannot add or change attributes.
QString odbcConnectionString(const QStringList &params);

// The kinds of database a connection reaches, from its "DriverID" parameter.
enum class DatabaseKind { Firebird, MySql, SqlServer };
DatabaseKind databaseKindOf(const QString &driverId);

class Connection;
class ConnectionBackend;

// One user at a time. Every call that reaches the database (opening, closing, a statement, a row
// read, a batch's commit) holds the connection's use while it works, and a run's worker holds it
// around each statement it runs; the thread holding it may take it again inside. A thread that
// finds it held by another waits until it is free: the application's own thread goes on handling
// events meanwhile (windows repaint, "Stop" cancels the holder's statement), any other thread is
// blocked. A Firebird attachment must never be used by two threads at once, and a window must not
// wait inside the client library for one.
class ConnectionUse {
public:
    explicit ConnectionUse(Connection &connection);
    ~ConnectionUse();
    ConnectionUse(const ConnectionUse &) = delete;
    ConnectionUse &operator=(const ConnectionUse &) = delete;

    // Told (on the application's thread) when it starts and stops waiting for a connection that
    // another thread uses, so a window can say what it waits for. One for the program.
    static void setWaitNotice(std::function<void(bool waiting)> notice);

private:
    Connection &m_connection;
};

// One database connection. Never shows a login dialog; errors are raised as DatabaseError with
// the server's message. Firebird goes through its own client library; MySQL/MariaDB and SQL
// Server through Qt's drivers (each a backend, see db/connectionbackend.h; the rules below are
// the connection's own, the same for every kind of server).
//
// Committing: outside a batch every statement commits on its own (a statement returning rows when
// its last row has been read). Inside a batch (a script run) every statement goes through the
// run's one transaction, which is committed at least every two seconds after a data change, around
// every statement that changes the structure (Firebird checks such statements only when they are
// committed, so a failed commit is the failure of that statement), at the script's own COMMIT, and
// when the batch ends - also when it ends by an error or an abort. A failed statement does not undo
// the ones before it. ROLLBACK and SET TRANSACTION in a script act on the run's transaction.
class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject *parent = nullptr, const QString &name = QStringLiteral("FDConnection1"));
    ~Connection() override;

    // Parameter list.
    QStringList params() const { return m_params; }
    void setParams(const QStringList &params);
    void clearParams() { setParams({}); }
    void addParam(const QString &line);
    QString param(const QString &name) const;
    // "A=1;B=2" replaces all parameters.
    void setConnectionString(const QString &text);
    QString driverId() const;   // the "DriverID" parameter
    // Firebird: the character set of text in columns declared without one (CHARACTER SET NONE);
    // UTF8 unless set. Kept when the parameters change; takes effect at once.
    void setNoneCharset(const TextCharset &charset);
    const TextCharset &noneCharset() const { return m_noneCharset; }
    DatabaseKind kind() const { return databaseKindOf(driverId()); }
    // Firebird: the database is reached through a server ("host:path" or a server parameter),
    // not opened by the embedded engine.
    bool throughServer() const;

    void open();                // raises DatabaseError; emits afterConnect on success
    // Commits what a batch left open; a failed commit is raised after the connection is closed.
    void close();
    bool connected() const;

    // Names of the tables and views the table lists hold (see db/relations.h: "owner.name" where
    // the server has owners, no temporary tables); system objects too when withSystem. By name.
    QStringList tableNames(bool withSystem) const;

    // Runs one statement with "?" markers bound to values in order (a null QVariant sends NULL).
    Execution execute(const QString &sql, const QVector<QVariant> &values = {});

    // Batches (see the class comment).
    void beginBatch();
    void endBatch();            // raises DatabaseError when the final commit fails
    bool inBatch() const { return m_batch; }
    // Whether the batch's transaction is open: what ran since its last commit is not stored yet
    // (a server that goes away now rolls it back). False outside a batch.
    bool batchUncommitted() const;
    // The connection was closed while a batch was running: the rest of the batch fails, as it
    // does when a server goes away, instead of silently reconnecting (perhaps elsewhere).
    bool closedDuringBatch() const { return m_closedDuringBatch; }

    // Inside a batch, statements with parameters (SELECT, INSERT, UPDATE, DELETE, EXECUTE PROCEDURE
    // and statements with RETURNING) are kept prepared and run again with new values when the same
    // text comes back; up to size of them (0: none).
    // For a caller that runs the same few statements row after row. Firebird only; the kept
    // statements are dropped when the batch ends, at a structure change and on closing.
    void setPreparedStatementCache(int size);
    int preparedStatementCache() const { return m_preparedLimit; }

    // Firebird: the PSQL type of each "?" marker of sql as the server describes it (see
    // FbStatement::parameterDeclarations); raises DatabaseError when sql does not prepare. Empty
    // for other kinds of database.
    QStringList parameterDeclarations(const QString &sql);

    // Makes the running statement stop with an error. Safe from any thread.
    void cancelOperation();

    QSqlDatabase database() const;   // MySQL and SQL Server only
    QString connectionName() const { return m_connName; }

    // Whether a thread other than the calling one holds the connection's use now.
    bool usedElsewhere() const;

signals:
    void afterConnect();
    void afterDisconnect();
    // The use was given up while someone waited for it (emitted on the thread that gave it up).
    void useReleased();

private:
    friend class ConnectionUse;
    bool openInUse();
    bool closeInUse(std::exception_ptr &failure);
    void acquireUse();
    void releaseUse();
    void waitHandlingEvents(std::unique_lock<std::mutex> &lock);

    void commitBatch();

    QStringList m_params;
    TextCharset m_noneCharset;
    QString m_connName;
    bool m_batch = false;
    bool m_closedDuringBatch = false;
    int m_preparedLimit = 0;
    std::unique_ptr<ConnectionBackend> m_backend;   // while open

    mutable std::mutex m_useMutex;
    std::condition_variable m_useFree;
    std::thread::id m_user;
    int m_useDepth = 0;
    int m_useWaiters = 0;   // threads waiting for the use
};

// Raises DatabaseError when query or database reported an error; ConnectionLostError when the
// error says an open connection's server went away (not when connecting failed: connected false).
[[noreturn]] void raiseDatabaseError(const QSqlError &error, const QString &context = {}, bool connected = true);

} // namespace kvarta
