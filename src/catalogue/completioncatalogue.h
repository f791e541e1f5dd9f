#pragma once
// The names the command area offers while typing: every table and view of the connected database
// with its columns (made from the catalogue service's objects, see catalogueservice.h).
#include <QHash>
#include <QString>
#include <QStringList>

namespace kvarta {

struct CompletionCatalogue {
    QStringList tables;                    // tables and views, as the server spells them, in its order
    QHash<QString, QStringList> columns;   // by table name upper-cased: its columns in position order

    bool isEmpty() const { return tables.isEmpty(); }
    // The columns of a table named in any letter case; null when the table is unknown.
    const QStringList *columnsOf(const QString &table) const;
};

} // namespace kvarta
