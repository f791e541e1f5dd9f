#pragma once
// The objects of the connected database as the window shows them: read on connecting, again after
// a run that changed them (and on "Refresh"), with one signal, objectsChanged, that the table
// lists, the Objects panel and completion all follow. What a table is comes from db/relations.h.
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVector>

#include "catalogue/completioncatalogue.h"
#include "catalogue/objectcatalogue.h"
#include "db/relations.h"

namespace kvarta {

// What one read found.
struct DatabaseObjects {
    bool read = false;   // false: nothing was read (not connected)
    DatabaseKind db = DatabaseKind::Firebird;
    QVector<Relation> relations;           // by name; the server's own only when read with them
    QHash<QString, QStringList> columns;   // column names by relation name (as listed), in position order
    QHash<int, QStringList> others;        // by ObjectKind: procedures, triggers, sequences, domains

    // The names of one kind, in list order.
    QStringList names(ObjectKind kind) const;
    // What the table lists hold: tables and views, no temporary tables.
    QStringList tableListNames() const;
    // What completion offers: every relation, temporary tables too, with its columns.
    CompletionCatalogue completion() const;
};

// Reads every kind of object of the connection's database into objects (the server's own
// relations too when withSystem), one statement per kind. Raises DatabaseError; what was read
// before the failure stays in objects.
void readDatabaseObjects(Connection &connection, bool withSystem, DatabaseObjects &objects);

// Whether a statement changes the database's objects: CREATE, ALTER, DROP, RECREATE, RENAME.
bool changesObjects(const QStringList &statement);
bool anyChangesObjects(const QList<QStringList> &statements);

class CatalogueService : public QObject {
    Q_OBJECT
public:
    explicit CatalogueService(QObject *parent = nullptr) : QObject(parent) {}

    // Reads the objects of the connection anew and emits objectsChanged; a connection that is not
    // open forgets them. A read may wait for a connection a running statement holds, handling
    // events: a read or clear that starts meanwhile wins. A failed read keeps what was read,
    // emits, and raises DatabaseError.
    void read(Connection *connection, bool withSystem);
    // Forgets the objects (the connection was closed) and emits objectsChanged.
    void clear();

    const DatabaseObjects &objects() const { return m_objects; }
    Connection *connection() const { return m_connection; }

signals:
    void objectsChanged();

private:
    DatabaseObjects m_objects;
    QPointer<Connection> m_connection;
    int m_generation = 0;
};

} // namespace kvarta
