#include "db/relations.h"

#include <QVariant>

#include "db/cursor.h"

namespace kvarta {

QString relationsSql(DatabaseKind db)
{
    switch (db) {
    case DatabaseKind::Firebird:
        // A view has view BLR; relation types 4 and 5 are the global temporary tables (rows kept
        // per connection or per transaction); every other type (0 persistent, 2 external,
        // 3 virtual, none in old databases) keeps its rows for everybody.
        return QStringLiteral(
            "SELECT TRIM(RDB$RELATION_NAME) REL_NAME, TRIM(RDB$RELATION_NAME) REL_SHORT,"
            " CASE WHEN RDB$VIEW_BLR IS NOT NULL THEN 'V' WHEN RDB$RELATION_TYPE IN (4, 5) THEN 'G' ELSE 'T' END REL_KIND,"
            " CASE WHEN COALESCE(RDB$SYSTEM_FLAG, 0) <> 0 THEN 1 ELSE 0 END REL_SYSTEM"
            " FROM RDB$RELATIONS");
    case DatabaseKind::MySql:
        // The current database only; the server's own schemas are databases of their own. A
        // system-versioned table is a base table with its history kept; sequences are no relations.
        return QStringLiteral(
            "SELECT TABLE_NAME REL_NAME, TABLE_NAME REL_SHORT,"
            " CASE WHEN TABLE_TYPE IN ('VIEW', 'SYSTEM VIEW') THEN 'V' WHEN TABLE_TYPE = 'TEMPORARY' THEN 'G' ELSE 'T' END REL_KIND,"
            " 0 REL_SYSTEM"
            " FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()"
            " AND TABLE_TYPE IN ('BASE TABLE', 'SYSTEM VERSIONED', 'VIEW', 'SYSTEM VIEW', 'TEMPORARY')");
    case DatabaseKind::SqlServer:
        return QStringLiteral(
            "SELECT s.name + '.' + o.name REL_NAME, o.name REL_SHORT,"
            " CASE WHEN o.type = 'V' THEN 'V' ELSE 'T' END REL_KIND,"
            " CASE WHEN o.is_ms_shipped = 1 THEN 1 ELSE 0 END REL_SYSTEM"
            " FROM sys.objects o JOIN sys.schemas s ON s.schema_id = o.schema_id WHERE o.type IN ('U', 'V')");
    }
    return {};
}

RelationKind relationKindOf(const QString &code)
{
    const QString c = code.trimmed();
    if (c == QLatin1String("V")) return RelationKind::View;
    if (c == QLatin1String("G")) return RelationKind::TemporaryTable;
    return RelationKind::Table;
}

QVector<Relation> readRelations(Connection &connection)
{
    QVector<Relation> out;
    Execution e = connection.execute(relationsSql(connection.kind()) + QStringLiteral(" ORDER BY 1"));
    QVector<QVariant> row;
    while (e.cursor && e.cursor->fetch(row)) {
        Relation r;
        r.name = row.value(0).toString().trimmed();
        r.shortName = row.value(1).toString().trimmed();
        r.kind = relationKindOf(row.value(2).toString());
        r.system = row.value(3).toInt() != 0;
        out << r;
    }
    return out;
}

bool inTableLists(const Relation &relation, bool withSystem)
{
    return relation.kind != RelationKind::TemporaryTable && (withSystem || !relation.system);
}

QStringList tableListNames(const QVector<Relation> &relations, bool withSystem)
{
    QStringList names;
    for (const Relation &r : relations)
        if (inTableLists(r, withSystem)) names << r.name;
    return names;
}

} // namespace kvarta
