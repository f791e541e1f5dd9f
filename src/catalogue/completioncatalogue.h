#pragma once
// The names the command area offers while typing: every table and view of the connected database
// with its columns, read with one catalogue query right after connecting.
#include <QHash>
#include <QString>
#include <QStringList>

namespace kvarta {

class Connection;

struct CompletionCatalogue {
    QStringList tables;                    // tables and views, as the server spells them, in its order
    QHash<QString, QStringList> columns;   // by table name upper-cased: its columns in position order

    bool isEmpty() const { return tables.isEmpty(); }
    // The columns of a table named in any letter case; null when the table is unknown.
    const QStringList *columnsOf(const QString &table) const;
};

// Reads the user tables and views (system ones too when withSystem) and their columns of the
// connection's database. Raises DatabaseError.
CompletionCatalogue readCompletionCatalogue(Connection &connection, bool withSystem = false);

} // namespace kvarta
