#pragma once
// The objects of the connected database by kind (tables, views, procedures, triggers, sequences,
// domains) and the columns of one table, read straight from the server's catalogue through a
// Connection. No window and no data module: the object tree and the command area's completion
// both use it, and each read is one statement.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include "db/connection.h"
#include "db/relations.h"

namespace kvarta {

// Table, View and TemporaryTable are the relation kinds of db/relations.h, by its one rule.
enum class ObjectKind { Table, View, TemporaryTable, Procedure, Trigger, Sequence, Domain };

// Every kind, in the order a tree shows them.
const QVector<ObjectKind> &allObjectKinds();

// The heading of a kind's group: "Tables", "Views", "Temporary tables", "Procedures", "Triggers", "Sequences"
// ("Generators" on Firebird, where they are called so), "Domains" ("Types" on SQL Server, whose
// user-defined types play that part).
QString objectKindTitle(ObjectKind kind, DatabaseKind db);

// One column of a table or view: its name, its type as the server declares it ("VARCHAR(40)",
// "NUMERIC(15,2)", "int(11)", "nvarchar(50)") and whether it refuses NULL.
// domain: the Firebird domain the column is declared with; empty for a plain type.
struct CatalogueColumn {
    QString name;
    QString type;
    bool notNull = false;
    QString domain;
    bool operator==(const CatalogueColumn &o) const
    {
        return name == o.name && type == o.type && notNull == o.notNull && domain == o.domain;
    }
};

class ObjectCatalogue {
public:
    explicit ObjectCatalogue(Connection &connection) : m_conn(connection) {}

    // Whether the database kind has objects of this kind at all (MySQL has no domains and no
    // sequences table of its own before MariaDB 10.3; it gives none rather than an error; SQL
    // Server's temporary tables live in tempdb).
    static bool hasKind(DatabaseKind db, ObjectKind kind);

    // The statement listing the names of one kind other than a relation kind (one column, the
    // name: the database's own objects); empty when the kind has no such objects or is a relation
    // kind (those come from relationsSql).
    static QString namesSql(DatabaseKind db, ObjectKind kind);
    // The statement listing the columns of the table bound to its one "?" marker.
    static QString columnsSql(DatabaseKind db);
    // The statement listing table name and column name of every column of the database's own
    // tables and views (the server's own too when withSystem), in table and column order.
    static QString allColumnsSql(DatabaseKind db, bool withSystem = false);

    // Names of one kind, in the list order of the program (case-insensitive); withSystem adds the
    // server's own relations. SQL Server names are "schema.name". Raises DatabaseError.
    QStringList names(ObjectKind kind, bool withSystem = false) const;
    // Columns of one table or view in their declared order; none for an unknown table. On
    // SQL Server the table may be given as "schema.name". Raises DatabaseError.
    QVector<CatalogueColumn> columns(const QString &table) const;
    // Column names of every table and view at once, by table name (one statement, for
    // completion on large databases). Raises DatabaseError.
    QHash<QString, QStringList> allColumnNames(bool withSystem = false) const;

private:
    Connection &m_conn;
};

bool isRelationKind(ObjectKind kind);
// The names of one relation kind among relations (none for another kind), the server's own only
// when withSystem, in list order.
QStringList relationNames(const QVector<Relation> &relations, ObjectKind kind, bool withSystem);

// The type text of an SQL Server column from sys.columns/sys.types: "nvarchar(50)", "varchar(max)",
// "decimal(15,2)", "int".
QString sqlServerTypeText(const QString &typeName, int maxLength, int precision, int scale);

// A name as it is written into a statement: as it stands when the database takes it unquoted,
// otherwise in the database's quotes with quote characters inside doubled (Firebird "...",
// MySQL `...`, SQL Server [...] for each part of "schema.name").
QString quotedObjectName(DatabaseKind db, const QString &name);

} // namespace kvarta
