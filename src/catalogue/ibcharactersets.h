#pragma once
// The character sets and collations of a Firebird database by their ids: both catalogue readers
// (StructureCatalogue for the structure script of chosen tables, SchemaSnapshot for the full
// structure script) name a column's character set and collation through them.
#include <QHash>
#include <QString>

namespace kvarta {

class Connection;

struct IBCharacterSets {
    QHash<int, QString> names;            // character set id -> name
    QHash<qint64, QString> collations;    // (character set id << 16 | collation id) -> name

    QString name(int characterSetId) const { return names.value(characterSetId); }
    QString collationName(int characterSetId, int collationId) const
    {
        return collations.value((qint64(characterSetId) << 16) | collationId);
    }

    // Reads both lists: Statements catalogue statements. Raises DatabaseError.
    void read(Connection &connection);
    static constexpr int Statements = 2;
};

} // namespace kvarta
