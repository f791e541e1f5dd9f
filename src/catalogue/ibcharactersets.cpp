/*
 * Fills the two lookup tables with one catalogue query each, clearing both first so that a second
 * read replaces the old entries.
 */
#include "catalogue/ibcharactersets.h"

#include "catalogue/tda.h"
#include "db/connection.h"

namespace kvarta {

void IBCharacterSets::read(Connection &connection)
{
    names.clear();
    collations.clear();
    QVector<QVariant> r;
    Execution e = connection.execute(QStringLiteral("SELECT RDB$CHARACTER_SET_ID, RDB$CHARACTER_SET_NAME FROM RDB$CHARACTER_SETS"));
    while (e.cursor && e.cursor->fetch(r)) names.insert(r.value(0).toInt(), trimRight(r.value(1).toString()));
    e = connection.execute(QStringLiteral("SELECT RDB$CHARACTER_SET_ID, RDB$COLLATION_ID, RDB$COLLATION_NAME FROM RDB$COLLATIONS"));
    // The key must be packed as collationName packs it: set 4 with collation 1 gives 4 * 65536 + 1
    // = 262145.
    while (e.cursor && e.cursor->fetch(r))
        collations.insert((r.value(0).toLongLong() << 16) | r.value(1).toLongLong(), trimRight(r.value(2).toString()));
}

} // namespace kvarta
