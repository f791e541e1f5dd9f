#pragma once
// The part of a Connection that speaks to one kind of server: Firebird through its own client
// library (connection_firebird.cpp), MySQL/MariaDB and SQL Server through Qt's drivers
// (connection_qtdriver.cpp). Used by Connection only.
//
// The rules every kind of server shares stay in Connection: the connection's use, what a batch
// is, when the batch's transaction is committed (every two seconds after a data change, when the
// batch ends, on closing), the checks before a statement is sent. A backend runs statements
// (committing each on its own outside a batch), keeps the batch's transaction and says how long
// it has been open.
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

#include "db/cursor.h"
#include "db/textcharset.h"

namespace kvarta {

class Connection;
struct DriverSettings;

class ConnectionBackend {
public:
    virtual ~ConnectionBackend() = default;   // drops what is still open (after Connection committed)
    ConnectionBackend() = default;
    ConnectionBackend(const ConnectionBackend &) = delete;
    ConnectionBackend &operator=(const ConnectionBackend &) = delete;

    virtual bool connected() const = 0;
    // Runs one statement (the connection checked it and holds its use): outside a batch it
    // commits on its own; inside a batch (Connection::inBatch) it goes through the batch's
    // transaction, which the backend opens when the statement needs one and may commit around
    // statements its server cannot run inside it.
    virtual Execution execute(const QString &sql, const QVector<QVariant> &values) = 0;

    // The batch's transaction.
    virtual bool transactionOpen() const = 0;
    // Commits it; nothing when none is open. Raises DatabaseError.
    virtual void commitTransaction() = 0;
    // Milliseconds since the open transaction was started; -1 when none is open.
    qint64 transactionAge() const { return transactionOpen() ? m_sinceStart.elapsed() : -1; }

    // Statements kept prepared for the batch (Connection::setPreparedStatementCache) are dropped.
    virtual void dropPrepared() {}
    // See Connection::parameterDeclarations.
    virtual QStringList parameterDeclarations(const QString &) { return {}; }
    // See Connection::cancelOperation: safe from any thread.
    virtual void cancel() {}
    virtual void setNoneCharset(const TextCharset &) {}

protected:
    // A backend calls it when it starts the batch's transaction.
    void transactionStarted() { m_sinceStart.start(); }

private:
    QElapsedTimer m_sinceStart;
};

// Open the connection's backend or raise DatabaseError. owner is the connection driving it.
std::unique_ptr<ConnectionBackend> openFirebirdBackend(Connection &owner, const DriverSettings &settings,
                                                       const TextCharset &noneCharset);
std::unique_ptr<ConnectionBackend> openQtDriverBackend(Connection &owner, const DriverSettings &settings);

} // namespace kvarta
