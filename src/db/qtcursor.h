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

// A SELECT on MySQL read through the binary protocol whatever its columns (statements with a FLOAT
// column are always read so); null when the statement cannot be prepared. For comparing the two.
std::unique_ptr<Cursor> selectThroughMysqlBinary(const QSqlDatabase &db, const QString &sql);

} // namespace kvarta
