#pragma once
// How a column's values travel between a form and the database. The program-wide type names
// ("VARCHAR", "INTEGER", "FLOAT", ...) lump exact decimals with integers and know no dates; the
// form needs to tell them apart to keep decimals exact and to read dates back.
#include <QString>

#include "db/fieldtype.h"

namespace kvarta {

enum class ValueKind {
    Text,       // VARCHAR, CHAR
    Integer,
    Float,      // binary floating point
    Decimal,    // exact NUMERIC/DECIMAL: carried as text, never through a double
    Boolean,
    Memo,       // text blob
    Blob,       // binary blob
    Date,
    Time,
    Timestamp,
    Unknown,
};

ValueKind valueKind(FieldType pt);
bool isNumericKind(ValueKind k);

} // namespace kvarta
