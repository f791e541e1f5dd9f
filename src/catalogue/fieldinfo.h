#pragma once
#include <QString>
#include <QStringList>

#include "db/fieldtype.h"

namespace kvarta {

// Program-wide field-type name of a result column's data type: "VARCHAR", "SMALLINT", "INTEGER",
// "BOOLEAN", "FLOAT", "BLOB", "MEMO" or "Unknown".
QString AnyFieldType(FieldType pdbtipus);

// DDL type name of a Firebird catalogue type name (trimmed): VARYING, LONG, SHORT and DOUBLE are
// renamed, every other name passes unchanged.
QString IBFieldType(const QString &pdbtipus);

// Upper-case SYSTYPES name of an SQL Server type id, "Unknown" when there is none (q_MStype is
// left open).
QString MSFieldType(int pdbtipus);

// Whether the Firebird domain is declared NOT NULL.
bool IBDomainNotNull(const QString &pdomain);

// One column of one table: whether it exists, its length (whossz), database type name (wtipus)
// and whether it refuses NULL (wnotnull). A missing column gives false, 0, "nil" and leaves
// wnotnull alone. FieldInfo picks the catalogue by the driver id: Firebird for "IB",
// information_schema for "MySQL" (type names as DATA_TYPE upper-cased), the SQL Server catalogue
// for every other driver (a server without it raises DatabaseError).
bool IBFieldInfo(const QString &ptable, const QString &pfield, int &whossz, QString &wtipus, bool &wnotnull);
bool MSFieldInfo(const QString &ptable, const QString &pfield, int &whossz, QString &wtipus, bool &wnotnull);
bool MYFieldInfo(const QString &ptable, const QString &pfield, int &whossz, QString &wtipus, bool &wnotnull);
bool FieldInfo(const QString &ptable, const QString &pfield, int &whossz, QString &wtipus, bool &wnotnull);

// The columns of a table whose value the database computes (Firebird COMPUTED BY, MySQL and
// MariaDB generated columns, SQL Server computed columns), in catalogue order; such a column is
// shown but never written. Empty without a connection or for a table without any.
QStringList ComputedColumns(const QString &ptable);

// Primary-key columns of a table joined by "," in key order, empty when none; pkeynum is their
// number. On SQL Server only a key index named "PK_" + table is found; on MySQL the PRIMARY
// key of the connected database's table.
QString Kulcs(const QString &ptablename, int &pkeynum);

// The columns of a MySQL table of the connected database, in their order.
QStringList MYTableColumns(const QString &ptable);

} // namespace kvarta
