#include "util/floattext.h"

#include <charconv>
#include <cmath>

namespace kvarta {

QString shortestSingleText(float v)
{
    char buf[64];
    // Without a format argument to_chars gives the shortest form that reads back exactly,
    // plain or with an exponent, whichever is shorter.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    if (r.ec != std::errc()) return QString::number(double(v), 'g', 9);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

float singleValue(const QVariant &value, bool *ok)
{
    bool good = false;
    double d = 0;
    switch (value.metaType().id()) {
    case QMetaType::Float:
        good = true;
        if (ok) *ok = true;
        return value.toFloat();
    case QMetaType::QString: case QMetaType::QByteArray:
        d = value.toString().trimmed().replace(u',', u'.').toDouble(&good);
        break;
    default:
        d = value.toDouble(&good);
        break;
    }
    if (ok) *ok = good;
    return good ? float(d) : 0.0f;
}

} // namespace kvarta
