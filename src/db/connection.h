#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>
#include <memory>

#include "db/sqlparams.h"

namespace kvarta {

// The default password for Firebird/InterBase connections: the setting "connection/defaultPassword"
// (QSettings of the application), overridden by the environment variable KVARTA_DEFAULT_PASSWORD,
// "quillmark" when neither is set.
QString defaultPassword();

// The name=value parameter list of a connection ("DriverID", "Database", "User_Name", "Password",
// "Server", "Port", "Protocol", "OSAuthent"; names compared case-insensitively) and what it turns
// into for the real drivers.
struct DriverSettings {
    QString qtDriver;          // "QIBASE", "QMYSQL", "QODBC"
    QString databaseName;      // for QODBC: the whole ODBC connection string
    QString hostName;          // empty: Firebird embedded engine
    int port = -1;
    QString userName;
    QString password;
    QString connectOptions;
};
DriverSettings driverSettings(const QStringList &params);

// The FreeTDS ODBC connection string for SQL Server parameters. Values are braced so that ";"
// or "}" inside them cannot add or change attributes.
QString odbcConnectionString(const QStringList &params);

// One database connection. Never shows a login dialog; errors are raised as DatabaseError with
// the server's message.
//
// Committing: outside a batch every statement commits on its own. Inside a batch (the script
// runner) data changes share one transaction that is committed at least every two seconds, before
// every statement that is not a data change (DDL must be committed before the new object can be
// used, and a SELECT must see what the script did), and when the batch ends - also when it ends
// by an error or an abort. A failed statement does not undo the ones before it.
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

    void open();                // raises DatabaseError; emits afterConnect on success
    void close();
    bool connected() const;

    // Names of tables and views ("owner.name" where the server has owners); system objects too
    // when withSystem. Sorted as the server returns them.
    QStringList tableNames(bool withSystem) const;

    // Batches (see the class comment).
    void beginBatch();
    void endBatch();
    bool inBatch() const { return m_batch; }
    // Called by Query before it runs a statement of the given kind.
    void prepareFor(StatementKind kind);
    // Called by Query after a data change ran inside a batch.
    void afterStatement();
    // Inside a Firebird batch, data changes without parameters go straight through the client
    // library (see FirebirdDirect); returns the affected rows.
    bool executesDirectly(const QString &sql, bool hasParams) const;
    qint64 executeDirectly(const QString &sql);

    QSqlDatabase database() const;
    QString connectionName() const { return m_connName; }

signals:
    void afterConnect();
    void afterDisconnect();

private:
    void commitBatchTransaction();
    QStringList m_params;
    QString m_connName;
    bool m_batch = false;
    bool m_batchTransaction = false;
    QElapsedTimer m_sinceCommit;
    std::unique_ptr<class FirebirdDirect> m_direct;
};

// Raises DatabaseError when query or database reported an error.
[[noreturn]] void raiseDatabaseError(const QSqlError &error, const QString &context = {});

} // namespace kvarta
