/*
 * Finds a table's columns in any letter case by upper-casing the name first.
 */
#include "catalogue/completioncatalogue.h"

namespace kvarta {

const QStringList *CompletionCatalogue::columnsOf(const QString &table) const
{
    const auto it = columns.constFind(table.toUpper());
    return it == columns.constEnd() ? nullptr : &*it;
}

} // namespace kvarta
