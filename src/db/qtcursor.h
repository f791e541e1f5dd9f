#pragma once
#include <QSqlQuery>
#include <memory>

#include "db/cursor.h"

namespace kvarta {

// Runs statements through Qt's SQL drivers (MySQL/MariaDB and SQL Server).
enum class QtDialect { MySql, SqlServer };

// Runs positional SQL with the values bound in order (a null QVariant sends NULL). A statement
// returning rows gives a cursor; otherwise the affected rows are counted when countRows is set.
Execution executeQt(const QSqlDatabase &db, QtDialect dialect, const QString &sql, const QVector<QVariant> &values,
                    bool countRows);

} // namespace kvarta
