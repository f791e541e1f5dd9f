/*
 * Lists the objects of a database by kind and describes the columns of its tables, for Firebird,
 * MySQL and SQL Server. Static functions choose the SQL text for an engine, and the reading
 * methods run it on m_conn and turn rows into names or CatalogueColumn values. Tables, views and
 * temporary tables come from readRelations and are filtered by relationNames; the other kinds have
 * a name query of their own. Result columns are read by position, so a change to a SELECT list
 * must be matched in the method that reads it.
 */
#include "catalogue/objectcatalogue.h"

#include <QRegularExpression>

#include "catalogue/ibcolumntype.h"
#include "db/relations.h"
#include "db/tablelists.h"

namespace kvarta {

namespace {

// Removes the blank padding of catalogue names; a null value becomes an empty string.
QString text(const QVariant &v) { return v.toString().trimmed(); }

// Empty sql means that the engine has no query for the kind, and gives an empty list without going
// to the server.
QStringList firstColumn(Connection &c, const QString &sql, const QVector<QVariant> &values = {})
{
    QStringList out;
    if (sql.isEmpty()) return out;
    Execution e = c.execute(sql, values);
    QVector<QVariant> row;
    while (e.cursor && e.cursor->fetch(row)) out << text(row.value(0));
    return out;
}

QString firebirdNames(ObjectKind kind)
{
    // A null system flag counts as 0, so objects without the flag are kept as user objects. The
    // text starts with AND, so it can only follow an existing WHERE condition.
    const QString userOnly = QStringLiteral(" AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    switch (kind) {
    case ObjectKind::Table:
    case ObjectKind::View:
    case ObjectKind::TemporaryTable:
        return {};   // relationsSql
    case ObjectKind::Procedure:
        // Procedures inside a package are left out, since they cannot be addressed by their bare
        // name.
        return QStringLiteral("SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES WHERE RDB$PACKAGE_NAME IS NULL")
               + userOnly + QStringLiteral(" ORDER BY 1");
    case ObjectKind::Trigger:
        // The condition 1 = 1 is there to give the AND of userOnly something to follow. Triggers
        // are not tied to a relation here, so database triggers are listed too.
        return QStringLiteral("SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE 1 = 1") + userOnly
               + QStringLiteral(" ORDER BY 1");
    case ObjectKind::Sequence:
        return QStringLiteral("SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE 1 = 1") + userOnly
               + QStringLiteral(" ORDER BY 1");
    case ObjectKind::Domain:
        // The engine names the domains it makes for plain column types RDB$n.
        return QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$FIELDS WHERE RDB$FIELD_NAME NOT STARTING WITH 'RDB$'")
               + userOnly + QStringLiteral(" ORDER BY 1");
    }
    return {};
}

QString mysqlNames(ObjectKind kind)
{
    // The text stops inside an open IN list; whoever uses it adds the types and the closing
    // bracket. DATABASE() is null while no database is selected, and the query then finds no rows.
    const QString tables = QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND TABLE_TYPE IN (");
    switch (kind) {
    case ObjectKind::Table:
    case ObjectKind::View:
    case ObjectKind::TemporaryTable:
        return {};   // relationsSql
    case ObjectKind::Sequence:
        return tables + QStringLiteral("'SEQUENCE') ORDER BY 1");
    case ObjectKind::Procedure:
        return QStringLiteral("SELECT ROUTINE_NAME FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = DATABASE()"
                              " AND ROUTINE_TYPE = 'PROCEDURE' ORDER BY 1");
    case ObjectKind::Trigger:
        return QStringLiteral("SELECT TRIGGER_NAME FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE() ORDER BY 1");
    case ObjectKind::Domain:
        return {};
    }
    return {};
}

// Names come back as schema.name, the form that quotedObjectName later splits at the first dot.
QString sqlServerNames(ObjectKind kind)
{
    // User-defined types are kept in sys.types and not in sys.objects, so they need a query of
    // their own.
    if (kind == ObjectKind::Domain)
        return QStringLiteral("SELECT s.name + '.' + t.name FROM sys.types t JOIN sys.schemas s ON s.schema_id = t.schema_id"
                              " WHERE t.is_user_defined = 1 ORDER BY 1");
    QString types;
    switch (kind) {
    case ObjectKind::Table:
    case ObjectKind::View:
    case ObjectKind::TemporaryTable: return {};   // relationsSql
    // Already answered above; the case stays so that the switch covers the whole enum.
    case ObjectKind::Domain: break;
    // P is a procedure written in SQL, PC one that comes from a CLR assembly.
    case ObjectKind::Procedure: types = QStringLiteral("'P', 'PC'"); break;
    case ObjectKind::Trigger: types = QStringLiteral("'TR'"); break;
    case ObjectKind::Sequence: types = QStringLiteral("'SO'"); break;
    }
    return QStringLiteral("SELECT s.name + '.' + o.name FROM sys.objects o JOIN sys.schemas s ON s.schema_id = o.schema_id"
                          " WHERE o.type IN (")
           + types + QStringLiteral(") AND o.is_ms_shipped = 0 ORDER BY 1");
}

} // namespace

// The list is built on the first call and lives until the program ends, so the reference may be
// kept. It holds kinds that some engines lack; hasKind tells which ones apply.
const QVector<ObjectKind> &allObjectKinds()
{
    static const QVector<ObjectKind> kinds = {ObjectKind::Table,     ObjectKind::View,    ObjectKind::TemporaryTable,
                                              ObjectKind::Procedure, ObjectKind::Trigger, ObjectKind::Sequence,
                                              ObjectKind::Domain};
    return kinds;
}

QString objectKindTitle(ObjectKind kind, DatabaseKind db)
{
    switch (kind) {
    case ObjectKind::Table: return QStringLiteral("Tables");
    case ObjectKind::View: return QStringLiteral("Views");
    case ObjectKind::TemporaryTable: return QStringLiteral("Temporary tables");
    case ObjectKind::Procedure: return QStringLiteral("Procedures");
    case ObjectKind::Trigger: return QStringLiteral("Triggers");
    case ObjectKind::Sequence: return db == DatabaseKind::Firebird ? QStringLiteral("Generators") : QStringLiteral("Sequences");
    case ObjectKind::Domain: return db == DatabaseKind::SqlServer ? QStringLiteral("Types") : QStringLiteral("Domains");
    }
    return {};
}

// Two pairs are ruled out: domains on MySQL and temporary tables on SQL Server.
bool ObjectCatalogue::hasKind(DatabaseKind db, ObjectKind kind)
{
    return !(db == DatabaseKind::MySql && kind == ObjectKind::Domain)
           && !(db == DatabaseKind::SqlServer && kind == ObjectKind::TemporaryTable);
}

bool isRelationKind(ObjectKind kind)
{
    return kind == ObjectKind::Table || kind == ObjectKind::View || kind == ObjectKind::TemporaryTable;
}

QStringList relationNames(const QVector<Relation> &relations, ObjectKind kind, bool withSystem)
{
    // Kinds that are not relations also fall through to Table here, which does no harm because the
    // test below returns before the value is used.
    const RelationKind wanted = kind == ObjectKind::View             ? RelationKind::View
                                : kind == ObjectKind::TemporaryTable ? RelationKind::TemporaryTable
                                                                     : RelationKind::Table;
    QStringList names;
    if (!isRelationKind(kind)) return names;
    for (const Relation &r : relations)
        if (r.kind == wanted && (withSystem || !r.system)) names << r.name;
    return sortedForList(names);
}

// The result is empty for the three relation kinds, which names() serves from readRelations
// instead.
QString ObjectCatalogue::namesSql(DatabaseKind db, ObjectKind kind)
{
    switch (db) {
    case DatabaseKind::Firebird: return firebirdNames(kind);
    case DatabaseKind::MySql: return mysqlNames(kind);
    case DatabaseKind::SqlServer: return sqlServerNames(kind);
    }
    return {};
}

// The single parameter is the table name. The engines return different columns in a different
// order, and columns() has a branch to match each SELECT list.
QString ObjectCatalogue::columnsSql(DatabaseKind db)
{
    switch (db) {
    case DatabaseKind::Firebird:
        // NOT NULL can be set on the column or inherited from its domain, so both flags are tried
        // before 0. The left join keeps a column even if its type number has no name in RDB$TYPES.
        return QStringLiteral(
            "SELECT TRIM(RF.RDB$FIELD_NAME), TRIM(T.RDB$TYPE_NAME), F.RDB$FIELD_SUB_TYPE, F.RDB$FIELD_LENGTH,"
            " F.RDB$FIELD_PRECISION, F.RDB$FIELD_SCALE, F.RDB$CHARACTER_LENGTH,"
            " COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0), TRIM(RF.RDB$FIELD_SOURCE)"
            " FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE"
            " LEFT JOIN RDB$TYPES T ON T.RDB$FIELD_NAME = 'RDB$FIELD_TYPE' AND T.RDB$TYPE = F.RDB$FIELD_TYPE"
            " WHERE RF.RDB$RELATION_NAME = ? ORDER BY RF.RDB$FIELD_POSITION");
    case DatabaseKind::MySql:
        // COLUMN_TYPE already holds the full type with its length, so columns() takes it over
        // unchanged.
        return QStringLiteral("SELECT COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE FROM information_schema.COLUMNS"
                              " WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? ORDER BY ORDINAL_POSITION");
    case DatabaseKind::SqlServer:
        // Joining on user_type_id gives a column of a user-defined type the name of that type
        // rather than of its base type. OBJECT_ID is null for an unknown table, which leaves the
        // result empty.
        return QStringLiteral("SELECT c.name, t.name, c.max_length, c.precision, c.scale, c.is_nullable"
                              " FROM sys.columns c JOIN sys.types t ON t.user_type_id = c.user_type_id"
                              " WHERE c.object_id = OBJECT_ID(?) ORDER BY c.column_id");
    }
    return {};
}

// Rows are ordered by column position within a table, and allColumnNames depends on this because
// it appends names as they arrive. The MySQL query has no system filter: it is limited to the
// current database, whatever withSystem says.
QString ObjectCatalogue::allColumnsSql(DatabaseKind db, bool withSystem)
{
    switch (db) {
    case DatabaseKind::Firebird:
        return QStringLiteral("SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS RF"
                              " JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME")
               + (withSystem ? QString() : QStringLiteral(" WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0"))
               + QStringLiteral(" ORDER BY RF.RDB$RELATION_NAME, RF.RDB$FIELD_POSITION");
    case DatabaseKind::MySql:
        return QStringLiteral("SELECT TABLE_NAME, COLUMN_NAME FROM information_schema.COLUMNS"
                              " WHERE TABLE_SCHEMA = DATABASE() ORDER BY TABLE_NAME, ORDINAL_POSITION");
    case DatabaseKind::SqlServer:
        return QStringLiteral("SELECT s.name + '.' + o.name, c.name FROM sys.columns c"
                              " JOIN sys.objects o ON o.object_id = c.object_id"
                              " JOIN sys.schemas s ON s.schema_id = o.schema_id"
                              " WHERE o.type IN ('U', 'V')")
               + (withSystem ? QString() : QStringLiteral(" AND o.is_ms_shipped = 0"))
               + QStringLiteral(" ORDER BY 1, c.column_id");
    }
    return {};
}

QStringList ObjectCatalogue::names(ObjectKind kind, bool withSystem) const
{
    const DatabaseKind db = m_conn.kind();
    // Must come before the relation test: temporary tables on SQL Server would otherwise cause a
    // needless readRelations.
    if (!hasKind(db, kind)) return {};
    if (isRelationKind(kind)) return relationNames(readRelations(m_conn), kind, withSystem);
    // withSystem has no effect from here on, as the name queries take no such option.
    return sortedForList(firstColumn(m_conn, namesSql(db, kind)));
}

// On Firebird and MySQL the name is bound as a plain value, so it is passed as the catalogue
// stores it, without quotes. A table that is not found gives an empty list.
QVector<CatalogueColumn> ObjectCatalogue::columns(const QString &table) const
{
    const DatabaseKind db = m_conn.kind();
    // SQL Server's OBJECT_ID reads the name as SQL: quoted parts keep odd names one name.
    const QVariant key = db == DatabaseKind::SqlServer ? QVariant(quotedObjectName(db, table)) : QVariant(table);
    Execution e = m_conn.execute(columnsSql(db), {key});
    QVector<CatalogueColumn> out;
    QVector<QVariant> row;
    while (e.cursor && e.cursor->fetch(row)) {
        CatalogueColumn c;
        c.name = text(row.value(0));
        switch (db) {
        case DatabaseKind::Firebird: {
            // Null numbers turn into 0 here, which IBColumnTypeText takes as unknown for the
            // precision and the character length.
            c.type = IBColumnTypeText(text(row.value(1)), row.value(2).toInt(), row.value(3).toInt(), row.value(4).toInt(),
                                      row.value(5).toInt(), row.value(6).toInt(), IBTypeLayout::Packed);
            c.notNull = row.value(7).toInt() != 0;
            // A source starting with RDB$ was made by the engine for a plain column type, so
            // domain is set just for named domains.
            const QString source = text(row.value(8));
            if (!source.startsWith(QLatin1String("RDB$"))) c.domain = source;
            break;
        }
        case DatabaseKind::MySql:
            c.type = text(row.value(1));
            c.notNull = text(row.value(2)).compare(QLatin1String("NO"), Qt::CaseInsensitive) == 0;
            break;
        case DatabaseKind::SqlServer:
            c.type = sqlServerTypeText(text(row.value(1)), row.value(2).toInt(), row.value(3).toInt(), row.value(4).toInt());
            // The catalogue says whether nulls are allowed, the opposite of what notNull records.
            c.notNull = !row.value(5).toBool();
            break;
        }
        out << c;
    }
    return out;
}

// The first column of a table creates its entry, so a table for which no rows come back is missing
// from the result rather than present with an empty list.
QHash<QString, QStringList> ObjectCatalogue::allColumnNames(bool withSystem) const
{
    QHash<QString, QStringList> out;
    Execution e = m_conn.execute(allColumnsSql(m_conn.kind(), withSystem));
    QVector<QVariant> row;
    while (e.cursor && e.cursor->fetch(row)) out[text(row.value(0))] << text(row.value(1));
    return out;
}

QString sqlServerTypeText(const QString &typeName, int maxLength, int precision, int scale)
{
    // The lower-case copy serves for comparing; the result keeps the spelling of typeName.
    const QString t = typeName.toLower();
    static const QStringList bytesSized = {QStringLiteral("varchar"), QStringLiteral("char"), QStringLiteral("varbinary"),
                                           QStringLiteral("binary")};
    static const QStringList unicodeSized = {QStringLiteral("nvarchar"), QStringLiteral("nchar")};
    if (bytesSized.contains(t) || unicodeSized.contains(t)) {
        // A length of -1 stands for max and has to be caught before the halving below: -1 / 2 is 0
        // in integer division and would give nvarchar(0). A normal nvarchar of 80 bytes becomes
        // nvarchar(40).
        if (maxLength < 0) return typeName + QStringLiteral("(max)");
        // sys.columns counts bytes; a Unicode character takes two.
        const int chars = unicodeSized.contains(t) ? maxLength / 2 : maxLength;
        return typeName + u'(' + QString::number(chars) + u')';
    }
    if (t == QLatin1String("decimal") || t == QLatin1String("numeric"))
        return typeName + u'(' + QString::number(precision) + u',' + QString::number(scale) + u')';
    return typeName;
}

// Names that fit the engine's plain pattern are returned as they are. Others are enclosed in the
// engine's quotes, with the closing quote character doubled inside so that it cannot end the name
// early.
QString quotedObjectName(DatabaseKind db, const QString &name)
{
    switch (db) {
    case DatabaseKind::Firebird: {
        // Lower-case letters do not count as plain because Firebird folds unquoted names to upper
        // case: Customer without quotes would be looked up as CUSTOMER.
        static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
        if (plain.match(name).hasMatch()) return name;
        // replace() changes the string in place, so it works on a copy of the const argument.
        QString q = name;
        return u'"' + q.replace(u'"', QStringLiteral("\"\"")) + u'"';
    }
    case DatabaseKind::MySql: {
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
        if (plain.match(name).hasMatch()) return name;
        QString q = name;
        return u'`' + q.replace(u'`', QStringLiteral("``")) + u'`';
    }
    case DatabaseKind::SqlServer: {
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_@#$]*$"));
        // "schema.name" as the catalogue lists it: each part on its own. A name with a dot of
        // its own cannot be told from that form; the first dot separates.
        const int dot = name.indexOf(u'.');
        // For example, dbo.Order Lines becomes dbo.[Order Lines], and a.b.c becomes a.[b.c]
        // because later dots stay in the second part.
        const QStringList parts = dot < 0 ? QStringList{name} : QStringList{name.left(dot), name.mid(dot + 1)};
        QStringList out;
        for (QString p : parts)
            out << (plain.match(p).hasMatch() ? p : u'[' + p.replace(u']', QStringLiteral("]]")) + u']');
        return out.join(u'.');
    }
    }
    return name;
}

} // namespace kvarta
