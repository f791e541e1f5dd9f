#pragma once
#include <QString>

namespace kvarta {

// Builds in da().q_sql, one line per item, a CREATE TABLE statement that recreates the columns
// of pfrom under the name pto (pfrom when pto is empty and pdoit is false), with the primary key
// when pkulcsis, and executes it when pdoit. The statement stays in q_sql. Returns false when
// pfrom has no columns (q_sql untouched) and, from TableClone, for a driver other than "IB" and
// "MSSQL". Errors of the catalogue or of the execution are raised as DatabaseError.
// ptemporary: on Firebird a global temporary table whose rows belong to the connection that wrote
// them (ON COMMIT PRESERVE ROWS) and go with it; ignored on SQL Server.
bool TableClone(const QString &pfrom, const QString &pto, bool pdoit, bool pkulcsis, bool ptemporary = false);
bool IBTableClone(const QString &pfrom, const QString &pto, bool pdoit, bool pkulcsis, bool ptemporary = false);
bool MSTableClone(const QString &pfrom, const QString &pto, bool pdoit, bool pkulcsis);

} // namespace kvarta
