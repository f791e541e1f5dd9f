#include "util/floattext.h"

#include <QRegularExpression>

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

QString shortestDoubleText(double v)
{
    char buf[400];
    const double a = std::fabs(v);
    // Plain digits where they stay readable, an exponent for very large and small magnitudes.
    const auto r = a == 0 || (a >= 1e-6 && a < 1e16) ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed)
                                                     : std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

// A decimal text ("-12.5", "3,25") with exactly decimals places: zeros added, or rounded half
// away from zero; empty when the text is no plain decimal.
QString decimalTextAtScale(QString text, int decimals)
{
    text = text.trimmed().replace(u',', u'.');
    static const QRegularExpression plain(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
    const QRegularExpressionMatch m = plain.match(text);
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty())) return {};
    QString digits = m.captured(2) + m.captured(3).leftJustified(decimals, u'0');
    const int whole = int(m.captured(2).size());
    const bool up = digits.size() > whole + decimals && digits.at(whole + decimals) >= u'5';
    digits.truncate(whole + decimals);
    if (up) {
        int i = int(digits.size()) - 1;
        for (; i >= 0 && digits.at(i) == u'9'; --i) digits[i] = u'0';
        if (i >= 0) digits[i] = QChar(digits.at(i).unicode() + 1);
        else digits.prepend(u'1');
    }
    const int intLen = int(digits.size()) - decimals;
    QString out = digits.left(intLen);
    while (out.size() > 1 && out.startsWith(u'0')) out.remove(0, 1);
    if (out.isEmpty()) out = QStringLiteral("0");
    if (decimals > 0) out += u'.' + digits.mid(intLen);
    const bool zero = !QString(out).remove(u'.').contains(QRegularExpression(QStringLiteral("[1-9]")));
    return (m.captured(1) == QLatin1String("-") && !zero ? QStringLiteral("-") : QString()) + out;
}

} // namespace kvarta
