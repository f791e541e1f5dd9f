#include "app/gridsearch.h"

#include "db/query.h"

namespace kvarta {

bool locateShortening(Query &q, const QString &field, const QString &text)
{
    const QString wanted = text.trimmed();
    if (wanted.isEmpty()) {
        q.first();
        return true;
    }
    LocateOptions options;
    options.caseInsensitive = true;
    options.partialKey = true;
    for (qsizetype len = wanted.size(); len >= 1; --len)
        if (q.locate({field}, {wanted.left(len)}, options)) return true;
    return false;
}

} // namespace kvarta
