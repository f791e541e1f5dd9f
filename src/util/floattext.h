#pragma once
// The text of a single-precision (FLOAT) value. Such a value widened to double carries digits the
// column never held (0.1 is stored as 0.100000001490116...), so it is written from the float
// itself: the fewest digits that read back as the same single-precision value.
#include <QString>
#include <QVariant>

namespace kvarta {

// Shortest round-trip text of v with "." as the decimal separator ("0.1", "1e+20", "-2.5").
// v must be finite.
QString shortestSingleText(float v);

// A single-precision column's value as it may arrive (float, double or numeric text), narrowed to
// float first. ok is set to false when the value is not a number.
float singleValue(const QVariant &value, bool *ok = nullptr);

} // namespace kvarta
