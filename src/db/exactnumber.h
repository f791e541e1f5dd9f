#pragma once
#include <QString>

namespace kvarta {

// The exact text of a scaled integer: mantissa 303 with 2 decimals is "3.03", -1 with 3 is
// "-0.001", 300 with 2 is "3.00". The decimal point is always ".".
QString scaledIntegerText(qint64 mantissa, int decimals);
QString scaledIntegerText(__int128 mantissa, int decimals);

// The double nearest to the shortest text of a single-precision value (0.1f gives 0.1): how such
// values travel through the program, so that every view and export shows them as they were stored.
double singleAsDouble(float value);

} // namespace kvarta
