#pragma once
// The whole user schema of a Firebird database read in one pass: one catalogue statement per kind
// of object (never one per table or column), kept as plain records for the full structure script.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include "catalogue/ibcharactersets.h"
#include "catalogue/ibcolumntype.h"

namespace kvarta {

class Connection;

// A domain of RDB$FIELDS: a user domain, or one the engine made for a column or a parameter
// declared with a plain type (RDB$n).
struct SnapshotField {
    QString name;
    IBTypeDescription type;
    bool notNull = false;
    QString defaultSource;      // "DEFAULT 0"
    QString validationSource;   // "CHECK (VALUE > 0)"
    QString computedSource;     // "(A * 2)" for a computed column
    int characterSetId = -1;    // -1 when none
    int collationId = 0;
    QString description;
    bool userDomain = false;    // a name of its own (not RDB$n)
};

struct SnapshotColumn {
    QString name, fieldSource;
    bool notNull = false;
    QString defaultSource;
    int collationId = -1;       // -1 when the column keeps its domain's collation
    bool identity = false;
    QString identitySequence;   // the engine's sequence behind an identity column
    QString description;
};

// Relation types of RDB$RELATION_TYPE.
enum class RelationKind { Table = 0, View = 1, External = 2, TemporaryPreserve = 4, TemporaryDelete = 5 };

struct SnapshotRelation {
    QString name;
    RelationKind kind = RelationKind::Table;
    QString viewSource, externalFile, description;
    QVector<SnapshotColumn> columns;   // in position order
};

struct SnapshotConstraint {
    QString name, type, relation, index;   // type: "PRIMARY KEY", "UNIQUE", "FOREIGN KEY", "CHECK"
    QString referencedConstraint, updateRule, deleteRule;   // foreign keys
    QString checkSource;                                    // "CHECK (...)"
};

struct SnapshotIndex {
    QString name, relation, expressionSource, description;
    bool unique = false, descending = false, inactive = false;
    QStringList columns;
};

struct SnapshotSequence {
    QString name, description;
    qint64 initialValue = 0, currentValue = 0;
    int increment = 1;
    bool identity = false;   // the engine's own, behind an identity column
};

struct SnapshotNamedText {
    QString name, text, description;
};

// A parameter of a procedure or function (a function's result has no name).
struct SnapshotParameter {
    QString routine, name, fieldSource, defaultSource, relationName, columnName, description;
    bool output = false, notNull = false, typeOf = false;
    int collationId = -1;
};

struct SnapshotRoutine {
    QString name, source, description;
    bool selectable = false;      // a procedure with SUSPEND
    bool deterministic = false;   // a function
    bool external = false;        // an external engine or a legacy UDF: no PSQL source to write
    int returnPosition = 0;       // a function: the position of its result among the arguments
    QVector<SnapshotParameter> parameters;   // procedures: inputs then outputs; functions: by position
};

struct SnapshotPackage {
    QString name, headerSource, bodySource, description;
};

struct SnapshotTrigger {
    QString name, relation, source, description;
    qint64 type = 0;
    int position = 0;
    bool inactive = false;
};

struct SnapshotGrant {
    QString grantee, grantor, privilege, object, column;
    int granteeType = 8, objectType = 0, grantOption = 0;
};

struct SchemaSnapshot {
    QString defaultCharacterSet;   // empty or "NONE" when the database has none
    QString description;           // of the database
    IBCharacterSets characterSets;
    QHash<QString, SnapshotField> fields;         // every non-system RDB$FIELDS row by name
    QStringList domains;                          // user domains in name order
    QVector<SnapshotRelation> relations;          // tables and views in name order
    QVector<SnapshotConstraint> constraints;      // by relation and name
    QVector<SnapshotIndex> indexes;               // by relation and name
    QVector<SnapshotSequence> sequences;
    QVector<SnapshotNamedText> exceptions;        // text: the message
    QVector<SnapshotRoutine> procedures, functions;
    QVector<SnapshotPackage> packages;
    QVector<SnapshotTrigger> triggers;
    QVector<SnapshotNamedText> roles;
    QVector<SnapshotGrant> grants;
    QHash<QString, QStringList> viewDependencies;   // view -> the relations it reads
    int statements = 0;                             // catalogue statements the read ran
};

// Reads the schema of the Firebird database on connection. Raises DatabaseError.
SchemaSnapshot readSchemaSnapshot(Connection &connection);

} // namespace kvarta
