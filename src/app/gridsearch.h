#pragma once
// The "Locate:" search over the result grid's query.
#include <QString>

namespace kvarta {

class Query;

// Moves q to the first row whose field starts with text (case-insensitive); when no row does,
// tries the text shortened by one character at a time down to its first character. A blank
// text moves to the first row. Returns whether the current row was set; when nothing matched
// the current row stays where it was.
bool locateShortening(Query &q, const QString &field, const QString &text);

} // namespace kvarta
