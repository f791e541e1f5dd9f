#pragma once
#include <QSqlDatabase>
#include <QString>

namespace kvarta {

// Data changes of a script sent straight through the Firebird client on the connection's own
// attachment, in a transaction of their own: Qt's driver spends more time per statement than the
// server does on a single-row INSERT. Only statements without parameters and without output go
// this way; everything else uses the Qt driver.
class FirebirdDirect {
public:
    explicit FirebirdDirect(const QSqlDatabase &db);
    ~FirebirdDirect();
    FirebirdDirect(const FirebirdDirect &) = delete;
    FirebirdDirect &operator=(const FirebirdDirect &) = delete;

    bool valid() const { return m_db != 0; }
    bool inTransaction() const { return m_tr != 0; }
    void begin();                          // starts the transaction when there is none
    qint64 execute(const QString &sql);    // rows inserted, updated or deleted; raises DatabaseError
    void commit();                         // raises DatabaseError
    void rollback();

    // Whether a statement of the data-change kind can go this way.
    static bool suitable(const QString &sql);

private:
    unsigned int m_db = 0;   // isc_db_handle
    unsigned int m_tr = 0;   // isc_tr_handle
    unsigned int m_stmt = 0; // isc_stmt_handle
};

} // namespace kvarta
