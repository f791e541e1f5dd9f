#pragma once
// Which relations (tables and views) a database has and what each one is: the one rule behind the
// table lists, the Objects panel, completion and the existence checks, for every kind of server.
#include <QString>
#include <QStringList>
#include <QVector>

#include "db/connection.h"

namespace kvarta {

// Table: keeps its rows for everybody - Firebird's persistent, external and monitoring (MON$)
//   tables, MariaDB's base and system-versioned tables, SQL Server's user tables (a temporal
//   table's history table too).
// TemporaryTable: keeps its rows for one connection or transaction - Firebird's global temporary
//   tables, MariaDB's temporary tables where the server lists them (11.2 and later; earlier ones
//   list none). SQL Server keeps its temporary tables in tempdb, outside every database's list.
// View: a stored query.
// Not relations: MariaDB's sequences (a kind of their own), synonyms.
enum class RelationKind { Table, View, TemporaryTable };

struct Relation {
    QString name;        // as the lists show it: "schema.name" on SQL Server
    QString shortName;   // the name alone (SQL Server's without its schema)
    RelationKind kind = RelationKind::Table;
    bool system = false;   // the server's own: Firebird's RDB$/MON$/SEC$ relations, SQL Server's shipped ones
    bool operator==(const Relation &o) const
    {
        return name == o.name && shortName == o.shortName && kind == o.kind && system == o.system;
    }
};

// The statement whose rows are the database's relations, system ones too, in the columns
// REL_NAME (as listed), REL_SHORT (the name alone), REL_KIND ("T" table, "V" view, "G" temporary
// table) and REL_SYSTEM (1 for the server's own). Without ORDER BY, so that a caller can filter it
// as a derived table.
QString relationsSql(DatabaseKind db);

// The kind of a REL_KIND code.
RelationKind relationKindOf(const QString &code);

// Every relation of the connected database, ordered by name. Raises DatabaseError.
QVector<Relation> readRelations(Connection &connection);

// What the table lists ("Tables", "Save database", the structure script) hold: tables and views,
// the server's own only when withSystem; temporary tables are never listed there (their rows
// belong to a connection, and a working table of the import is one of them).
bool inTableLists(const Relation &relation, bool withSystem);
QStringList tableListNames(const QVector<Relation> &relations, bool withSystem);

} // namespace kvarta
