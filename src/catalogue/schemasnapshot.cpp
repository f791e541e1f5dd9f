/*
 * Fills one SchemaSnapshot from a Firebird catalogue by running a fixed series of statements,
 * whatever the number of tables. Each read function hands CatalogueReader a statement and a
 * lambda, and the lambda turns a row into a record by column position, so the numbers in a lambda
 * must follow the order of its SELECT list. Where objects have parts (columns, index segments,
 * parameters), the owners are read first and a local map from name to vector position then leads
 * each part to its owner. The ORDER BY clauses give the lists their order, since rows are appended
 * as they arrive.
 */
#include "catalogue/schemasnapshot.h"

#include <QSet>
#include <functional>

#include "catalogue/tda.h"
#include "db/connection.h"

namespace kvarta {

namespace {

using Row = QVector<QVariant>;

// A catalogue name or code: fixed-length text padded with blanks on the right.
QString name(const Row &r, int i) { return trimRight(r.value(i).toString()); }
// Stored text (sources, defaults, descriptions) as it is, empty when null.
QString text(const Row &r, int i) { return r.value(i).isNull() ? QString() : r.value(i).toString(); }
// Null becomes 0 here, so a caller for whom null and 0 differ has to ask isNull first, as the
// collation ids do.
qint64 number(const Row &r, int i) { return r.value(i).isNull() ? 0 : r.value(i).toLongLong(); }
// Cuts to 32 bits, which suits flags, codes and lengths; sequence values and trigger types go
// through number instead.
int integer(const Row &r, int i) { return int(number(r, i)); }
// QVector::value gives an empty QVariant for a position past the end, so a column the row lacks
// also counts as null.
bool isNull(const Row &r, int i) { return r.value(i).isNull(); }

// Couples running a statement with counting it. It keeps references only, so the connection and
// the snapshot must both outlive it.
class CatalogueReader {
public:
    CatalogueReader(Connection &c, SchemaSnapshot &s) : m_conn(c), m_s(s) {}

    // Runs one catalogue statement and hands each row to each.
    void rows(const QString &sql, const std::function<void(const Row &)> &each)
    {
        // The count goes up only once execute has returned, so a statement that raises is not
        // counted.
        Execution e = m_conn.execute(sql);
        ++m_s.statements;
        // One Row serves the whole loop and is refilled by each fetch, so the callback must copy
        // out what it wants to keep. With no cursor the callback is never called.
        Row r;
        while (e.cursor && e.cursor->fetch(r)) each(r);
    }
    // For a reader that runs its own statements, as the character sets do. Those bypass rows, so
    // the caller must add them to the count itself.
    Connection &connection() { return m_conn; }

private:
    Connection &m_conn;
    // Only the counter is touched through this reference; the lambdas write their records through
    // their own reference to the same snapshot.
    SchemaSnapshot &m_s;
};

// A null flag counts as 0, an object of the user. The column carries no table alias, so this
// condition fits statements on a single table; those that join spell the test out with an alias,
// because more than one joined table can have the column.
const QString userOnly = QStringLiteral("COALESCE(RDB$SYSTEM_FLAG, 0) = 0");

// A routine's parameter from a row of routine, name, direction or position, field source,
// default, NOT NULL, mechanism, relation, column, collation, description (the same columns for
// procedures and functions).
SnapshotParameter parameter(const Row &r, bool output)
{
    // Column 2 is not read here because it means different things: a direction code for
    // procedures, a position for functions. The caller works out output from it.
    SnapshotParameter p;
    p.routine = name(r, 0);
    p.name = name(r, 1);
    p.output = output;
    p.fieldSource = name(r, 3);
    p.defaultSource = text(r, 4);
    p.notNull = integer(r, 5) == 1;
    // Mechanism 1 marks a TYPE OF declaration; null reads as 0 and leaves it false.
    p.typeOf = integer(r, 6) == 1;
    // Relation and column are filled for a parameter declared TYPE OF COLUMN and are empty
    // otherwise.
    p.relationName = name(r, 7);
    p.columnName = name(r, 8);
    // 0 is a valid collation id, so a missing one has to be -1 to stay apart from it.
    p.collationId = isNull(r, 9) ? -1 : integer(r, 9);
    p.description = text(r, 10);
    return p;
}

// The database's character set and description, its character sets and collations, the domains.
void readCharacterSetsAndDomains(CatalogueReader &read, SchemaSnapshot &s)
{
    // RDB$DATABASE holds a single row, hence plain assignments instead of appending.
    read.rows(QStringLiteral("SELECT RDB$CHARACTER_SET_NAME, RDB$DESCRIPTION FROM RDB$DATABASE"), [&](const Row &r) {
        s.defaultCharacterSet = name(r, 0);
        s.description = text(r, 1);
    });
    // A null name arrives as empty text, so after this line the snapshot has either a real
    // character set name or "NONE".
    if (s.defaultCharacterSet.isEmpty()) s.defaultCharacterSet = QStringLiteral("NONE");

    // Must come before the domains: their lambda looks up character set names in this table while
    // the rows arrive.
    s.characterSets.read(read.connection());
    // These statements ran directly on the connection, not through rows, so their number is added
    // by hand.
    s.statements += IBCharacterSets::Statements;

    read.rows(QStringLiteral("SELECT RDB$FIELD_NAME, RDB$FIELD_TYPE, RDB$FIELD_SUB_TYPE, RDB$FIELD_LENGTH,"
                             " RDB$FIELD_PRECISION, RDB$FIELD_SCALE, RDB$CHARACTER_LENGTH, RDB$SEGMENT_LENGTH,"
                             " RDB$CHARACTER_SET_ID, RDB$COLLATION_ID, RDB$NULL_FLAG, RDB$DEFAULT_SOURCE,"
                             " RDB$VALIDATION_SOURCE, RDB$COMPUTED_SOURCE, RDB$DESCRIPTION"
                             " FROM RDB$FIELDS WHERE ") + userOnly + QStringLiteral(" ORDER BY RDB$FIELD_NAME"),
              [&](const Row &r) {
                  SnapshotField f;
                  f.name = name(r, 0);
                  f.type.fieldType = integer(r, 1);
                  f.type.subType = integer(r, 2);
                  f.type.length = integer(r, 3);
                  f.type.precision = integer(r, 4);
                  f.type.scale = integer(r, 5);
                  f.type.charLength = integer(r, 6);
                  f.type.segmentLength = integer(r, 7);
                  // Id 0 is the character set NONE, so a field without any character set, such as
                  // an integer, gets -1.
                  f.characterSetId = isNull(r, 8) ? -1 : integer(r, 8);
                  // Unlike the collation of a column or parameter, null becomes 0 here, the
                  // default collation of the character set.
                  f.collationId = integer(r, 9);
                  // Skipped for -1, which leaves the type's character set name at its initial
                  // value.
                  if (f.characterSetId >= 0) f.type.characterSet = s.characterSets.name(f.characterSetId);
                  f.notNull = integer(r, 10) == 1;
                  f.defaultSource = text(r, 11);
                  f.validationSource = text(r, 12);
                  f.computedSource = text(r, 13);
                  f.description = text(r, 14);
                  // The name alone decides: "RDB$12" is a domain the engine made, "D_PRICE" one of
                  // the user's. The engine's system domains were already left out by the WHERE
                  // clause.
                  f.userDomain = !f.name.startsWith(QLatin1String("RDB$"));
                  if (f.userDomain) s.domains << f.name;
                  // The engine-made fields are stored too, because a column or parameter of plain
                  // type finds its type only through its fieldSource in this hash.
                  s.fields.insert(f.name, f);
              });
}

// Tables and views with their columns.
void readRelations(CatalogueReader &read, SchemaSnapshot &s)
{
    // Holds positions rather than pointers, since push_back may move the records. The positions
    // stay right because relations are only appended.
    QHash<QString, int> relationAt;
    read.rows(QStringLiteral("SELECT RDB$RELATION_NAME, RDB$RELATION_TYPE, RDB$VIEW_SOURCE, RDB$EXTERNAL_FILE,"
                             " RDB$DESCRIPTION, RDB$VIEW_BLR FROM RDB$RELATIONS WHERE ") + userOnly
                  + QStringLiteral(" ORDER BY RDB$RELATION_NAME"),
              [&](const Row &r) {
                  SnapshotRelation rel;
                  rel.name = name(r, 0);
                  // Where the catalogue has no relation type, a stored view BLR tells a view from
                  // a table. Otherwise the code is cast unchecked, 5 becoming TemporaryDelete, so
                  // the values of RelationKind must stay equal to the catalogue's codes.
                  rel.kind = isNull(r, 1) ? (isNull(r, 5) ? RelationKind::Table : RelationKind::View)
                                          : RelationKind(integer(r, 1));
                  rel.viewSource = text(r, 2);
                  rel.externalFile = name(r, 3);
                  rel.description = text(r, 4);
                  // Taken before the push_back, so the size is the position the record is about to
                  // get: 0 for the first relation.
                  relationAt.insert(rel.name, int(s.relations.size()));
                  s.relations.push_back(rel);
              });

    // The system flag tested is the relation's, not the column's. Sorting by RDB$FIELD_POSITION is
    // what puts each relation's columns in declared order.
    read.rows(QStringLiteral("SELECT rf.RDB$RELATION_NAME, rf.RDB$FIELD_NAME, rf.RDB$FIELD_SOURCE, rf.RDB$NULL_FLAG,"
                             " rf.RDB$DEFAULT_SOURCE, rf.RDB$COLLATION_ID, rf.RDB$IDENTITY_TYPE, rf.RDB$GENERATOR_NAME,"
                             " rf.RDB$DESCRIPTION"
                             " FROM RDB$RELATION_FIELDS rf JOIN RDB$RELATIONS r ON r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME"
                             " WHERE COALESCE(r.RDB$SYSTEM_FLAG, 0) = 0"
                             " ORDER BY rf.RDB$RELATION_NAME, rf.RDB$FIELD_POSITION"),
              [&](const Row &r) {
                  const auto at = relationAt.constFind(name(r, 0));
                  // A column whose relation was not listed above is dropped.
                  if (at == relationAt.constEnd()) return;
                  SnapshotColumn c;
                  c.name = name(r, 1);
                  c.fieldSource = name(r, 2);
                  // Only the column's own flag. A NOT NULL that comes from the domain is in the
                  // SnapshotField named by fieldSource.
                  c.notNull = integer(r, 3) == 1;
                  c.defaultSource = text(r, 4);
                  c.collationId = isNull(r, 5) ? -1 : integer(r, 5);
                  // Any value that is not null means identity. The type code can be 0 (GENERATED
                  // ALWAYS), so comparing with 1 would lose such columns.
                  c.identity = !isNull(r, 6);
                  c.identitySequence = name(r, 7);
                  c.description = text(r, 8);
                  s.relations[*at].columns.push_back(c);
              });
}

// Constraints, then the indexes with their columns.
void readConstraintsAndIndexes(CatalogueReader &read, SchemaSnapshot &s)
{
    // Constraint types and referential rules are fixed-length text of the character set NONE:
    // read as varying text they arrive whole.
    read.rows(QStringLiteral("SELECT rc.RDB$CONSTRAINT_NAME, CAST(rc.RDB$CONSTRAINT_TYPE AS VARCHAR(11)),"
                             " rc.RDB$RELATION_NAME, rc.RDB$INDEX_NAME, ref.RDB$CONST_NAME_UQ,"
                             " CAST(ref.RDB$UPDATE_RULE AS VARCHAR(11)), CAST(ref.RDB$DELETE_RULE AS VARCHAR(11)),"
                             " (SELECT FIRST 1 t.RDB$TRIGGER_SOURCE FROM RDB$CHECK_CONSTRAINTS cc"
                             "    JOIN RDB$TRIGGERS t ON t.RDB$TRIGGER_NAME = cc.RDB$TRIGGER_NAME"
                             "   WHERE cc.RDB$CONSTRAINT_NAME = rc.RDB$CONSTRAINT_NAME AND rc.RDB$CONSTRAINT_TYPE = 'CHECK'"
                             "   ORDER BY t.RDB$TRIGGER_TYPE)"
                             " FROM RDB$RELATION_CONSTRAINTS rc"
                             " JOIN RDB$RELATIONS r ON r.RDB$RELATION_NAME = rc.RDB$RELATION_NAME"
                             " LEFT JOIN RDB$REF_CONSTRAINTS ref ON ref.RDB$CONSTRAINT_NAME = rc.RDB$CONSTRAINT_NAME"
                             " WHERE COALESCE(r.RDB$SYSTEM_FLAG, 0) = 0"
                             "   AND rc.RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'UNIQUE', 'FOREIGN KEY', 'CHECK')"
                             " ORDER BY rc.RDB$RELATION_NAME, rc.RDB$CONSTRAINT_NAME"),
              [&](const Row &r) {
                  // One row per constraint: a CHECK is carried out by more than one trigger, and
                  // FIRST 1 in the subquery takes the source from just one of them, where a plain
                  // join would repeat the constraint. NOT NULL constraints are kept out by the
                  // list of types.
                  SnapshotConstraint c;
                  c.name = name(r, 0);
                  // VARCHAR(11) in the casts is just wide enough: "PRIMARY KEY", "FOREIGN KEY" and
                  // the rule "SET DEFAULT" have 11 characters each.
                  c.type = name(r, 1);
                  c.relation = name(r, 2);
                  c.index = name(r, 3);
                  // Names the constraint referred to, not its table; the table and index are found
                  // in that constraint's own record. This and both rules are empty for other
                  // types, as the LEFT JOIN gives nulls.
                  c.referencedConstraint = name(r, 4);
                  c.updateRule = name(r, 5);
                  c.deleteRule = name(r, 6);
                  c.checkSource = text(r, 7);
                  s.constraints.push_back(c);
              });

    QHash<QString, int> indexAt;
    // Nothing here parts indexes that serve a constraint from the others;
    // SnapshotConstraint::index is the link between the two lists.
    read.rows(QStringLiteral("SELECT RDB$INDEX_NAME, RDB$RELATION_NAME, RDB$UNIQUE_FLAG, RDB$INDEX_TYPE,"
                             " RDB$INDEX_INACTIVE, RDB$EXPRESSION_SOURCE, RDB$DESCRIPTION"
                             " FROM RDB$INDICES WHERE ") + userOnly
                  + QStringLiteral(" ORDER BY RDB$RELATION_NAME, RDB$INDEX_NAME"),
              [&](const Row &r) {
                  SnapshotIndex i;
                  i.name = name(r, 0);
                  i.relation = name(r, 1);
                  i.unique = integer(r, 2) == 1;
                  // Type 1 is descending; 0 and null are both ascending.
                  i.descending = integer(r, 3) == 1;
                  i.inactive = integer(r, 4) == 1;
                  i.expressionSource = text(r, 5);
                  i.description = text(r, 6);
                  indexAt.insert(i.name, int(s.indexes.size()));
                  s.indexes.push_back(i);
              });
    // The field position in the ORDER BY matters, as the names are appended in arrival order and
    // must end up in key order. An index without segment rows keeps an empty column list.
    read.rows(QStringLiteral("SELECT s.RDB$INDEX_NAME, s.RDB$FIELD_NAME FROM RDB$INDEX_SEGMENTS s"
                             " JOIN RDB$INDICES i ON i.RDB$INDEX_NAME = s.RDB$INDEX_NAME"
                             " WHERE COALESCE(i.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY s.RDB$INDEX_NAME, s.RDB$FIELD_POSITION"),
              [&](const Row &r) {
                  const auto at = indexAt.constFind(name(r, 0));
                  if (at != indexAt.constEnd()) s.indexes[*at].columns << name(r, 1);
              });
}

// Sequences with their current values, exceptions.
void readSequencesAndExceptions(CatalogueReader &read, SchemaSnapshot &s)
{
    // A sequence's current value is no column of the catalogue: the block asks each one in the
    // server, so the whole list is still one statement. System flag 6: an identity column's own.
    read.rows(QStringLiteral(
                  "EXECUTE BLOCK RETURNS (NAME VARCHAR(63) CHARACTER SET UNICODE_FSS, INITIAL_VALUE BIGINT,"
                  " INCREMENT_BY INTEGER, SYSTEM_FLAG INTEGER, CURRENT_VALUE BIGINT,"
                  " DESCRIPTION BLOB SUB_TYPE TEXT CHARACTER SET UNICODE_FSS) AS\n"
                  "BEGIN\n"
                  "  FOR SELECT TRIM(TRAILING FROM RDB$GENERATOR_NAME), RDB$INITIAL_VALUE, RDB$GENERATOR_INCREMENT,"
                  "             COALESCE(RDB$SYSTEM_FLAG, 0), RDB$DESCRIPTION"
                  "        FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) IN (0, 6) ORDER BY RDB$GENERATOR_NAME"
                  "        INTO :NAME, :INITIAL_VALUE, :INCREMENT_BY, :SYSTEM_FLAG, :DESCRIPTION DO\n"
                  "  BEGIN\n"
                  "    EXECUTE STATEMENT 'SELECT GEN_ID(\"' || REPLACE(NAME, '\"', '\"\"') || '\", 0) FROM RDB$DATABASE'"
                  " INTO :CURRENT_VALUE;\n"
                  "    SUSPEND;\n"
                  "  END\n"
                  "END"),
              [&](const Row &r) {
                  // Positions follow the RETURNS list of the block, not its inner SELECT: the
                  // current value is 4 and the description 5. In the block, GEN_ID with step 0
                  // reads a sequence without moving it, and doubled quotes keep odd names whole:
                  // A"B is asked for as "A""B".
                  SnapshotSequence q;
                  q.name = name(r, 0);
                  q.initialValue = number(r, 1);
                  // A null increment must not pass through integer, which would make it 0; 1 is
                  // the usual step.
                  q.increment = isNull(r, 2) ? 1 : integer(r, 2);
                  q.identity = integer(r, 3) == 6;
                  // Sequences stand outside transaction control, so this is the value at the
                  // moment the block asked and can move on while the rest is read.
                  q.currentValue = number(r, 4);
                  q.description = text(r, 5);
                  s.sequences.push_back(q);
              });

    // The braces fill SnapshotNamedText by position (name, text, description), so the order of its
    // fields must not change alone.
    read.rows(QStringLiteral("SELECT RDB$EXCEPTION_NAME, RDB$MESSAGE, RDB$DESCRIPTION FROM RDB$EXCEPTIONS WHERE ")
                  + userOnly + QStringLiteral(" ORDER BY RDB$EXCEPTION_NAME"),
              [&](const Row &r) { s.exceptions.push_back({name(r, 0), text(r, 1), text(r, 2)}); });
}

// Procedures and functions with their parameters, packages.
void readRoutines(CatalogueReader &read, SchemaSnapshot &s)
{
    // Procedures and functions need separate maps because their positions point into two different
    // vectors.
    QHash<QString, int> procedureAt, functionAt;
    // Routines inside a package are left out here and in the parameter statements; their code is
    // part of the package sources read below.
    read.rows(QStringLiteral("SELECT RDB$PROCEDURE_NAME, RDB$PROCEDURE_SOURCE, RDB$PROCEDURE_TYPE, RDB$DESCRIPTION,"
                             " RDB$ENGINE_NAME FROM RDB$PROCEDURES WHERE RDB$PACKAGE_NAME IS NULL AND ") + userOnly
                  + QStringLiteral(" ORDER BY RDB$PROCEDURE_NAME"),
              [&](const Row &r) {
                  SnapshotRoutine p;
                  p.name = name(r, 0);
                  p.source = text(r, 1);
                  // Type 1 is a selectable procedure; a null type counts as not selectable.
                  p.selectable = integer(r, 2) == 1;
                  p.description = text(r, 3);
                  p.external = !isNull(r, 4);
                  procedureAt.insert(p.name, int(s.procedures.size()));
                  s.procedures.push_back(p);
              });
    // Sorting by parameter type before number puts the inputs (0) ahead of the outputs (1), each
    // group in declared order.
    read.rows(QStringLiteral("SELECT RDB$PROCEDURE_NAME, RDB$PARAMETER_NAME, RDB$PARAMETER_TYPE, RDB$FIELD_SOURCE,"
                             " RDB$DEFAULT_SOURCE, RDB$NULL_FLAG, RDB$PARAMETER_MECHANISM, RDB$RELATION_NAME,"
                             " RDB$FIELD_NAME, RDB$COLLATION_ID, RDB$DESCRIPTION"
                             " FROM RDB$PROCEDURE_PARAMETERS WHERE RDB$PACKAGE_NAME IS NULL AND ") + userOnly
                  + QStringLiteral(" ORDER BY RDB$PROCEDURE_NAME, RDB$PARAMETER_TYPE, RDB$PARAMETER_NUMBER"),
              [&](const Row &r) {
                  const auto at = procedureAt.constFind(name(r, 0));
                  if (at == procedureAt.constEnd()) return;
                  s.procedures[*at].parameters.push_back(parameter(r, integer(r, 2) == 1));
              });

    read.rows(QStringLiteral("SELECT RDB$FUNCTION_NAME, RDB$FUNCTION_SOURCE, RDB$DETERMINISTIC_FLAG, RDB$DESCRIPTION,"
                             " RDB$RETURN_ARGUMENT, RDB$ENGINE_NAME, RDB$LEGACY_FLAG"
                             " FROM RDB$FUNCTIONS WHERE RDB$PACKAGE_NAME IS NULL AND ") + userOnly
                  + QStringLiteral(" ORDER BY RDB$FUNCTION_NAME"),
              [&](const Row &r) {
                  SnapshotRoutine f;
                  f.name = name(r, 0);
                  f.source = text(r, 1);
                  f.deterministic = integer(r, 2) == 1;
                  f.description = text(r, 3);
                  // Needed by the argument statement below, so the functions must be read first.
                  // Null reads as position 0.
                  f.returnPosition = integer(r, 4);
                  // Either sign is enough: a named engine, or the legacy flag of a function
                  // declared the old way.
                  f.external = !isNull(r, 5) || integer(r, 6) == 1;
                  functionAt.insert(f.name, int(s.functions.size()));
                  s.functions.push_back(f);
              });
    read.rows(QStringLiteral("SELECT RDB$FUNCTION_NAME, RDB$ARGUMENT_NAME, RDB$ARGUMENT_POSITION, RDB$FIELD_SOURCE,"
                             " RDB$DEFAULT_SOURCE, RDB$NULL_FLAG, RDB$ARGUMENT_MECHANISM, RDB$RELATION_NAME,"
                             " RDB$FIELD_NAME, RDB$COLLATION_ID, RDB$DESCRIPTION"
                             " FROM RDB$FUNCTION_ARGUMENTS WHERE RDB$PACKAGE_NAME IS NULL AND ") + userOnly
                  + QStringLiteral(" ORDER BY RDB$FUNCTION_NAME, RDB$ARGUMENT_POSITION"),
              [&](const Row &r) {
                  const auto at = functionAt.constFind(name(r, 0));
                  if (at == functionAt.constEnd()) return;
                  // The result is the argument that sits at the return position. With
                  // returnPosition 0, the row at position 0 becomes the output and those at 1 and
                  // 2 are inputs.
                  s.functions[*at].parameters.push_back(parameter(r, integer(r, 2) == s.functions.at(*at).returnPosition));
              });

    // SnapshotPackage is filled by position too: name, header, body, description.
    read.rows(QStringLiteral("SELECT RDB$PACKAGE_NAME, RDB$PACKAGE_HEADER_SOURCE, RDB$PACKAGE_BODY_SOURCE, RDB$DESCRIPTION"
                             " FROM RDB$PACKAGES WHERE ") + userOnly + QStringLiteral(" ORDER BY RDB$PACKAGE_NAME"),
              [&](const Row &r) { s.packages.push_back({name(r, 0), text(r, 1), text(r, 2), text(r, 3)}); });
}

// Triggers, what the views read, roles, privileges.
void readTriggersAndPrivileges(CatalogueReader &read, SchemaSnapshot &s)
{
    // The engine's own triggers (CHECK constraints, referential actions) carry a system flag.
    read.rows(QStringLiteral("SELECT RDB$TRIGGER_NAME, RDB$RELATION_NAME, RDB$TRIGGER_SEQUENCE, RDB$TRIGGER_TYPE,"
                             " RDB$TRIGGER_SOURCE, RDB$TRIGGER_INACTIVE, RDB$DESCRIPTION FROM RDB$TRIGGERS WHERE ")
                  + userOnly
                  + QStringLiteral(" ORDER BY RDB$RELATION_NAME NULLS FIRST, RDB$TRIGGER_TYPE, RDB$TRIGGER_SEQUENCE,"
                                   " RDB$TRIGGER_NAME"),
              [&](const Row &r) {
                  // NULLS FIRST puts triggers without a relation, those on database events or DDL,
                  // at the head of the list; their relation is empty.
                  SnapshotTrigger t;
                  t.name = name(r, 0);
                  t.relation = name(r, 1);
                  t.position = integer(r, 2);
                  // Kept in 64 bits: the type of a DDL trigger is a mask of events that can go
                  // beyond 32, and integer would cut it.
                  t.type = number(r, 3);
                  t.source = text(r, 4);
                  t.inactive = integer(r, 5) == 1;
                  t.description = text(r, 6);
                  s.triggers.push_back(t);
              });

    // The tables and views each view reads (types 0 and 1; procedures, type 5, exist as shells first).
    read.rows(QStringLiteral("SELECT DISTINCT RDB$DEPENDENT_NAME, RDB$DEPENDED_ON_NAME FROM RDB$DEPENDENCIES"
                             " WHERE RDB$DEPENDENT_TYPE = 1 AND RDB$DEPENDED_ON_TYPE IN (0, 1)"),
              [&](const Row &r) { s.viewDependencies[name(r, 0)] << name(r, 1); });

    // A role has no text of its own, so an empty string fills the middle slot and the description
    // lands in the third.
    read.rows(QStringLiteral("SELECT RDB$ROLE_NAME, RDB$DESCRIPTION FROM RDB$ROLES WHERE ") + userOnly
                  + QStringLiteral(" ORDER BY RDB$ROLE_NAME"),
              [&](const Row &r) { s.roles.push_back({name(r, 0), QString(), text(r, 1)}); });

    // Privileges an owner has on what it made are the engine's (no grantor, or granted to itself).
    read.rows(QStringLiteral("SELECT RDB$USER, RDB$GRANTOR, CAST(RDB$PRIVILEGE AS VARCHAR(6)), RDB$GRANT_OPTION,"
                             " RDB$RELATION_NAME, RDB$FIELD_NAME, RDB$USER_TYPE, RDB$OBJECT_TYPE"
                             " FROM RDB$USER_PRIVILEGES WHERE RDB$GRANTOR IS NOT NULL AND RDB$GRANTOR <> RDB$USER"
                             " ORDER BY RDB$OBJECT_TYPE, RDB$RELATION_NAME, RDB$USER, RDB$PRIVILEGE, RDB$FIELD_NAME"),
              [&](const Row &r) {
                  // A privilege on single columns comes as one row per column; column is empty
                  // when the grant covers the whole object.
                  SnapshotGrant g;
                  g.grantee = name(r, 0);
                  g.grantor = name(r, 1);
                  g.privilege = name(r, 2);
                  // A number and not a flag, since a role granted WITH ADMIN OPTION has 2 where an
                  // ordinary grant option has 1.
                  g.grantOption = integer(r, 3);
                  g.object = name(r, 4);
                  g.column = name(r, 5);
                  g.granteeType = integer(r, 6);
                  // Needed along with the object's name, because objects of different kinds, such
                  // as a table and a procedure, may share one.
                  g.objectType = integer(r, 7);
                  s.grants.push_back(g);
              });
}

} // namespace

// Nothing is caught here, so an error in any statement ends the whole read and the caller gets no
// partial snapshot.
SchemaSnapshot readSchemaSnapshot(Connection &connection)
{
    SchemaSnapshot s;
    // Bound to s, so every statement run through it is counted in the snapshot that is returned.
    CatalogueReader read(connection, s);
    // The six calls do not use each other's results; steps that depend on one another sit inside
    // one function. A new part that needs its owner's position belongs in the function that reads
    // the owner.
    readCharacterSetsAndDomains(read, s);
    readRelations(read, s);
    readConstraintsAndIndexes(read, s);
    readSequencesAndExceptions(read, s);
    readRoutines(read, s);
    readTriggersAndPrivileges(read, s);
    // By now statements is 18, one for each call of rows, plus IBCharacterSets::Statements.
    return s;
}

} // namespace kvarta
