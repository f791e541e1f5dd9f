#include "catalogue/tda.h"

#include "util/errors.h"

namespace kvarta {

Tda::Tda(QObject *parent) : DataModule(parent)
{
    q_IBtabledef = makeQuery(QStringLiteral("q_IBtabledef"), {
        QStringLiteral("SELECT CAST( RDB$RELATION_FIELDS.RDB$FIELD_NAME AS VARCHAR(40)) FIELD_NAME,"),
        QStringLiteral("       RDB$RELATION_FIELDS.RDB$FIELD_POSITION FIELD_POS,"),
        QStringLiteral("       RDB$RELATION_FIELDS.RDB$FIELD_SOURCE FIELD_SOURCE,"),
        QStringLiteral("       RDB$RELATION_FIELDS.RDB$NULL_FLAG NULL_FLAG,"),
        QStringLiteral("       RDB$TYPES.RDB$TYPE_NAME FIELD_TYPE,"),
        QStringLiteral("       RDB$FIELDS.RDB$FIELD_LENGTH FIELD_STORE,"),
        QStringLiteral("       RDB$FIELDS.RDB$CHARACTER_LENGTH FIELD_LENGTH,"),
        QStringLiteral("       RDB$FIELDS.RDB$DEFAULT_SOURCE FIELD_DEFAULT_SOURCE,"),
        QStringLiteral("       RDB$RELATION_FIELDS.RDB$COLLATION_ID COLLATION,"),
        QStringLiteral("       RDB$FIELDS.RDB$CHARACTER_SET_ID CHARACTER_SET"),
        QStringLiteral("  FROM RDB$RELATION_FIELDS,RDB$FIELDS,RDB$TYPES"),
        QStringLiteral(" WHERE RDB$RELATION_FIELDS.RDB$RELATION_NAME = :tname"),
        QStringLiteral("   AND RDB$RELATION_FIELDS.RDB$FIELD_SOURCE = RDB$FIELDS.RDB$FIELD_NAME"),
        QStringLiteral("   AND RDB$FIELDS.RDB$FIELD_TYPE = RDB$TYPES.RDB$TYPE"),
        QStringLiteral("   AND RDB$TYPES.RDB$FIELD_NAME= 'RDB$FIELD_TYPE'"),
        QStringLiteral(" ORDER BY RDB$RELATION_FIELDS.RDB$FIELD_POSITION"),
    });
    q_IBField = makeQuery(QStringLiteral("q_IBField"), {
        QStringLiteral("SELECT RDB$RELATION_FIELDS.RDB$FIELD_NAME FIELD_NAME,"),
        QStringLiteral("       RDB$RELATION_FIELDS.RDB$FIELD_POSITION FIELD_POS,"),
        QStringLiteral("       RDB$RELATION_FIELDS.RDB$FIELD_SOURCE FIELD_SOURCE,"),
        QStringLiteral("       RDB$RELATION_FIELDS.RDB$NULL_FLAG NULL_FLAG,"),
        QStringLiteral("       RDB$TYPES.RDB$TYPE_NAME FIELD_TYPE,"),
        QStringLiteral("       RDB$FIELDS.RDB$FIELD_LENGTH FIELD_STORE,"),
        QStringLiteral("       RDB$FIELDS.RDB$CHARACTER_LENGTH FIELD_LENGTH,"),
        QStringLiteral("       RDB$FIELDS.RDB$DEFAULT_SOURCE FIELD_DEFAULT_SOURCE,"),
        QStringLiteral("       RDB$FIELDS.RDB$COLLATION_ID COLLATION,"),
        QStringLiteral("       RDB$FIELDS.RDB$CHARACTER_SET_ID CHARACTER_SET"),
        QStringLiteral("  FROM RDB$RELATION_FIELDS,RDB$FIELDS,RDB$TYPES"),
        QStringLiteral(" WHERE RDB$RELATION_FIELDS.RDB$RELATION_NAME = :tname"),
        QStringLiteral("   AND RDB$RELATION_FIELDS.RDB$FIELD_NAME = :fname"),
        QStringLiteral("   AND RDB$RELATION_FIELDS.RDB$FIELD_SOURCE = RDB$FIELDS.RDB$FIELD_NAME"),
        QStringLiteral("   AND RDB$FIELDS.RDB$FIELD_TYPE = RDB$TYPES.RDB$TYPE"),
        QStringLiteral("   AND RDB$TYPES.RDB$FIELD_NAME= 'RDB$FIELD_TYPE'"),
    });
    q_IBDomain = makeQuery(QStringLiteral("q_IBDomain"), {
        QStringLiteral("Select RDB$FIELDS.RDB$FIELD_NAME FIELD_NAME,"),
        QStringLiteral("       RDB$FIELDS.RDB$DEFAULT_SOURCE DEFAULT_SOURCE,"),
        QStringLiteral("       RDB$FIELDS.RDB$FIELD_LENGTH FIELD_STORE,"),
        QStringLiteral("       RDB$FIELDS.RDB$CHARACTER_LENGTH FIELD_LENGTH,"),
        QStringLiteral("       RDB$FIELDS.RDB$NULL_FLAG NULL_FLAG,"),
        QStringLiteral("       RDB$TYPES.RDB$TYPE_NAME FIELD_TYPE"),
        QStringLiteral("  From RDB$FIELDS, RDB$TYPES"),
        QStringLiteral(" where RDB$FIELDS.RDB$FIELD_NAME = :domainname"),
        QStringLiteral("   AND RDB$FIELDS.RDB$FIELD_TYPE = RDB$TYPES.RDB$TYPE"),
        QStringLiteral("   And RDB$TYPES.RDB$FIELD_NAME='RDB$FIELD_TYPE'"),
    });
    q_ibtable = makeQuery(QStringLiteral("q_ibtable"), {
        QStringLiteral("SELECT RDB$RELATION_FIELDS.RDB$FIELD_NAME FIELD_NAME,"),
        QStringLiteral("       RDB$RELATION_FIELDS.RDB$FIELD_POSITION FIELD_POS,"),
        QStringLiteral("       RDB$RELATION_FIELDS.RDB$FIELD_SOURCE FIELD_SOURCE,"),
        QStringLiteral("       RDB$RELATION_FIELDS.RDB$NULL_FLAG NULL_FLAG,"),
        QStringLiteral("       RDB$TYPES.RDB$TYPE_NAME FIELD_TYPE,"),
        QStringLiteral("       RDB$FIELDS.RDB$FIELD_LENGTH FIELD_STORE,"),
        QStringLiteral("       RDB$FIELDS.RDB$CHARACTER_LENGTH FIELD_LENGTH,"),
        QStringLiteral("       RDB$FIELDS.RDB$DEFAULT_SOURCE FIELD_DEFAULT_SOURCE,"),
        QStringLiteral("       RDB$RELATION_FIELDS.RDB$COLLATION_ID COLLATION,"),
        QStringLiteral("       RDB$FIELDS.RDB$CHARACTER_SET_ID CHARACTER_SET,"),
        QStringLiteral("       RDB$FIELDS.RDB$FIELD_SUB_TYPE FIELD_SUB_TYPE"),
        QStringLiteral("  FROM RDB$RELATION_FIELDS,RDB$FIELDS,RDB$TYPES"),
        QStringLiteral(" WHERE RDB$RELATION_FIELDS.RDB$RELATION_NAME = :tname"),
        QStringLiteral("   AND RDB$RELATION_FIELDS.RDB$FIELD_SOURCE = RDB$FIELDS.RDB$FIELD_NAME"),
        QStringLiteral("   AND RDB$FIELDS.RDB$FIELD_TYPE = RDB$TYPES.RDB$TYPE"),
        QStringLiteral("   AND RDB$TYPES.RDB$FIELD_NAME= 'RDB$FIELD_TYPE'"),
        QStringLiteral(" ORDER BY RDB$RELATION_FIELDS.RDB$FIELD_POSITION"),
    });
    q_IBCharacterset = makeQuery(QStringLiteral("q_IBCharacterset"), {
        QStringLiteral("SELECT RDB$CHARACTER_SET_NAME CHARACTER_SET_NAME"),
        QStringLiteral("  FROM RDB$CHARACTER_SETS"),
        QStringLiteral(" WHERE RDB$CHARACTER_SET_ID = :CHARACTER_SET_ID"),
    });
    q_IBCollation = makeQuery(QStringLiteral("q_IBCollation"), {
        QStringLiteral("SELECT RDB$COLLATIONS.RDB$COLLATION_NAME COLLATION_NAME"),
        QStringLiteral("  FROM RDB$COLLATIONS"),
        QStringLiteral(" WHERE RDB$COLLATIONS.RDB$COLLATION_ID = :COLLATION_ID"),
        QStringLiteral("   AND RDB$COLLATIONS.RDB$CHARACTER_SET_ID = :CHARACTER_SET_ID"),
    });
    q_IBDomains = makeQuery(QStringLiteral("q_IBDomains"), {
        QStringLiteral("Select RDB$FIELDS.RDB$FIELD_NAME FIELD_NAME,"),
        QStringLiteral("       RDB$FIELDS.RDB$DEFAULT_SOURCE DEFAULT_SOURCE,"),
        QStringLiteral("       RDB$FIELDS.RDB$FIELD_LENGTH FIELD_STORE,"),
        QStringLiteral("       RDB$FIELDS.RDB$CHARACTER_LENGTH FIELD_LENGTH,"),
        QStringLiteral("       RDB$FIELDS.RDB$NULL_FLAG NULL_FLAG,"),
        QStringLiteral("       RDB$TYPES.RDB$TYPE_NAME FIELD_TYPE"),
        QStringLiteral("  From RDB$FIELDS, RDB$TYPES"),
        QStringLiteral(" where NOT RDB$FIELDS.RDB$FIELD_NAME LIKE 'RDB$%'"),
        QStringLiteral("   AND RDB$FIELDS.RDB$FIELD_TYPE = RDB$TYPES.RDB$TYPE"),
        QStringLiteral("   And RDB$TYPES.RDB$FIELD_NAME='RDB$FIELD_TYPE'"),
    });
    q_IBview = makeQuery(QStringLiteral("q_IBview"), {
        QStringLiteral("SELECT RDB$VIEW_SOURCE"),
        QStringLiteral("  FROM RDB$RELATIONS"),
        QStringLiteral(" WHERE RDB$RELATION_NAME = :ptable"),
    });
    q_IBnotnull = makeQuery(QStringLiteral("q_IBnotnull"), {
        QStringLiteral("Select RDB$RELATION_CONSTRAINTS.RDB$RELATION_NAME TABLA, "),
        QStringLiteral("RDB$CHECK_CONSTRAINTS.RDB$TRIGGER_NAME MEZO "),
        QStringLiteral("from RDB$RELATION_CONSTRAINTS,RDB$CHECK_CONSTRAINTS"),
        QStringLiteral("where RDB$CONSTRAINT_TYPE='NOT NULL'"),
        QStringLiteral("AND RDB$CHECK_CONSTRAINTS.RDB$CONSTRAINT_NAME = RDB$RELATION_CONSTRAINTS.RDB$CONSTRAINT_NAME"),
        QStringLiteral("ORDER BY RDB$RELATION_CONSTRAINTS.RDB$RELATION_NAME, RDB$CHECK_CONSTRAINTS.RDB$TRIGGER_NAME  "),
    });
    q_IBkeys = makeQuery(QStringLiteral("q_IBkeys"), {
        QStringLiteral("Select RDB$RELATION_CONSTRAINTS.RDB$RELATION_NAME,"),
        QStringLiteral("       RDB$RELATION_CONSTRAINTS.RDB$CONSTRAINT_NAME,"),
        QStringLiteral("       RDB$RELATION_CONSTRAINTS.RDB$INDEX_NAME,"),
        QStringLiteral("       RDB$INDEX_SEGMENTS.RDB$FIELD_NAME,"),
        QStringLiteral("       RDB$INDEX_SEGMENTS.RDB$FIELD_POSITION"),
        QStringLiteral("  From RDB$RELATION_CONSTRAINTS, RDB$INDEX_SEGMENTS"),
        QStringLiteral(" Where RDB$RELATION_CONSTRAINTS.RDB$CONSTRAINT_TYPE = :pkeytype"),
        QStringLiteral("   and RDB$RELATION_CONSTRAINTS.RDB$INDEX_NAME = RDB$INDEX_SEGMENTS.RDB$INDEX_NAME"),
        QStringLiteral("Order By RDB$RELATION_CONSTRAINTS.RDB$RELATION_NAME, RDB$RELATION_CONSTRAINTS.RDB$CONSTRAINT_NAME, RDB$INDEX_SEGMENTS.RDB$FIELD_POSITION"),
    });
    q_IBtablekeys = makeQuery(QStringLiteral("q_IBtablekeys"), {
        QStringLiteral("Select RDB$RELATION_CONSTRAINTS.RDB$RELATION_NAME,"),
        QStringLiteral("       RDB$RELATION_CONSTRAINTS.RDB$CONSTRAINT_NAME,"),
        QStringLiteral("       RDB$RELATION_CONSTRAINTS.RDB$INDEX_NAME,"),
        QStringLiteral("       RDB$INDEX_SEGMENTS.RDB$FIELD_NAME,"),
        QStringLiteral("       RDB$INDEX_SEGMENTS.RDB$FIELD_POSITION"),
        QStringLiteral("  From RDB$RELATION_CONSTRAINTS, RDB$INDEX_SEGMENTS"),
        QStringLiteral(" Where RDB$RELATION_CONSTRAINTS.RDB$CONSTRAINT_TYPE = :pkeytype"),
        QStringLiteral("   And RDB$RELATION_CONSTRAINTS.RDB$RELATION_NAME = :ptable"),
        QStringLiteral("   And RDB$RELATION_CONSTRAINTS.RDB$INDEX_NAME = RDB$INDEX_SEGMENTS.RDB$INDEX_NAME"),
        QStringLiteral("Order By RDB$RELATION_CONSTRAINTS.RDB$RELATION_NAME, RDB$RELATION_CONSTRAINTS.RDB$CONSTRAINT_NAME, RDB$INDEX_SEGMENTS.RDB$FIELD_POSITION"),
    });
    q_IBindices = makeQuery(QStringLiteral("q_IBindices"), {
        QStringLiteral("SELECT RDB$INDEX_NAME,"),
        QStringLiteral("       RDB$RELATION_NAME"),
        QStringLiteral("  FROM RDB$INDICES"),
        QStringLiteral(" WHERE NOT RDB$INDEX_NAME LIKE 'RDB$%'"),
        QStringLiteral("   AND 0=(SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS"),
        QStringLiteral("          Where RDB$RELATION_CONSTRAINTS.RDB$CONSTRAINT_NAME = RDB$INDICES.RDB$INDEX_NAME)"),
    });
    q_IBforeigns = makeQuery(QStringLiteral("q_IBforeigns"), {
        QStringLiteral("Select DISTINCT(RDB$RELATION_CONSTRAINTS.RDB$CONSTRAINT_NAME) FKEY,"),
        QStringLiteral("       RDB$RELATION_CONSTRAINTS.RDB$RELATION_NAME TABLENAME,"),
        QStringLiteral("       RDB$REF_CONSTRAINTS.RDB$CONST_NAME_UQ PKEY,"),
        QStringLiteral("       RDB$REF_CONSTRAINTS.RDB$UPDATE_RULE ONUPDATE,"),
        QStringLiteral("       RDB$REF_CONSTRAINTS.RDB$DELETE_RULE ONDELETE"),
        QStringLiteral("  From RDB$RELATION_CONSTRAINTS, RDB$REF_CONSTRAINTS"),
        QStringLiteral(" Where RDB$RELATION_CONSTRAINTS.RDB$CONSTRAINT_TYPE='FOREIGN KEY'"),
        QStringLiteral("   AND RDB$REF_CONSTRAINTS.RDB$CONSTRAINT_NAME = RDB$RELATION_CONSTRAINTS.RDB$CONSTRAINT_NAME"),
    });
    q_IBprimarykey = makeQuery(QStringLiteral("q_IBprimarykey"), {
        QStringLiteral("Select RDB$RELATION_CONSTRAINTS.RDB$RELATION_NAME,"),
        QStringLiteral("       RDB$INDEX_SEGMENTS.RDB$FIELD_NAME,"),
        QStringLiteral("       RDB$INDEX_SEGMENTS.RDB$FIELD_POSITION"),
        QStringLiteral("  From RDB$RELATION_CONSTRAINTS,RDB$INDEX_SEGMENTS"),
        QStringLiteral(" Where RDB$RELATION_CONSTRAINTS.RDB$CONSTRAINT_NAME = :primarykey"),
        QStringLiteral("   and RDB$RELATION_CONSTRAINTS.RDB$INDEX_NAME = RDB$INDEX_SEGMENTS.RDB$INDEX_NAME"),
        QStringLiteral("Order By RDB$INDEX_SEGMENTS.RDB$FIELD_POSITION"),
    });
    q_IBindex = makeQuery(QStringLiteral("q_IBindex"), {
        QStringLiteral("Select RDB$INDEX_SEGMENTS.RDB$FIELD_NAME FIELD_NAME,"),
        QStringLiteral("       RDB$INDEX_SEGMENTS.RDB$FIELD_POSITION"),
        QStringLiteral("  From RDB$INDEX_SEGMENTS"),
        QStringLiteral(" Where RDB$INDEX_SEGMENTS.RDB$INDEX_NAME = :indexname"),
        QStringLiteral("Order By RDB$INDEX_SEGMENTS.RDB$FIELD_POSITION"),
    });
    q_IBtriggers = makeQuery(QStringLiteral("q_IBtriggers"), {
        QStringLiteral("SELECT *"),
        QStringLiteral("  FROM RDB$TRIGGERS"),
        QStringLiteral(" WHERE (RDB$SYSTEM_FLAG=0 or RDB$SYSTEM_FLAG is null)"),
        QStringLiteral("   AND NOT RDB$TRIGGER_SOURCE IS NULL"),
        QStringLiteral(" ORDER BY RDB$RELATION_NAME, RDB$TRIGGER_SEQUENCE, RDB$TRIGGER_NAME"),
    });
    q_MStabledef = makeQuery(QStringLiteral("q_MStabledef"), {
        QStringLiteral("Select CAST(NAME AS VARCHAR(20)) NAME,"),
        QStringLiteral("       XUSERTYPE,"),
        QStringLiteral("       LENGTH,"),
        QStringLiteral("       XPREC,"),
        QStringLiteral("       SCALE,"),
        QStringLiteral("       ISNULLABLE,"),
        QStringLiteral("       CDEFAULT,"),
        QStringLiteral("       COLORDER"),
        QStringLiteral(" From SYSCOLUMNS"),
        QStringLiteral(" Where ID = OBJECT_ID(:ptable)"),
        QStringLiteral(" Order By COLORDER"),
    });
    q_MSidentity = makeQuery(QStringLiteral("q_MSidentity"), {
        QStringLiteral("SELECT COLUMNPROPERTY (OBJECT_ID(:ptable) ,:pfield, 'IsIdentity') IDENT,"),
        QStringLiteral("       IDENT_INCR ( :ptable ) INKREMENT,"),
        QStringLiteral("       IDENT_SEED ( :ptable ) SEED"),
    });
    q_MSdefault = makeQuery(QStringLiteral("q_MSdefault"), {
        QStringLiteral("Select CAST(TEXT AS VARCHAR(100)) TEXT"),
        QStringLiteral("  From SYSCOMMENTS"),
        QStringLiteral(" WHERE ID = :pid"),
    });
    q_MStype = makeQuery(QStringLiteral("q_MStype"), {
        QStringLiteral("Select CAST( NAME AS VARCHAR(20)) NAME, XUSERTYPE"),
        QStringLiteral("  From SYSTYPES"),
        QStringLiteral(" WHERE XUSERTYPE = :pxusertype"),
    });
    q_MSsysindex = makeQuery(QStringLiteral("q_MSsysindex"), {
        QStringLiteral("select SYSINDEXKEYS.*, CAST(SYSCOLUMNS.NAME AS VARCHAR(20)) NAME"),
        QStringLiteral("  from SYSINDEXKEYS, SYSCOLUMNS"),
        QStringLiteral(" where SYSINDEXKEYS.ID = OBJECT_ID(:PTABLE)"),
        QStringLiteral("   and SYSINDEXKEYS.INDID = (select INDID from SYSINDEXES where NAME= :pindexname)"),
        QStringLiteral("   AND SYSCOLUMNS.id = SYSINDEXKEYS.ID"),
        QStringLiteral("   AND SYSCOLUMNS.COLORDER= SYSINDEXKEYS.colid"),
        QStringLiteral("order By SYSINDEXKEYS.KEYNO"),
    });
    q_MStablefield = makeQuery(QStringLiteral("q_MStablefield"), {
        QStringLiteral("Select XTYPE, LENGTH, ISNULLABLE, CDEFAULT"),
        QStringLiteral("  From SYSCOLUMNS"),
        QStringLiteral(" Where ID = OBJECT_ID(:tname)"),
        QStringLiteral("   And SYSCOLUMNS.NAME = :fname"),
    });
    q_MSobjectid = makeQuery(QStringLiteral("q_MSobjectid"), {
        QStringLiteral("SELECT OBJECT_ID (:pobjectname) AZONOSITO"),
    });
    q_IBfieldscale = makeQuery(QStringLiteral("q_IBfieldscale"), {
        QStringLiteral("SELECT RDB$FIELDS.RDB$FIELD_SUB_TYPE FIELD_SUB_TYPE,"),
        QStringLiteral("       RDB$FIELDS.RDB$FIELD_PRECISION FIELD_PRECISION,"),
        QStringLiteral("       RDB$FIELDS.RDB$FIELD_SCALE FIELD_SCALE"),
        QStringLiteral("  FROM RDB$FIELDS"),
        QStringLiteral(" WHERE RDB$FIELDS.RDB$FIELD_NAME = :fieldsource"),
    });
}

Query *Tda::makeQuery(const QString &name, const QStringList &lines)
{
    auto *q = new Query(this, name);
    q->setSql(lines);
    return q;
}

Tda &da()
{
    auto *t = qobject_cast<Tda *>(dataModule());
    if (!t) throw ProgramError(QStringLiteral("The catalogue data module has not been created"));
    return *t;
}

QString catalogueDriver()
{
    const Connection *c = da().q_sql->connection();
    return c ? c->driverId() : QString();
}

std::optional<DatabaseKind> catalogueKind()
{
    const Connection *c = da().q_sql->connection();
    if (!c || c->driverId().isEmpty()) return std::nullopt;
    return c->kind();
}

QString trimRight(const QString &s)
{
    int n = int(s.size());
    while (n > 0 && s.at(n - 1) == u' ') --n;
    return s.left(n);
}

QString catalogueName(const Query &pq, const QString &pfield) { return trimRight(pq.asString(pfield)); }

int catalogueInt(const Query &pq, const QString &pfield)
{
    const QVariant v = pq.value(pfield);
    return v.isNull() ? 0 : v.toInt();
}

} // namespace kvarta
