// A connection's backend through Qt's SQL drivers: MySQL/MariaDB (QMYSQL) and SQL Server (QODBC
// with FreeTDS). Inside a batch, data changes go through one transaction; any other statement
// commits it first and runs on its own (these servers commit structure changes themselves).
#include <QSqlDatabase>
#include <QSqlError>

#include "db/connection.h"
#include "db/connectionbackend.h"
#include "db/qtcursor.h"
#include "db/sqlparams.h"
#include "util/errors.h"

namespace kvarta {

namespace {

class QtDriverBackend : public ConnectionBackend {
public:
    QtDriverBackend(Connection &owner, QtDialect dialect) : m_owner(owner), m_dialect(dialect) {}
    ~QtDriverBackend() override;

    bool connected() const override { return database().isOpen(); }
    Execution execute(const QString &sql, const QVector<QVariant> &values) override;
    bool transactionOpen() const override { return m_transaction; }
    void commitTransaction() override;

private:
    QSqlDatabase database() const { return m_owner.database(); }

    Connection &m_owner;
    const QtDialect m_dialect;
    bool m_transaction = false;   // the batch's transaction is open
};

QtDriverBackend::~QtDriverBackend()
{
    // What is still open is rolled back by the server. (The connection's name stays registered
    // until the Connection goes: database() keeps giving the closed database.)
    database().close();
}

Execution QtDriverBackend::execute(const QString &sql, const QVector<QVariant> &values)
{
    const StatementKind kind = statementKind(sql);
    if (m_owner.inBatch()) {
        if (kind == StatementKind::Dml) {
            if (!m_transaction && database().transaction()) {
                m_transaction = true;
                transactionStarted();
            }
        } else {
            commitTransaction();
        }
    }
    return executeQt(database(), m_dialect, sql, values, kind == StatementKind::Dml);
}

void QtDriverBackend::commitTransaction()
{
    if (!m_transaction) return;
    m_transaction = false;
    QSqlDatabase db = database();
    if (!db.commit()) {
        const QSqlError err = db.lastError();
        db.rollback();
        raiseDatabaseError(err, QStringLiteral("Commit failed"));
    }
}

} // namespace

std::unique_ptr<ConnectionBackend> openQtDriverBackend(Connection &owner, const DriverSettings &s)
{
    const QString name = owner.connectionName();
    if (QSqlDatabase::contains(name)) QSqlDatabase::removeDatabase(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(s.qtDriver, name);
    if (!db.isValid())
        throw DatabaseError(QStringLiteral("The database driver %1 is not available").arg(s.qtDriver));
    db.setDatabaseName(s.databaseName);
    db.setHostName(s.hostName);
    if (s.port > 0) db.setPort(s.port);
    db.setUserName(s.userName);
    db.setPassword(s.password);
    db.setConnectOptions(s.connectOptions);
    if (!db.open()) {
        const QSqlError err = db.lastError();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        raiseDatabaseError(err, {}, false);
    }
    return std::make_unique<QtDriverBackend>(owner, owner.kind() == DatabaseKind::MySql ? QtDialect::MySql
                                                                                          : QtDialect::SqlServer);
}

} // namespace kvarta
