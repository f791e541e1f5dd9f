#pragma once
// The Firebird catalogue as the structure script needs it, read in one pass: a fixed number of
// queries whatever the number of tables and columns, each row kept in memory for the writer.
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include "catalogue/ibcharactersets.h"

namespace kvarta {

class Connection;

// A domain: a user domain, or the one the server makes for a column declared with a type.
struct IBFieldDef {
    QString name, typeName;   // typeName: the catalogue type name ("VARYING", "LONG", ...)
    int subType = 0, length = 0, charLength = 0, precision = 0, scale = 0;
    int charsetId = -1, collationId = 0;   // -1: no character set (not a text type)
    bool notNull = false;
    bool system = false;
    QString defaultSource, validationSource, computedSource;
};

struct IBColumnDef {
    QString name, source;
    bool notNull = false;
    QString defaultSource;    // the column's own DEFAULT clause
    int collationId = -1;     // the column's own collation; -1 when it has none
};

struct IBRelationDef {
    QString name;
    bool isView = false;
    QString viewSource;
    QVector<IBColumnDef> columns;   // in position order
};

// A PRIMARY KEY, UNIQUE or FOREIGN KEY constraint with its columns in position order.
struct IBKeyDef {
    QString table, name, type, index;
    QStringList columns;
};

struct IBReferenceDef {
    QString uniqueName, updateRule, deleteRule;
};

struct IBCheckDef {
    QString table, name, source;   // source: "CHECK (...)" as stored
};

struct IBIndexDef {
    QString name, table;
    bool unique = false, descending = false;
    QString expression;   // COMPUTED BY source, empty for a column index
    QStringList columns;
};

struct IBTriggerDef {
    QString name, relation;
    qint64 type = 0;
    int position = 0;
    bool inactive = false;
    QString source;
};

struct StructureCatalogue {
    QString databaseCharset;
    QVector<IBFieldDef> fields;          // as the server returns them
    QHash<QString, int> fieldIndex;      // name -> position in fields
    QHash<QString, IBRelationDef> relations;
    QVector<IBKeyDef> keys;              // by table, constraint, column position
    QHash<QString, IBReferenceDef> references;   // foreign key name -> its rules
    QVector<IBCheckDef> checks;          // by table, constraint
    QVector<IBIndexDef> indexes;         // indexes of no constraint, by table and name
    QVector<IBTriggerDef> triggers;      // by table, position, name (database triggers first)
    IBCharacterSets characterSets;
    QSet<QString> systemDomains;

    // Reads it all on the connection: a fixed number of queries.
    void load(Connection &connection);

    const IBFieldDef *field(const QString &name) const;
    // The number of catalogue queries load() sends.
    static int queryCount();
};

} // namespace kvarta
