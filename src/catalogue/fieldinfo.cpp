/*
 * Answers questions about columns, primary keys and computed columns from the server's own
 * catalogue, in a separate way for Firebird, MySQL and SQL Server. FieldInfo, Kulcs and
 * ComputedColumns pick the way by the kind of database. The Firebird and SQL Server lookups of
 * fields and keys share queries of the data module, so a lookup overwrites the parameters and rows
 * of the one before. The MySQL ones go through mysqlCatalogue, which makes a query for each call.
 */
#include "catalogue/fieldinfo.h"

#include "catalogue/tda.h"
#include "db/query.h"

namespace kvarta {

namespace {

// MySQL's catalogue of the connected database, asked on the data module's connection: the rows of
// information_schema that name the given table (and column), the values bound.
QStringList mysqlCatalogue(const QString &psql, const QStringList &pnames, const QStringList &pvalues, const QString &pcolumn)
{
    Query q(nullptr, QStringLiteral("q_MYcatalogue"));
    q.setConnection(da().q_IBtablekeys->connection());
    q.setSqlText(psql);
    // Names and values pair up by index, so pvalues needs at least as many entries as pnames.
    for (int i = 0; i < pnames.size(); ++i) q.setParamValue(pnames.at(i), pvalues.at(i));
    q.open();
    QStringList values;
    for (q.first(); !q.eof(); q.next()) values << q.value(pcolumn).toString();
    q.close();
    return values;
}

} // namespace

QStringList MYTableColumns(const QString &ptable)
{
    // DATABASE() keeps out tables of the same name in other schemas. An unknown table gives an
    // empty list, not an error.
    return mysqlCatalogue(QStringLiteral("SELECT COLUMN_NAME AS N FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                                         "AND TABLE_NAME = :PTABLE ORDER BY ORDINAL_POSITION"),
                          {QStringLiteral("PTABLE")}, {ptable}, QStringLiteral("N"));
}

// The mapping is coarse and can't be turned back: ftLargeint and ftByte both become INTEGER, and
// no length or precision is kept.
QString AnyFieldType(FieldType pdbtipus)
{
    switch (pdbtipus) {
    case FieldType::ftString:
        return QStringLiteral("VARCHAR");
    case FieldType::ftSmallint:
        return QStringLiteral("SMALLINT");
    case FieldType::ftInteger: case FieldType::ftWord: case FieldType::ftBCD: case FieldType::ftBytes:
    case FieldType::ftVarBytes: case FieldType::ftAutoInc: case FieldType::ftLargeint: case FieldType::ftLongWord:
    case FieldType::ftShortint: case FieldType::ftByte:
        return QStringLiteral("INTEGER");
    case FieldType::ftBoolean:
        return QStringLiteral("BOOLEAN");
    case FieldType::ftFloat: case FieldType::ftCurrency: case FieldType::ftExtended: case FieldType::ftSingle:
        return QStringLiteral("FLOAT");
    case FieldType::ftBlob:
        return QStringLiteral("BLOB");
    case FieldType::ftMemo:
        return QStringLiteral("MEMO");
    default:
        return QStringLiteral("Unknown");
    }
}

// Translates the catalogue's type names that differ from the SQL ones, so VARYING becomes VARCHAR.
// The comparison is exact, and a name not listed here comes back unchanged.
QString IBFieldType(const QString &pdbtipus)
{
    if (pdbtipus == QLatin1String("VARYING")) return QStringLiteral("VARCHAR");
    if (pdbtipus == QLatin1String("LONG")) return QStringLiteral("INTEGER");
    if (pdbtipus == QLatin1String("SHORT")) return QStringLiteral("SMALLINT");
    if (pdbtipus == QLatin1String("DOUBLE")) return QStringLiteral("DOUBLE PRECISION");
    return pdbtipus;
}

QString MSFieldType(int pdbtipus)
{
    Query &q = *da().q_MStype;
    QString result = QStringLiteral("Unknown");
    // An earlier call leaves the query open, so it is closed before the new parameter is set.
    q.close();
    q.setParamValue(QStringLiteral("PXUSERTYPE"), pdbtipus);
    q.open();
    if (!q.isEmpty()) result = catalogueName(q, QStringLiteral("NAME")).toUpper();
    return result;
}

bool IBDomainNotNull(const QString &pdomain)
{
    Query &q = *da().q_IBDomain;
    QParamOpen(q, {QStringLiteral("DOMAINNAME")}, {pdomain}, 0);
    // A domain that isn't found counts as one that allows NULL.
    const bool result = !q.isEmpty() && catalogueInt(q, QStringLiteral("NULL_FLAG")) == 1;
    q.close();
    return result;
}

// The three lookups behind FieldInfo share these rules: a column that isn't found returns false
// with size 0 and type "nil", and wnotnull keeps the value the caller gave it. Callers must
// therefore test the result before they use wnotnull.
bool IBFieldInfo(const QString &ptable, const QString &pfield, int &whossz, QString &wtipus, bool &wnotnull)
{
    Query &q = *da().q_IBField;
    QParamOpen(q, {QStringLiteral("TNAME"), QStringLiteral("FNAME")}, {ptable, pfield}, 0);
    bool result = false;
    if (q.isEmpty()) {
        whossz = 0;
        wtipus = QStringLiteral("nil");
    } else {
        whossz = catalogueInt(q, QStringLiteral("FIELD_LENGTH"));
        wtipus = IBFieldType(catalogueName(q, QStringLiteral("FIELD_TYPE")));
        const QString source = catalogueName(q, QStringLiteral("FIELD_SOURCE"));
        // A column of a user domain refuses NULL exactly when its domain does.
        const bool notNull = source.startsWith(QLatin1String("RDB$")) ? catalogueInt(q, QStringLiteral("NULL_FLAG")) == 1
                                                                       : IBDomainNotNull(source);
        wnotnull = notNull;
        result = true;
    }
    q.close();
    return result;
}

bool MSFieldInfo(const QString &ptable, const QString &pfield, int &whossz, QString &wtipus, bool &wnotnull)
{
    Query &q = *da().q_MStablefield;
    q.close();
    q.setParamValue(QStringLiteral("TNAME"), ptable);
    q.setParamValue(QStringLiteral("FNAME"), pfield);
    q.open();
    bool result = false;
    if (q.isEmpty()) {
        whossz = 0;
        wtipus = QStringLiteral("nil");
    } else {
        whossz = catalogueInt(q, QStringLiteral("LENGTH"));
        const int xtype = catalogueInt(q, QStringLiteral("XTYPE"));
        // The sense is the reverse of Firebird's NULL_FLAG: here 0 means that the column refuses
        // NULL.
        const bool notNull = catalogueInt(q, QStringLiteral("ISNULLABLE")) == 0;
        wtipus = MSFieldType(xtype);
        wnotnull = notNull;
        result = true;
    }
    q.close();
    return result;
}

bool MYFieldInfo(const QString &ptable, const QString &pfield, int &whossz, QString &wtipus, bool &wnotnull)
{
    // mysqlCatalogue returns a single column, so three values travel in one string and are split
    // below: "VARCHAR|40|NO" gives type VARCHAR, size 40 and not null. The size is the character
    // length, else the numeric precision, else 0, as for a DATE.
    const QStringList row = mysqlCatalogue(
        QStringLiteral("SELECT CONCAT(UPPER(DATA_TYPE), '|', COALESCE(CHARACTER_MAXIMUM_LENGTH, NUMERIC_PRECISION, 0), '|', "
                       "IS_NULLABLE) AS I FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                       "AND TABLE_NAME = :PTABLE AND COLUMN_NAME = :PFIELD"),
        {QStringLiteral("PTABLE"), QStringLiteral("PFIELD")}, {ptable, pfield}, QStringLiteral("I"));
    if (row.isEmpty()) {
        whossz = 0;
        wtipus = QStringLiteral("nil");
        return false;
    }
    const QStringList parts = row.first().split(u'|');
    wtipus = parts.value(0);
    whossz = parts.value(1).toInt();
    wnotnull = parts.value(2) == QLatin1String("NO");
    return true;
}

bool FieldInfo(const QString &ptable, const QString &pfield, int &whossz, QString &wtipus, bool &wnotnull)
{
    if (catalogueIs(DatabaseKind::Firebird)) return IBFieldInfo(ptable, pfield, whossz, wtipus, wnotnull);
    if (catalogueIs(DatabaseKind::MySql)) return MYFieldInfo(ptable, pfield, whossz, wtipus, wnotnull);
    // Whatever is recognised neither as Firebird nor as MySQL is asked as SQL Server.
    return MSFieldInfo(ptable, pfield, whossz, wtipus, wnotnull);
}

QStringList ComputedColumns(const QString &ptable)
{
    Connection *c = da().q_sql->connection();
    const std::optional<DatabaseKind> kind = catalogueKind();
    // Without a connection or a known kind the list is empty, just as for a table without computed
    // columns; the caller can't tell the two apart.
    if (!c || !kind) return {};
    Query q(nullptr, QStringLiteral("q_computed"));
    q.setConnection(c);
    switch (*kind) {
    case DatabaseKind::Firebird:
        // Firebird keeps the compiled expression of a computed column in RDB$FIELDS, not with the
        // relation's column, hence the join through RDB$FIELD_SOURCE.
        q.setSql({QStringLiteral("SELECT RF.RDB$FIELD_NAME"),
                  QStringLiteral("  FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE"),
                  QStringLiteral(" WHERE RF.RDB$RELATION_NAME = :TNAME AND F.RDB$COMPUTED_BLR IS NOT NULL"),
                  QStringLiteral(" ORDER BY RF.RDB$FIELD_POSITION")});
        break;
    case DatabaseKind::MySql:
        q.setSql({QStringLiteral("SELECT COLUMN_NAME FROM information_schema.COLUMNS"),
                  QStringLiteral(" WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = :TNAME"),
                  QStringLiteral("   AND EXTRA LIKE '%GENERATED%'"),
                  QStringLiteral(" ORDER BY ORDINAL_POSITION")});
        break;
    case DatabaseKind::SqlServer:
        // OBJECT_ID gives NULL for an unknown table, which equals no object_id, so the result is
        // empty.
        q.setSql({QStringLiteral("SELECT name FROM sys.columns WHERE object_id = OBJECT_ID(:TNAME) AND is_computed = 1"),
                  QStringLiteral(" ORDER BY column_id")});
        break;
    }
    q.setParamValue(QStringLiteral("TNAME"), ptable);
    q.open();
    QStringList out;
    // Firebird's system tables hold names as CHAR, padded with blanks that would spoil a
    // comparison.
    for (q.first(); !q.eof(); q.next()) out << trimRight(q.asString(0));
    return out;
}

// Returns the primary key's columns joined by commas and their count in pkeynum: a key of A and B
// gives "A,B" and 2. No key found gives an empty string and 0.
QString Kulcs(const QString &ptablename, int &pkeynum)
{
    pkeynum = 0;
    QString result;
    Query *q = nullptr;
    QString column;
    if (catalogueIs(DatabaseKind::SqlServer)) {
        q = da().q_MSsysindex;
        // The loop at the end leaves the shared query open, so both branches that use one close it
        // before setting parameters.
        q->close();
        q->setParamValue(QStringLiteral("PTABLE"), ptablename);
        // The index is asked for by name, PK_ORDERS for the table ORDERS.
        q->setParamValue(QStringLiteral("PINDEXNAME"), QStringLiteral("PK_") + ptablename);
        column = QStringLiteral("NAME");
    } else if (catalogueIs(DatabaseKind::Firebird)) {
        q = da().q_IBtablekeys;
        q->close();
        q->setParamValue(QStringLiteral("PKEYTYPE"), QStringLiteral("PRIMARY KEY"));
        q->setParamValue(QStringLiteral("PTABLE"), ptablename);
        column = QStringLiteral("RDB$FIELD_NAME");
    } else if (catalogueIs(DatabaseKind::MySql)) {
        // MySQL names every primary key constraint PRIMARY. ORDINAL_POSITION here is the place
        // within the key, not within the table.
        const QStringList keys = mysqlCatalogue(
            QStringLiteral("SELECT COLUMN_NAME AS N FROM information_schema.KEY_COLUMN_USAGE WHERE TABLE_SCHEMA = DATABASE() "
                           "AND TABLE_NAME = :PTABLE AND CONSTRAINT_NAME = 'PRIMARY' ORDER BY ORDINAL_POSITION"),
            {QStringLiteral("PTABLE")}, {ptablename}, QStringLiteral("N"));
        pkeynum = int(keys.size());
        // The rows are already read and q is still null, so this branch must return before
        // q->open() below.
        return keys.join(u',');
    } else {
        return result;
    }
    q->open();
    for (q->first(); !q->eof(); q->next()) {
        if (!result.isEmpty()) result += u',';
        result += catalogueName(*q, column);
        ++pkeynum;
    }
    return result;
}

} // namespace kvarta
