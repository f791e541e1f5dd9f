#pragma once
// The "Locate:" search over the result grid's query.
#include <QString>

class QTableView;

namespace kvarta {

class Query;

// The navigator's moves over a grid that moves by itself (shown by windows or sorted).
enum class GridMove { First, Prior, Next, Last };
void moveGridCurrent(QTableView &grid, GridMove move);

// Moves q to the first row whose field starts with text (case-insensitive); when no row does,
// tries the text shortened by one character at a time down to its first character. A blank
// text moves to the first row. Returns whether the current row was set; when nothing matched
// the current row stays where it was.
bool locateShortening(Query &q, const QString &field, const QString &text);

} // namespace kvarta
