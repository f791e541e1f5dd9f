/*
 * Reads the names of a database's relations, columns and other objects, and derives the table
 * lists and the completion names from them. CatalogueService keeps the latest result and emits
 * objectsChanged when it is replaced. Each read of an open connection and each clear takes a new
 * generation number, by which an overtaken read knows to drop its result.
 */
#include "catalogue/catalogueservice.h"

#include <algorithm>

#include "db/sqlscanner.h"
#include "db/tablelists.h"

namespace kvarta {

QStringList DatabaseObjects::names(ObjectKind kind) const
{
    if (isRelationKind(kind)) return relationNames(relations, kind, true);
    return others.value(int(kind));
}

QStringList DatabaseObjects::tableListNames() const { return kvarta::tableListNames(relations, true); }

CompletionCatalogue DatabaseObjects::completion() const
{
    CompletionCatalogue out;
    for (const Relation &r : relations) {
        // SQL Server: the name alone, as statements mostly write it; tables of one name in
        // several schemas offer their columns together.
        const QString key = r.shortName.toUpper();
        // Must come before the next line, which creates the key. For dbo.ORDERS and sales.Orders
        // the first spelling is listed once, and the key ORDERS collects the columns of both.
        if (!out.columns.contains(key)) out.tables << r.shortName;
        out.columns[key] << columns.value(r.name);
    }
    return out;
}

void readDatabaseObjects(Connection &connection, bool withSystem, DatabaseObjects &objects)
{
    // Filled in place, step by step, so that an exception leaves the caller what was read so far.
    objects = {};
    objects.db = connection.kind();
    objects.read = true;
    for (const Relation &r : readRelations(connection))
        if (withSystem || !r.system) objects.relations << r;
    const ObjectCatalogue catalogue(connection);
    const QHash<QString, QStringList> columns = catalogue.allColumnNames(withSystem);
    for (const Relation &r : std::as_const(objects.relations))
        if (columns.contains(r.name)) objects.columns.insert(r.name, columns.value(r.name));
    for (ObjectKind kind : allObjectKinds())
        if (!isRelationKind(kind) && ObjectCatalogue::hasKind(objects.db, kind))
            objects.others.insert(int(kind), catalogue.names(kind));
}

bool changesObjects(const QStringList &statement)
{
    static const QStringList words = {QStringLiteral("CREATE"), QStringLiteral("ALTER"), QStringLiteral("DROP"),
                                      QStringLiteral("RECREATE"), QStringLiteral("RENAME")};
    return words.contains(sqlFirstKeyword(statement.join(u'\n')));
}

bool anyChangesObjects(const QList<QStringList> &statements)
{
    return std::any_of(statements.begin(), statements.end(), changesObjects);
}

void CatalogueService::read(Connection *connection, bool withSystem)
{
    if (!connection || !connection->connected()) {
        clear();
        return;
    }
    // If this read takes 1 and a clear during its wait takes 2, it finds 1 != 2 afterwards and
    // neither stores nor emits.
    const int generation = ++m_generation;
    DatabaseObjects fresh;
    try {
        readDatabaseObjects(*connection, withSystem, fresh);
    } catch (...) {
        if (generation == m_generation) {
            m_connection = connection;
            m_objects = std::move(fresh);
            emit objectsChanged();
        }
        // Raised even when the read was overtaken.
        throw;
    }
    if (generation != m_generation) return;
    m_connection = connection;
    m_objects = std::move(fresh);
    emit objectsChanged();
}

void CatalogueService::clear()
{
    ++m_generation;
    m_connection = nullptr;
    m_objects = {};
    emit objectsChanged();
}

} // namespace kvarta
