/*
 * Builds the driver parameter lists for SQL Server and MySQL from separately given values,
 * splitting an optional port off the MySQL server text.
 */
#include "db/connectparams.h"

namespace kvarta {

QStringList mssqlParams(const QString &server, const QString &database, const QString &user,
                        const QString &password)
{
    return {QStringLiteral("DriverID=MSSQL"), QStringLiteral("Server=") + server, QStringLiteral("Database=") + database,
            QStringLiteral("User_name=") + user, QStringLiteral("PASSWORD=") + password};
}

QStringList mysqlParams(const QString &server, const QString &database, const QString &user,
                        const QString &password)
{
    QString host = server;
    QString port = QStringLiteral("3306");
    // Exactly one colon is required, so an IPv6 address such as "::1" stays whole. "db1:3307"
    // gives host "db1" and port "3307"; "db1:abc" or "db1:70000" fails the range test and stays
    // the host as written, with port 3306.
    if (server.count(u':') == 1) {
        const QString tail = server.mid(server.indexOf(u':') + 1);
        bool ok = false;
        const int n = tail.toInt(&ok);
        if (ok && n > 0 && n < 65536) {
            host = server.left(server.indexOf(u':'));
            port = tail;
        }
    }
    return {QStringLiteral("DriverID=MySQL"), QStringLiteral("Database=") + database,
            QStringLiteral("User_Name=") + user, QStringLiteral("Password=") + password,
            QStringLiteral("Server=") + host, QStringLiteral("Port=") + port};
}

} // namespace kvarta
