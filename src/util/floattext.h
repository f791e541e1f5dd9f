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

// Shortest round-trip text of a double, "." as the separator: plain digits from 10^-6 to 10^16
// ("0.0001", "0.30000000000000004"), an exponent beyond ("1.2e+17"). v must be finite.
QString shortestDoubleText(double v);

// A single-precision column's value as it may arrive (float, double or numeric text), narrowed to
// float first. ok is set to false when the value is not a number.
float singleValue(const QVariant &value, bool *ok = nullptr);

// A plain decimal text ("-12.5", "3,25") with exactly decimals places: zeros added, or rounded
// half away from zero as the servers round into a NUMERIC column; empty when the text is not a
// plain decimal.
QString decimalTextAtScale(QString text, int decimals);

} // namespace kvarta
