/*
 * Turns scaled integers into decimal text digit by digit, without passing through floating point,
 * and widens single-precision values by way of their shortest round-trip text.
 */
#include "db/exactnumber.h"

#include <charconv>

namespace kvarta {

QString scaledIntegerText(__int128 mantissa, int decimals)
{
    const bool negative = mantissa < 0;
    // Digits from the least significant on; works for the most negative value too.
    char digits[48];
    int n = 0;
    do {
        // The remainder takes the sign of mantissa, so each digit is negated on its own; negating
        // mantissa first would overflow for the smallest value.
        const int d = int(mantissa % 10);
        digits[n++] = char('0' + (d < 0 ? -d : d));
        mantissa /= 10;
    } while (mantissa != 0);
    while (n <= decimals) digits[n++] = '0';
    QString out;
    out.reserve(n + 2);
    if (negative) out += u'-';
    for (int i = n - 1; i >= 0; --i) {
        out += QLatin1Char(digits[i]);
        if (i == decimals && decimals > 0) out += u'.';
    }
    return out;
}

QString scaledIntegerText(qint64 mantissa, int decimals) { return scaledIntegerText(__int128(mantissa), decimals); }

double singleAsDouble(float value)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    double out = value;
    std::from_chars(buf, r.ptr, out);   // locale-independent, unlike strtod
    return out;
}

} // namespace kvarta
