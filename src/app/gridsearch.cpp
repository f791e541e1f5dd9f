/*
 * Moves the current row, either of a query by a text search or of a grid by a navigator step; the
 * grid version works on the view's model alone and never touches the query.
 */
#include "app/gridsearch.h"

#include <QTableView>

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
    // For "abx" it tries "abx", "ab" and "a", so the longest beginning that some row has wins.
    for (qsizetype len = wanted.size(); len >= 1; --len)
        if (q.locate({field}, {wanted.left(len)}, options)) return true;
    return false;
}

void moveGridCurrent(QTableView &grid, GridMove move)
{
    QAbstractItemModel *m = grid.model();
    if (!m || m->rowCount() == 0) return;
    const QModelIndex current = grid.currentIndex();
    const int column = current.isValid() ? current.column() : 0;
    const int row = current.isValid() ? current.row() : 0;
    int target = 0;
    switch (move) {
    case GridMove::First: target = 0; break;
    case GridMove::Prior: target = qMax(0, row - 1); break;
    // With no current row the step goes to row 0, not 1; on the last row it stays.
    case GridMove::Next: target = qMin(m->rowCount() - 1, current.isValid() ? row + 1 : 0); break;
    case GridMove::Last: target = m->rowCount() - 1; break;
    }
    const QModelIndex to = m->index(target, column);
    grid.setCurrentIndex(to);
    grid.scrollTo(to);
}

} // namespace kvarta
