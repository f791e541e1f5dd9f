#pragma once
// Whether the connected server tells table names apart by case. MySQL/MariaDB on Linux
// (lower_case_table_names = 0) keeps each table in a file of its own name, so "T" and "t" are two
// tables there; Firebird folds unquoted names to upper case and SQL Server compares them without
// case, so an upper-cased name finds the table on those.
namespace kvarta {

class Connection;

// False when conn is null or not connected.
bool tableNamesCaseSensitive(Connection *conn);

} // namespace kvarta
