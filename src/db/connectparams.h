#pragma once
// Connection parameters typed on the "Open Database" page, as the data-access layer takes them.
#include <QString>
#include <QStringList>

namespace kvarta {

// "DriverID=MSSQL", "Server=", "Database=", "User_name=", "PASSWORD=" in this order. Given as a
// list (not one ";"-separated text), so a ";" inside a value cannot shift or add parameters.
QStringList mssqlParams(const QString &server, const QString &database, const QString &user,
                        const QString &password);

// "DriverID=MySQL", "Database=", "User_Name=", "Password=", "Server=", "Port=" in this order.
// The port is 3306 unless the server is written "host:port" (one colon, digits after it).
QStringList mysqlParams(const QString &server, const QString &database, const QString &user,
                        const QString &password);

} // namespace kvarta
