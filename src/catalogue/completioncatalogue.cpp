#include "catalogue/completioncatalogue.h"

#include <QVariant>
#include <QVector>

#include "db/connection.h"
#include "db/cursor.h"

namespace kvarta {

const QStringList *CompletionCatalogue::columnsOf(const QString &table) const
{
    const auto it = columns.constFind(table.toUpper());
    return it == columns.constEnd() ? nullptr : &*it;
}

namespace {

// One row per column (and one for a table without columns: a NULL column), ordered by table.
QString catalogueSql(DatabaseKind kind, bool withSystem)
{
    switch (kind) {
    case DatabaseKind::Firebird:
        return QStringLiteral("SELECT TRIM(R.RDB$RELATION_NAME), TRIM(F.RDB$FIELD_NAME) FROM RDB$RELATIONS R "
                              "LEFT JOIN RDB$RELATION_FIELDS F ON F.RDB$RELATION_NAME = R.RDB$RELATION_NAME ")
               + (withSystem ? QString() : QStringLiteral("WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 "))
               + QStringLiteral("ORDER BY R.RDB$RELATION_NAME, F.RDB$FIELD_POSITION");
    case DatabaseKind::MySql:
        return QStringLiteral("SELECT TABLE_NAME, COLUMN_NAME FROM information_schema.COLUMNS "
                              "WHERE TABLE_SCHEMA = DATABASE() ORDER BY TABLE_NAME, ORDINAL_POSITION");
    case DatabaseKind::SqlServer:
        return QStringLiteral("SELECT TABLE_NAME, COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS "
                              "ORDER BY TABLE_NAME, ORDINAL_POSITION");
    }
    return {};
}

} // namespace

CompletionCatalogue readCompletionCatalogue(Connection &connection, bool withSystem)
{
    CompletionCatalogue out;
    Execution ex = connection.execute(catalogueSql(connection.kind(), withSystem));
    if (!ex.cursor) return out;
    QVector<QVariant> row;
    QString last;
    QStringList *cols = nullptr;
    while (ex.cursor->fetch(row)) {
        const QString table = row.value(0).toString().trimmed();
        if (table.isEmpty()) continue;
        if (table != last || !cols) {
            last = table;
            const QString key = table.toUpper();
            if (!out.columns.contains(key)) out.tables << table;
            cols = &out.columns[key];
        }
        const QVariant column = row.value(1);
        if (!column.isNull()) {
            const QString name = column.toString().trimmed();
            if (!name.isEmpty()) cols->append(name);
        }
    }
    return out;
}

} // namespace kvarta
