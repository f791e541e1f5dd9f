/*
 * Reads a Firebird database's system tables into memory through a table of SQL texts paired with
 * row handlers. load() clears the object, has the character sets read, then runs the entries in
 * array order and passes each row to the entry's handler, which writes straight into the
 * catalogue's members. The array order counts, since columns are attached to relations that are
 * already stored. Handlers that get several rows for one key or index depend on the ORDER BY of
 * their own query. The set of system domains is worked out last, from the complete field list.
 */
#include "catalogue/structurecatalogue.h"

#include <functional>

#include "catalogue/tda.h"
#include "db/connection.h"
#include "db/dataaccess.h"
#include "db/query.h"

namespace kvarta {

namespace {

// Source texts go through asString() and identifiers through catalogueName(), so a handler picks
// its helper by what the column holds.
QString text(const Query &q, const char *field) { return q.asString(QString::fromLatin1(field)); }
QString name(const Query &q, const char *field) { return catalogueName(q, QString::fromLatin1(field)); }
int number(const Query &q, const char *field) { return catalogueInt(q, QString::fromLatin1(field)); }
// Lets a handler tell a NULL from a stored 0 before it calls number(), a difference that the
// character set and column collation ids need.
bool isNull(const Query &q, const char *field) { return q.isNull(QString::fromLatin1(field)); }

// One catalogue query of the structure script and what is kept of each of its rows.
struct CatalogueRead {
    const char *name;
    const char *sql;
    // Called once per row with the query standing on that row. It may extend what earlier rows
    // left in the catalogue, but must not move the query, because load() does the stepping.
    std::function<void(const Query &, StructureCatalogue &)> row;
};

// q_IBrelations has to stay ahead of q_IBrelationfields, whose handler finds its relation in the
// hash the former fills. queryCount() takes the size of this array, so a new entry is counted
// without further change.
const CatalogueRead catalogueReads[] = {
    {"q_IBdatabase",
     "SELECT RDB$CHARACTER_SET_NAME CHARSET FROM RDB$DATABASE",
     [](const Query &q, StructureCatalogue &c) { c.databaseCharset = name(q, "CHARSET"); }},
    {"q_IBfields",
     "SELECT F.RDB$FIELD_NAME FIELD_NAME, T.RDB$TYPE_NAME FIELD_TYPE, F.RDB$FIELD_SUB_TYPE SUB_TYPE,"
     "       F.RDB$FIELD_LENGTH FIELD_STORE, F.RDB$CHARACTER_LENGTH FIELD_LENGTH,"
     "       F.RDB$FIELD_PRECISION FIELD_PRECISION, F.RDB$FIELD_SCALE FIELD_SCALE,"
     "       F.RDB$CHARACTER_SET_ID CHARSET_ID, F.RDB$COLLATION_ID COLLATION_ID, F.RDB$NULL_FLAG NULL_FLAG,"
     "       F.RDB$SYSTEM_FLAG SYSTEM_FLAG, F.RDB$DEFAULT_SOURCE DEFAULT_SOURCE,"
     "       F.RDB$VALIDATION_SOURCE VALIDATION_SOURCE, F.RDB$COMPUTED_SOURCE COMPUTED_SOURCE"
     "  FROM RDB$FIELDS F JOIN RDB$TYPES T"
     "    ON T.RDB$TYPE = F.RDB$FIELD_TYPE AND T.RDB$FIELD_NAME = 'RDB$FIELD_TYPE'",
     [](const Query &q, StructureCatalogue &c) {
         IBFieldDef f;
         f.name = name(q, "FIELD_NAME");
         f.typeName = name(q, "FIELD_TYPE");
         f.subType = number(q, "SUB_TYPE");
         f.length = number(q, "FIELD_STORE");
         f.charLength = number(q, "FIELD_LENGTH");
         f.precision = number(q, "FIELD_PRECISION");
         f.scale = number(q, "FIELD_SCALE");
         // 0 is a valid character set id, so a NULL has to become -1 here.
         f.charsetId = isNull(q, "CHARSET_ID") ? -1 : number(q, "CHARSET_ID");
         f.collationId = number(q, "COLLATION_ID");
         f.notNull = number(q, "NULL_FLAG") == 1;
         f.system = number(q, "SYSTEM_FLAG") != 0;
         f.defaultSource = text(q, "DEFAULT_SOURCE");
         f.validationSource = text(q, "VALIDATION_SOURCE");
         f.computedSource = text(q, "COMPUTED_SOURCE");
         // The size is taken before the append and is therefore the position f is about to get:
         // with three fields stored, the new one is entered as 3. With the two lines swapped, each
         // entry would point one past its field.
         c.fieldIndex.insert(f.name, int(c.fields.size()));
         c.fields << f;
     }},
    {"q_IBrelations",
     "SELECT RDB$RELATION_NAME NAME, RDB$VIEW_SOURCE VIEW_SOURCE FROM RDB$RELATIONS",
     [](const Query &q, StructureCatalogue &c) {
         IBRelationDef r;
         r.name = name(q, "NAME");
         r.isView = !isNull(q, "VIEW_SOURCE");
         r.viewSource = text(q, "VIEW_SOURCE");
         // Stored without columns for now; the rows of the next query fill them in.
         c.relations.insert(r.name, r);
     }},
    {"q_IBrelationfields",
     "SELECT RDB$RELATION_NAME RELATION_NAME, RDB$FIELD_NAME FIELD_NAME, RDB$FIELD_SOURCE FIELD_SOURCE,"
     "       RDB$NULL_FLAG NULL_FLAG, RDB$DEFAULT_SOURCE DEFAULT_SOURCE, RDB$COLLATION_ID COLLATION_ID"
     "  FROM RDB$RELATION_FIELDS ORDER BY RDB$RELATION_NAME, RDB$FIELD_POSITION",
     [](const Query &q, StructureCatalogue &c) {
         IBColumnDef col;
         col.name = name(q, "FIELD_NAME");
         col.source = name(q, "FIELD_SOURCE");
         col.notNull = number(q, "NULL_FLAG") == 1;
         col.defaultSource = text(q, "DEFAULT_SOURCE");
         col.collationId = isNull(q, "COLLATION_ID") ? -1 : number(q, "COLLATION_ID");
         // find() is used because operator[] would create an empty relation for an unknown name. A
         // row whose relation is not in the hash is passed over, and since rows come in position
         // order, appending is enough.
         auto it = c.relations.find(name(q, "RELATION_NAME"));
         if (it != c.relations.end()) it->columns << col;
     }},
    {"q_IBconstraintkeys",
     "SELECT RC.RDB$RELATION_NAME TABLE_NAME, RC.RDB$CONSTRAINT_NAME CONSTRAINT_NAME,"
     "       CAST(RC.RDB$CONSTRAINT_TYPE AS VARCHAR(11)) CONSTRAINT_TYPE, RC.RDB$INDEX_NAME INDEX_NAME,"
     "       S.RDB$FIELD_NAME FIELD_NAME"
     "  FROM RDB$RELATION_CONSTRAINTS RC JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME"
     "  JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RC.RDB$RELATION_NAME"
     " WHERE RC.RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'UNIQUE', 'FOREIGN KEY')"
     "   AND COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0"
     " ORDER BY RC.RDB$RELATION_NAME, RC.RDB$CONSTRAINT_NAME, S.RDB$FIELD_POSITION",
     [](const Query &q, StructureCatalogue &c) {
         const QString table = name(q, "TABLE_NAME"), constraint = name(q, "CONSTRAINT_NAME");
         // Looking at the last key is enough because the query sorts the segments of one
         // constraint next to each other. A key on A and B comes as two rows: the first opens the
         // entry and adds A, the second finds it as the last one and adds B.
         if (c.keys.isEmpty() || c.keys.last().table != table || c.keys.last().name != constraint)
             c.keys << IBKeyDef{table, constraint, name(q, "CONSTRAINT_TYPE"), name(q, "INDEX_NAME"), {}};
         c.keys.last().columns << name(q, "FIELD_NAME");
     }},
    {"q_IBreferences",
     "SELECT RDB$CONSTRAINT_NAME FKEY, RDB$CONST_NAME_UQ PKEY,"
     "       CAST(RDB$UPDATE_RULE AS VARCHAR(11)) ONUPDATE, CAST(RDB$DELETE_RULE AS VARCHAR(11)) ONDELETE"
     "  FROM RDB$REF_CONSTRAINTS",
     [](const Query &q, StructureCatalogue &c) {
         c.references.insert(name(q, "FKEY"), {name(q, "PKEY"), name(q, "ONUPDATE"), name(q, "ONDELETE")});
     }},
    {"q_IBchecks",
     "SELECT RC.RDB$RELATION_NAME TABLE_NAME, RC.RDB$CONSTRAINT_NAME CONSTRAINT_NAME, T.RDB$TRIGGER_SOURCE SOURCE"
     "  FROM RDB$RELATION_CONSTRAINTS RC"
     "  JOIN RDB$CHECK_CONSTRAINTS CC ON CC.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME"
     "  JOIN RDB$TRIGGERS T ON T.RDB$TRIGGER_NAME = CC.RDB$TRIGGER_NAME AND T.RDB$TRIGGER_TYPE = 1"
     "  JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RC.RDB$RELATION_NAME"
     " WHERE RC.RDB$CONSTRAINT_TYPE = 'CHECK' AND COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0"
     " ORDER BY RC.RDB$RELATION_NAME, RC.RDB$CONSTRAINT_NAME",
     [](const Query &q, StructureCatalogue &c) {
         // Firebird keeps a check as one trigger for insert and one for update. The join takes
         // trigger type 1 (before insert) alone, so a check gives one row and needs no grouping.
         c.checks << IBCheckDef{name(q, "TABLE_NAME"), name(q, "CONSTRAINT_NAME"), text(q, "SOURCE")};
     }},
    {"q_IBindexdefs",
     "SELECT I.RDB$INDEX_NAME INDEX_NAME, I.RDB$RELATION_NAME TABLE_NAME, I.RDB$UNIQUE_FLAG UNIQUE_FLAG,"
     "       I.RDB$INDEX_TYPE INDEX_TYPE, I.RDB$EXPRESSION_SOURCE EXPRESSION_SOURCE, S.RDB$FIELD_NAME FIELD_NAME"
     "  FROM RDB$INDICES I LEFT JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME"
     " WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 AND NOT I.RDB$INDEX_NAME LIKE 'RDB$%'"
     "   AND NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS RC WHERE RC.RDB$INDEX_NAME = I.RDB$INDEX_NAME)"
     " ORDER BY I.RDB$RELATION_NAME, I.RDB$INDEX_NAME, S.RDB$FIELD_POSITION",
     [](const Query &q, StructureCatalogue &c) {
         const QString index = name(q, "INDEX_NAME");
         // Index names are unique in a Firebird database, so the name alone marks the start of a
         // new index.
         if (c.indexes.isEmpty() || c.indexes.last().name != index) {
             IBIndexDef d;
             d.name = index;
             d.table = name(q, "TABLE_NAME");
             d.unique = number(q, "UNIQUE_FLAG") == 1;
             d.descending = number(q, "INDEX_TYPE") == 1;
             d.expression = text(q, "EXPRESSION_SOURCE");
             c.indexes << d;
         }
         // The LEFT JOIN gives an expression index, which has no segments, one row with a NULL
         // field name: the index is stored and its column list stays empty.
         if (!isNull(q, "FIELD_NAME")) c.indexes.last().columns << name(q, "FIELD_NAME");
     }},
    {"q_IBtriggerdefs",
     "SELECT RDB$TRIGGER_NAME TRIGGER_NAME, RDB$RELATION_NAME RELATION_NAME, RDB$TRIGGER_TYPE TRIGGER_TYPE,"
     "       RDB$TRIGGER_SEQUENCE TRIGGER_SEQUENCE, RDB$TRIGGER_INACTIVE TRIGGER_INACTIVE,"
     "       RDB$TRIGGER_SOURCE TRIGGER_SOURCE"
     "  FROM RDB$TRIGGERS"
     " WHERE (RDB$SYSTEM_FLAG = 0 OR RDB$SYSTEM_FLAG IS NULL) AND NOT RDB$TRIGGER_SOURCE IS NULL"
     " ORDER BY RDB$RELATION_NAME, RDB$TRIGGER_SEQUENCE, RDB$TRIGGER_NAME",
     [](const Query &q, StructureCatalogue &c) {
         IBTriggerDef t;
         t.name = name(q, "TRIGGER_NAME");
         t.relation = name(q, "RELATION_NAME");
         // Read as 64 bits because the type of a Firebird DDL trigger is a bit mask that may not
         // fit the int number() returns.
         t.type = q.value(QStringLiteral("TRIGGER_TYPE")).toLongLong();
         t.position = number(q, "TRIGGER_SEQUENCE");
         t.inactive = number(q, "TRIGGER_INACTIVE") == 1;
         t.source = text(q, "TRIGGER_SOURCE");
         c.triggers << t;
     }},
};

} // namespace

void StructureCatalogue::load(Connection &connection)
{
    *this = StructureCatalogue();
    characterSets.read(connection);
    for (const CatalogueRead &read : catalogueReads) {
        Query q(nullptr, QString::fromLatin1(read.name));
        q.setConnection(&connection);
        q.setSqlText(QString::fromLatin1(read.sql));
        // The texts have no parameters, hence the two empty lists.
        QParamOpen(q, {}, {}, 0);
        for (q.first(); !q.eof(); q.next()) read.row(q, *this);
        q.close();
    }
    // Domains of the server itself (SEC$..., MON$...) exist in every database.
    for (const IBFieldDef &f : std::as_const(fields))
        if (f.system && !f.name.startsWith(QLatin1String("RDB$"))) systemDomains.insert(f.name);
}

// The pointer leads into the fields vector, so it holds until the next load() or any other change
// to that vector. An unknown name gives nullptr, which callers must test for.
const IBFieldDef *StructureCatalogue::field(const QString &fieldName) const
{
    const auto it = fieldIndex.constFind(fieldName);
    return it == fieldIndex.constEnd() ? nullptr : &fields.at(*it);
}

int StructureCatalogue::queryCount() { return int(std::size(catalogueReads)) + IBCharacterSets::Statements; }

} // namespace kvarta
