/*
 * Holds the SQL that reads the system tables of Firebird/InterBase and SQL Server, and builds a
 * Query object for each text when the data module is constructed. The table catalogueQueries ties
 * member, object name and text together; the constructor walks it and makeQuery creates the
 * objects without a connection. SetAllConnection has to bind one before the queries can be opened.
 * The free functions at the end reach the module through da(), ask the connection of q_sql which
 * server is in use, and read values from the current catalogue row in a normalised form.
 */
#include "catalogue/tda.h"

#include "util/errors.h"

namespace kvarta {

namespace {

// The catalogue queries: the member each fills, and its SQL text line by line. The member's name is
// the query's object name, so SetAllConnection finds them with q_sql.
struct CatalogueQueryText {
    // A pointer to member, not to an object: the table belongs to no particular Tda, and the
    // constructor applies it to the instance being built. The members must stay accessible from
    // outside the class for this to compile.
    Query *Tda::*member;
    // Has to be spelled like the member by hand: the compiler checks &Tda::q_IBview but not the
    // string beside it.
    const char *name;
    // An initializer_list does not own its elements. The arrays behind these lists live as long as
    // the table because it is a namespace-scope array initialised in place; rows built inside a
    // function and kept beyond it would point at dead arrays.
    std::initializer_list<const char *> lines;
};

// The :parameters and column aliases are the names by which a query is bound and read, so they
// change only together with its users. The joins to RDB$TYPES keep the test RDB$FIELD_NAME =
// 'RDB$FIELD_TYPE' because that table holds the codes of many system columns; without it one field
// would return several rows. A collation id counts only within its character set, hence the two
// parameters of q_IBCollation. q_IBtablechecks asks for trigger type 1, BEFORE INSERT, because
// Firebird backs a CHECK with an insert and an update trigger, and taking both would list the
// constraint twice.
const CatalogueQueryText catalogueQueries[] = {
    {&Tda::q_IBtabledef, "q_IBtabledef", {
        "SELECT CAST( RDB$RELATION_FIELDS.RDB$FIELD_NAME AS VARCHAR(40)) FIELD_NAME,",
        "       RDB$RELATION_FIELDS.RDB$FIELD_POSITION FIELD_POS,",
        "       RDB$RELATION_FIELDS.RDB$FIELD_SOURCE FIELD_SOURCE,",
        "       RDB$RELATION_FIELDS.RDB$NULL_FLAG NULL_FLAG,",
        "       RDB$TYPES.RDB$TYPE_NAME FIELD_TYPE,",
        "       RDB$FIELDS.RDB$FIELD_LENGTH FIELD_STORE,",
        "       RDB$FIELDS.RDB$CHARACTER_LENGTH FIELD_LENGTH,",
        "       RDB$FIELDS.RDB$DEFAULT_SOURCE FIELD_DEFAULT_SOURCE,",
        "       RDB$RELATION_FIELDS.RDB$COLLATION_ID COLLATION,",
        "       RDB$FIELDS.RDB$CHARACTER_SET_ID CHARACTER_SET",
        "  FROM RDB$RELATION_FIELDS,RDB$FIELDS,RDB$TYPES",
        " WHERE RDB$RELATION_FIELDS.RDB$RELATION_NAME = :tname",
        "   AND RDB$RELATION_FIELDS.RDB$FIELD_SOURCE = RDB$FIELDS.RDB$FIELD_NAME",
        "   AND RDB$FIELDS.RDB$FIELD_TYPE = RDB$TYPES.RDB$TYPE",
        "   AND RDB$TYPES.RDB$FIELD_NAME= 'RDB$FIELD_TYPE'",
        " ORDER BY RDB$RELATION_FIELDS.RDB$FIELD_POSITION",
    }},
    {&Tda::q_IBField, "q_IBField", {
        "SELECT RDB$RELATION_FIELDS.RDB$FIELD_NAME FIELD_NAME,",
        "       RDB$RELATION_FIELDS.RDB$FIELD_POSITION FIELD_POS,",
        "       RDB$RELATION_FIELDS.RDB$FIELD_SOURCE FIELD_SOURCE,",
        "       RDB$RELATION_FIELDS.RDB$NULL_FLAG NULL_FLAG,",
        "       RDB$TYPES.RDB$TYPE_NAME FIELD_TYPE,",
        "       RDB$FIELDS.RDB$FIELD_LENGTH FIELD_STORE,",
        "       RDB$FIELDS.RDB$CHARACTER_LENGTH FIELD_LENGTH,",
        "       RDB$FIELDS.RDB$DEFAULT_SOURCE FIELD_DEFAULT_SOURCE,",
        "       RDB$FIELDS.RDB$COLLATION_ID COLLATION,",
        "       RDB$FIELDS.RDB$CHARACTER_SET_ID CHARACTER_SET",
        "  FROM RDB$RELATION_FIELDS,RDB$FIELDS,RDB$TYPES",
        " WHERE RDB$RELATION_FIELDS.RDB$RELATION_NAME = :tname",
        "   AND RDB$RELATION_FIELDS.RDB$FIELD_NAME = :fname",
        "   AND RDB$RELATION_FIELDS.RDB$FIELD_SOURCE = RDB$FIELDS.RDB$FIELD_NAME",
        "   AND RDB$FIELDS.RDB$FIELD_TYPE = RDB$TYPES.RDB$TYPE",
        "   AND RDB$TYPES.RDB$FIELD_NAME= 'RDB$FIELD_TYPE'",
    }},
    {&Tda::q_IBDomain, "q_IBDomain", {
        "Select RDB$FIELDS.RDB$FIELD_NAME FIELD_NAME,",
        "       RDB$FIELDS.RDB$DEFAULT_SOURCE DEFAULT_SOURCE,",
        "       RDB$FIELDS.RDB$FIELD_LENGTH FIELD_STORE,",
        "       RDB$FIELDS.RDB$CHARACTER_LENGTH FIELD_LENGTH,",
        "       RDB$FIELDS.RDB$NULL_FLAG NULL_FLAG,",
        "       RDB$TYPES.RDB$TYPE_NAME FIELD_TYPE",
        "  From RDB$FIELDS, RDB$TYPES",
        " where RDB$FIELDS.RDB$FIELD_NAME = :domainname",
        "   AND RDB$FIELDS.RDB$FIELD_TYPE = RDB$TYPES.RDB$TYPE",
        "   And RDB$TYPES.RDB$FIELD_NAME='RDB$FIELD_TYPE'",
    }},
    {&Tda::q_ibtable, "q_ibtable", {
        "SELECT RDB$RELATION_FIELDS.RDB$FIELD_NAME FIELD_NAME,",
        "       RDB$RELATION_FIELDS.RDB$FIELD_POSITION FIELD_POS,",
        "       RDB$RELATION_FIELDS.RDB$FIELD_SOURCE FIELD_SOURCE,",
        "       RDB$RELATION_FIELDS.RDB$NULL_FLAG NULL_FLAG,",
        "       RDB$TYPES.RDB$TYPE_NAME FIELD_TYPE,",
        "       RDB$FIELDS.RDB$FIELD_LENGTH FIELD_STORE,",
        "       RDB$FIELDS.RDB$CHARACTER_LENGTH FIELD_LENGTH,",
        "       RDB$FIELDS.RDB$DEFAULT_SOURCE FIELD_DEFAULT_SOURCE,",
        "       RDB$RELATION_FIELDS.RDB$COLLATION_ID COLLATION,",
        "       RDB$FIELDS.RDB$CHARACTER_SET_ID CHARACTER_SET,",
        "       RDB$FIELDS.RDB$FIELD_SUB_TYPE FIELD_SUB_TYPE",
        "  FROM RDB$RELATION_FIELDS,RDB$FIELDS,RDB$TYPES",
        " WHERE RDB$RELATION_FIELDS.RDB$RELATION_NAME = :tname",
        "   AND RDB$RELATION_FIELDS.RDB$FIELD_SOURCE = RDB$FIELDS.RDB$FIELD_NAME",
        "   AND RDB$FIELDS.RDB$FIELD_TYPE = RDB$TYPES.RDB$TYPE",
        "   AND RDB$TYPES.RDB$FIELD_NAME= 'RDB$FIELD_TYPE'",
        " ORDER BY RDB$RELATION_FIELDS.RDB$FIELD_POSITION",
    }},
    {&Tda::q_IBCharacterset, "q_IBCharacterset", {
        "SELECT RDB$CHARACTER_SET_NAME CHARACTER_SET_NAME",
        "  FROM RDB$CHARACTER_SETS",
        " WHERE RDB$CHARACTER_SET_ID = :CHARACTER_SET_ID",
    }},
    {&Tda::q_IBCollation, "q_IBCollation", {
        "SELECT RDB$COLLATIONS.RDB$COLLATION_NAME COLLATION_NAME",
        "  FROM RDB$COLLATIONS",
        " WHERE RDB$COLLATIONS.RDB$COLLATION_ID = :COLLATION_ID",
        "   AND RDB$COLLATIONS.RDB$CHARACTER_SET_ID = :CHARACTER_SET_ID",
    }},
    {&Tda::q_IBDomains, "q_IBDomains", {
        "Select RDB$FIELDS.RDB$FIELD_NAME FIELD_NAME,",
        "       RDB$FIELDS.RDB$DEFAULT_SOURCE DEFAULT_SOURCE,",
        "       RDB$FIELDS.RDB$FIELD_LENGTH FIELD_STORE,",
        "       RDB$FIELDS.RDB$CHARACTER_LENGTH FIELD_LENGTH,",
        "       RDB$FIELDS.RDB$NULL_FLAG NULL_FLAG,",
        "       RDB$TYPES.RDB$TYPE_NAME FIELD_TYPE",
        "  From RDB$FIELDS, RDB$TYPES",
        " where NOT RDB$FIELDS.RDB$FIELD_NAME LIKE 'RDB$%'",
        "   AND RDB$FIELDS.RDB$FIELD_TYPE = RDB$TYPES.RDB$TYPE",
        "   And RDB$TYPES.RDB$FIELD_NAME='RDB$FIELD_TYPE'",
    }},
    {&Tda::q_IBview, "q_IBview", {
        "SELECT RDB$VIEW_SOURCE",
        "  FROM RDB$RELATIONS",
        " WHERE RDB$RELATION_NAME = :ptable",
    }},
    {&Tda::q_IBnotnull, "q_IBnotnull", {
        "Select RDB$RELATION_CONSTRAINTS.RDB$RELATION_NAME TABLA, ",
        "RDB$CHECK_CONSTRAINTS.RDB$TRIGGER_NAME MEZO ",
        "from RDB$RELATION_CONSTRAINTS,RDB$CHECK_CONSTRAINTS",
        "where RDB$CONSTRAINT_TYPE='NOT NULL'",
        "AND RDB$CHECK_CONSTRAINTS.RDB$CONSTRAINT_NAME = RDB$RELATION_CONSTRAINTS.RDB$CONSTRAINT_NAME",
        "ORDER BY RDB$RELATION_CONSTRAINTS.RDB$RELATION_NAME, RDB$CHECK_CONSTRAINTS.RDB$TRIGGER_NAME  ",
    }},
    {&Tda::q_IBkeys, "q_IBkeys", {
        "Select RDB$RELATION_CONSTRAINTS.RDB$RELATION_NAME,",
        "       RDB$RELATION_CONSTRAINTS.RDB$CONSTRAINT_NAME,",
        "       RDB$RELATION_CONSTRAINTS.RDB$INDEX_NAME,",
        "       RDB$INDEX_SEGMENTS.RDB$FIELD_NAME,",
        "       RDB$INDEX_SEGMENTS.RDB$FIELD_POSITION",
        "  From RDB$RELATION_CONSTRAINTS, RDB$INDEX_SEGMENTS",
        " Where RDB$RELATION_CONSTRAINTS.RDB$CONSTRAINT_TYPE = :pkeytype",
        "   and RDB$RELATION_CONSTRAINTS.RDB$INDEX_NAME = RDB$INDEX_SEGMENTS.RDB$INDEX_NAME",
        "Order By RDB$RELATION_CONSTRAINTS.RDB$RELATION_NAME, RDB$RELATION_CONSTRAINTS.RDB$CONSTRAINT_NAME, RDB$INDEX_SEGMENTS.RDB$FIELD_POSITION",
    }},
    {&Tda::q_IBtablekeys, "q_IBtablekeys", {
        "Select RDB$RELATION_CONSTRAINTS.RDB$RELATION_NAME,",
        "       RDB$RELATION_CONSTRAINTS.RDB$CONSTRAINT_NAME,",
        "       RDB$RELATION_CONSTRAINTS.RDB$INDEX_NAME,",
        "       RDB$INDEX_SEGMENTS.RDB$FIELD_NAME,",
        "       RDB$INDEX_SEGMENTS.RDB$FIELD_POSITION",
        "  From RDB$RELATION_CONSTRAINTS, RDB$INDEX_SEGMENTS",
        " Where RDB$RELATION_CONSTRAINTS.RDB$CONSTRAINT_TYPE = :pkeytype",
        "   And RDB$RELATION_CONSTRAINTS.RDB$RELATION_NAME = :ptable",
        "   And RDB$RELATION_CONSTRAINTS.RDB$INDEX_NAME = RDB$INDEX_SEGMENTS.RDB$INDEX_NAME",
        "Order By RDB$RELATION_CONSTRAINTS.RDB$RELATION_NAME, RDB$RELATION_CONSTRAINTS.RDB$CONSTRAINT_NAME, RDB$INDEX_SEGMENTS.RDB$FIELD_POSITION",
    }},
    {&Tda::q_IBindices, "q_IBindices", {
        "SELECT RDB$INDEX_NAME,",
        "       RDB$RELATION_NAME",
        "  FROM RDB$INDICES",
        " WHERE NOT RDB$INDEX_NAME LIKE 'RDB$%'",
        "   AND 0=(SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS",
        "          Where RDB$RELATION_CONSTRAINTS.RDB$CONSTRAINT_NAME = RDB$INDICES.RDB$INDEX_NAME)",
    }},
    {&Tda::q_IBforeigns, "q_IBforeigns", {
        "Select DISTINCT(RDB$RELATION_CONSTRAINTS.RDB$CONSTRAINT_NAME) FKEY,",
        "       RDB$RELATION_CONSTRAINTS.RDB$RELATION_NAME TABLENAME,",
        "       RDB$REF_CONSTRAINTS.RDB$CONST_NAME_UQ PKEY,",
        "       RDB$REF_CONSTRAINTS.RDB$UPDATE_RULE ONUPDATE,",
        "       RDB$REF_CONSTRAINTS.RDB$DELETE_RULE ONDELETE",
        "  From RDB$RELATION_CONSTRAINTS, RDB$REF_CONSTRAINTS",
        " Where RDB$RELATION_CONSTRAINTS.RDB$CONSTRAINT_TYPE='FOREIGN KEY'",
        "   AND RDB$REF_CONSTRAINTS.RDB$CONSTRAINT_NAME = RDB$RELATION_CONSTRAINTS.RDB$CONSTRAINT_NAME",
    }},
    {&Tda::q_IBprimarykey, "q_IBprimarykey", {
        "Select RDB$RELATION_CONSTRAINTS.RDB$RELATION_NAME,",
        "       RDB$INDEX_SEGMENTS.RDB$FIELD_NAME,",
        "       RDB$INDEX_SEGMENTS.RDB$FIELD_POSITION",
        "  From RDB$RELATION_CONSTRAINTS,RDB$INDEX_SEGMENTS",
        " Where RDB$RELATION_CONSTRAINTS.RDB$CONSTRAINT_NAME = :primarykey",
        "   and RDB$RELATION_CONSTRAINTS.RDB$INDEX_NAME = RDB$INDEX_SEGMENTS.RDB$INDEX_NAME",
        "Order By RDB$INDEX_SEGMENTS.RDB$FIELD_POSITION",
    }},
    {&Tda::q_IBindex, "q_IBindex", {
        "Select RDB$INDEX_SEGMENTS.RDB$FIELD_NAME FIELD_NAME,",
        "       RDB$INDEX_SEGMENTS.RDB$FIELD_POSITION",
        "  From RDB$INDEX_SEGMENTS",
        " Where RDB$INDEX_SEGMENTS.RDB$INDEX_NAME = :indexname",
        "Order By RDB$INDEX_SEGMENTS.RDB$FIELD_POSITION",
    }},
    {&Tda::q_IBtriggers, "q_IBtriggers", {
        "SELECT *",
        "  FROM RDB$TRIGGERS",
        " WHERE (RDB$SYSTEM_FLAG=0 or RDB$SYSTEM_FLAG is null)",
        "   AND NOT RDB$TRIGGER_SOURCE IS NULL",
        " ORDER BY RDB$RELATION_NAME, RDB$TRIGGER_SEQUENCE, RDB$TRIGGER_NAME",
    }},
    {&Tda::q_MStabledef, "q_MStabledef", {
        "Select CAST(NAME AS VARCHAR(20)) NAME,",
        "       XUSERTYPE,",
        "       LENGTH,",
        "       XPREC,",
        "       SCALE,",
        "       ISNULLABLE,",
        "       CDEFAULT,",
        "       COLORDER",
        " From SYSCOLUMNS",
        " Where ID = OBJECT_ID(:ptable)",
        " Order By COLORDER",
    }},
    {&Tda::q_MSidentity, "q_MSidentity", {
        "SELECT COLUMNPROPERTY (OBJECT_ID(:ptable) ,:pfield, 'IsIdentity') IDENT,",
        "       IDENT_INCR ( :ptable ) INKREMENT,",
        "       IDENT_SEED ( :ptable ) SEED",
    }},
    {&Tda::q_MSdefault, "q_MSdefault", {
        "Select CAST(TEXT AS VARCHAR(100)) TEXT",
        "  From SYSCOMMENTS",
        " WHERE ID = :pid",
    }},
    {&Tda::q_MStype, "q_MStype", {
        "Select CAST( NAME AS VARCHAR(20)) NAME, XUSERTYPE",
        "  From SYSTYPES",
        " WHERE XUSERTYPE = :pxusertype",
    }},
    {&Tda::q_MSsysindex, "q_MSsysindex", {
        "select SYSINDEXKEYS.*, CAST(SYSCOLUMNS.NAME AS VARCHAR(20)) NAME",
        "  from SYSINDEXKEYS, SYSCOLUMNS",
        " where SYSINDEXKEYS.ID = OBJECT_ID(:PTABLE)",
        "   and SYSINDEXKEYS.INDID = (select INDID from SYSINDEXES where NAME= :pindexname)",
        "   AND SYSCOLUMNS.id = SYSINDEXKEYS.ID",
        "   AND SYSCOLUMNS.COLORDER= SYSINDEXKEYS.colid",
        "order By SYSINDEXKEYS.KEYNO",
    }},
    {&Tda::q_MStablefield, "q_MStablefield", {
        "Select XTYPE, LENGTH, ISNULLABLE, CDEFAULT",
        "  From SYSCOLUMNS",
        " Where ID = OBJECT_ID(:tname)",
        "   And SYSCOLUMNS.NAME = :fname",
    }},
    {&Tda::q_MSobjectid, "q_MSobjectid", {
        "SELECT OBJECT_ID (:pobjectname) AZONOSITO",
    }},
    {&Tda::q_IBfieldscale, "q_IBfieldscale", {
        "SELECT RDB$FIELDS.RDB$FIELD_SUB_TYPE FIELD_SUB_TYPE,",
        "       RDB$FIELDS.RDB$FIELD_PRECISION FIELD_PRECISION,",
        "       RDB$FIELDS.RDB$FIELD_SCALE FIELD_SCALE",
        "  FROM RDB$FIELDS",
        " WHERE RDB$FIELDS.RDB$FIELD_NAME = :fieldsource",
    }},
    {&Tda::q_IBindexdef, "q_IBindexdef", {
        "SELECT RDB$UNIQUE_FLAG UNIQUE_FLAG, RDB$INDEX_TYPE INDEX_TYPE, RDB$EXPRESSION_SOURCE EXPRESSION_SOURCE",
        "  FROM RDB$INDICES",
        " WHERE RDB$INDEX_NAME = :indexname",
    }},
    {&Tda::q_IBtablechecks, "q_IBtablechecks", {
        "SELECT RC.RDB$CONSTRAINT_NAME CONSTRAINT_NAME, T.RDB$TRIGGER_SOURCE SOURCE",
        "  FROM RDB$RELATION_CONSTRAINTS RC",
        "  JOIN RDB$CHECK_CONSTRAINTS CC ON CC.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME",
        "  JOIN RDB$TRIGGERS T ON T.RDB$TRIGGER_NAME = CC.RDB$TRIGGER_NAME AND T.RDB$TRIGGER_TYPE = 1",
        " WHERE RC.RDB$CONSTRAINT_TYPE = 'CHECK' AND RC.RDB$RELATION_NAME = :ptable",
    }},
};

} // namespace

// Fills every Query pointer that Tda declares. The header gives them no initial value, so a member
// without a row in catalogueQueries would hold an indeterminate pointer: a new query takes both a
// declaration and a row.
Tda::Tda(QObject *parent) : DataModule(parent)
{
    for (const CatalogueQueryText &q : catalogueQueries) {
        QStringList lines;
        // The lines stay separate elements: some, such as the "where" of q_IBnotnull, begin
        // without a blank, and joining them with no separator would fuse that word with the table
        // name before it.
        for (const char *l : q.lines) lines << QString::fromUtf8(l);
        // The member pointer picks the slot at run time: the row with &Tda::q_IBview assigns
        // this->q_IBview. The order of the rows does not matter.
        this->*q.member = makeQuery(QString::fromLatin1(q.name), lines);
    }
}

// Creates one query as a child of the module and sets its SQL, but neither binds a connection nor
// opens it. The module owns the result, so the stored pointers must not be deleted separately.
Query *Tda::makeQuery(const QString &name, const QStringList &lines)
{
    auto *q = new Query(this, name);
    q->setSql(lines);
    return q;
}

// Looks the module up anew on each call, so callers need no null check. The reference is valid
// only as long as that module lives.
Tda &da()
{
    // qobject_cast gives null both for no module and for a module of another class, so the one
    // test below covers the two cases.
    auto *t = qobject_cast<Tda *>(dataModule());
    if (!t) throw ProgramError(QStringLiteral("The catalogue data module has not been created"));
    return *t;
}

// Takes the driver of q_sql as that of the catalogue queries too, which holds as long as they are
// all bound together. A missing connection gives an empty string, but a missing module still
// throws through da().
QString catalogueDriver()
{
    const Connection *c = da().q_sql->connection();
    return c ? c->driverId() : QString();
}

// Keeps "no database known" apart from a real kind: catalogueIs compares this optional with a
// kind, so it is false for every kind while q_sql is unbound.
std::optional<DatabaseKind> catalogueKind()
{
    const Connection *c = da().q_sql->connection();
    // A connection without a driver id counts as unbound; its kind() is not passed on.
    if (!c || c->driverId().isEmpty()) return std::nullopt;
    return c->kind();
}

// Removes trailing U+0020 only, whereas QString::trimmed() would also take leading blanks, tabs
// and line breaks. SQL ignores the padding of CHAR values when it compares them, but a QString
// comparison does not.
QString trimRight(const QString &s)
{
    // Counts the length down to the last non-blank: "ID   " starts at 5 and stops at 2, giving
    // "ID". The test n > 0 comes first, so an empty or all-blank text ends at 0 and index -1 is
    // never read.
    int n = int(s.size());
    while (n > 0 && s.at(n - 1) == u' ') --n;
    return s.left(n);
}

// The query must already stand on the wanted row, since this neither opens nor moves it.
QString catalogueName(const Query &pq, const QString &pfield) { return trimRight(pq.asString(pfield)); }

// Folding null into 0 suits flags such as NULL_FLAG, where Firebird stores 1 for NOT NULL and may
// leave null otherwise. A caller that must tell null from a stored 0 has to look at the value
// itself. Text that is no number also gives 0, through QVariant::toInt.
int catalogueInt(const Query &pq, const QString &pfield)
{
    const QVariant v = pq.value(pfield);
    return v.isNull() ? 0 : v.toInt();
}

} // namespace kvarta
