/*
 * Turns stored values into the text a form field shows. A value's kind picks the route: numbers
 * with a mask are first brought to exact decimal text, which is then split into digit strings,
 * rounded and laid over the pattern. Because the rounding is done on characters, the digits of a
 * value that arrives as text do not pass through a binary float on that route. Nothing is kept
 * between calls, but the default locale supplies the separators, so the same value can read
 * differently under another locale.
 */
#include "maintenance/displayformat.h"

#include "db/exacttemporal.h"

#include "util/altproc.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

namespace kvarta {

// The scale matters only for values that arrive as a double or float: 0.1 gives "0.10" with scale
// 2 and "0.1" with the default -1. The shortest form can carry an exponent, as in "1e-07", which
// parseDecimal undoes.
QString exactDecimalText(const QVariant &pvalue, int pscale)
{
    if (!pvalue.isValid() || pvalue.isNull()) return QString();
    switch (pvalue.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return pscale >= 0 ? QString::number(pvalue.toDouble(), 'f', pscale)
                           : QString::number(pvalue.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QString: {
        QString s = pvalue.toString().trimmed();
        s.replace(u',', u'.');
        return s;
    }
    default:
        return pvalue.toString();
    }
}

namespace {

// A number as two digit strings around a point that is not stored, so rounding can treat both
// parts as one run of digits.
struct Decimal {
    bool negative = false;
    QString whole;   // digits, no leading zeros ("" for zero)
    QString frac;    // digits
};

Decimal parseDecimal(const QString &t)
{
    Decimal d;
    QString s = t.trimmed();
    if (s.startsWith(u'-')) {
        d.negative = true;
        s.remove(0, 1);
    } else if (s.startsWith(u'+')) {
        s.remove(0, 1);
    }
    // Exponent form from a binary float: shift the point.
    int exp = 0;
    const int e = s.indexOf(u'e', 0, Qt::CaseInsensitive);
    if (e >= 0) {
        exp = s.mid(e + 1).toInt();
        s = s.left(e);
    }
    const int dot = s.indexOf(u'.');
    QString digits = dot < 0 ? s : s.left(dot) + s.mid(dot + 1);
    int point = dot < 0 ? int(s.size()) : dot;
    // The exponent moves the point over the digit run: "1.5e-3" gives digits "15" and point 1 - 3
    // = -2, so two zeros are put in front and the result is whole "" and frac "0015".
    point += exp;
    while (point < 0) {
        digits.prepend(u'0');
        ++point;
    }
    while (point > digits.size()) digits.append(u'0');
    d.whole = digits.left(point);
    d.frac = digits.mid(point);
    while (d.whole.startsWith(u'0')) d.whole.remove(0, 1);
    return d;
}

// Rounds to pdigits decimals, half away from zero.
void roundTo(Decimal &d, int pdigits)
{
    // Too few decimals are left as they are; the caller pads them.
    if (d.frac.size() <= pdigits) return;
    const bool up = d.frac.at(pdigits) >= u'5';
    QString all = d.whole + d.frac.left(pdigits);
    if (up) {
        int i = int(all.size()) - 1;
        for (; i >= 0; --i) {
            if (all.at(i) == u'9') {
                all[i] = u'0';
            } else {
                all[i] = QChar(all.at(i).unicode() + 1);
                break;
            }
        }
        // Here the carry ran past the first digit: 9.995 to two decimals turns "999" into "000"
        // and then "1000".
        if (i < 0) all.prepend(u'1');
    }
    // Split from the right, since a carry may have added a digit on the left: "1000" becomes "10"
    // and "00".
    d.whole = all.left(all.size() - pdigits);
    d.frac = all.right(pdigits);
    while (d.whole.startsWith(u'0')) d.whole.remove(0, 1);
}

bool isZero(const Decimal &d)
{
    for (QChar c : d.whole + d.frac)
        if (c != u'0') return false;
    return true;
}

} // namespace

QString formatDecimalPattern(const QString &pexact, const QString &ppattern)
{
    const QString pattern = ppattern.section(u';', 0, 0);
    int first = -1, last = -1;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'0' || c == u'#') {
            if (first < 0) first = i;
            last = i;
        }
    }
    if (first < 0) return pattern;   // no digit place: the pattern is a literal
    // A point right after the last digit place still belongs to the number ("0." shows no decimals).
    const QString prefix = pattern.left(first);
    const QString suffix = pattern.mid(last + 1);
    const QString body = pattern.mid(first, last - first + 1);
    const int point = body.indexOf(u'.');
    const QString intPattern = point < 0 ? body : body.left(point);
    const QString fracPattern = point < 0 ? QString() : body.mid(point + 1);

    int minFrac = 0, maxFrac = 0;
    for (QChar c : fracPattern) {
        // A "0" also makes the "#" places before it compulsory: "0.#0" needs two decimals.
        if (c == u'0') minFrac = ++maxFrac;
        else if (c == u'#') ++maxFrac;
    }
    int minWhole = 0;
    bool grouping = false;
    // Literals of the integer part by the number of digit places on their right.
    QVector<QPair<int, QChar>> literals;
    int placesRight = 0;
    for (int i = int(intPattern.size()) - 1; i >= 0; --i) {
        const QChar c = intPattern.at(i);
        if (c == u'0' || c == u'#') {
            ++placesRight;
        } else if (c == u',') {
            grouping = true;
        } else {
            // In "### ### ##0" the blanks are stored with 3 and 6 places on their right, so
            // 1234567 comes out as "1 234 567".
            literals.append({placesRight, c});
        }
    }
    bool seenZero = false;
    for (QChar c : intPattern) {
        if (c == u'0') seenZero = true;
        // Places count from the first "0" on, so "#,##0" needs one whole digit and "0##" three;
        // with none, as in "#.##", 0.5 shows no digit before the separator.
        if (seenZero && (c == u'0' || c == u'#')) ++minWhole;
    }

    Decimal d = parseDecimal(pexact);
    // Rounding comes before the trimming because it can produce zeros itself: 1.996 under "0.0#"
    // becomes 2.00 and then 2.0.
    roundTo(d, maxFrac);
    while (d.frac.size() > minFrac && d.frac.endsWith(u'0')) d.frac.chop(1);
    while (d.frac.size() < minFrac) d.frac.append(u'0');
    QString whole = d.whole;
    while (whole.size() < minWhole) whole.prepend(u'0');

    const QLocale loc;
    QString wholeText;
    for (int i = 0; i < whole.size(); ++i) {
        const int right = int(whole.size()) - i;   // digits from this one to the end
        wholeText += whole.at(i);
        const int after = right - 1;               // digits on the right of this one
        if (after > 0) {
            if (grouping && after % 3 == 0) wholeText += loc.groupSeparator();
            for (const auto &lit : literals)
                if (lit.first == after) wholeText += lit.second;
        }
    }
    QString r = wholeText;
    if (!d.frac.isEmpty()) r += DecimalSeparator() + d.frac;
    // Tested after rounding, so -0.004 under "0.00" reads as zero without a minus. The sign stands
    // behind the pattern's prefix.
    if (d.negative && !isZero(d)) r.prepend(u'-');
    return prefix + r + suffix;
}

QString fieldDisplayText(ValueKind pkind, const QVariant &pvalue, const QString &pmask, int pmaxLength, int pscale)
{
    if (!pvalue.isValid() || pvalue.isNull()) return QString();
    switch (pkind) {
    case ValueKind::Float: {
        const QString t = pmask.isEmpty() ? GeneralFloatText(pvalue.toDouble())
                                          : formatDecimalPattern(exactDecimalText(pvalue), pmask);
        // Only this kind is padded to the field's length.
        return PadL(t, u' ', pmaxLength);
    }
    case ValueKind::Decimal: {
        const QString exact = exactDecimalText(pvalue, pscale);
        if (!pmask.isEmpty()) return formatDecimalPattern(exact, pmask);
        QString t = exact;
        t.replace(u'.', DecimalSeparator());
        return t;
    }
    // Times finer than a millisecond and MySQL's zero dates arrive as their exact text.
    case ValueKind::Date:
        if (const QString zero = zeroDateText(pvalue); !zero.isEmpty()) return zero;
        return qtDateOf(pvalue).toString(QStringLiteral("yyyy.MM.dd"));
    case ValueKind::Timestamp:
        if (const QString zero = zeroDateText(pvalue); !zero.isEmpty()) return zero;
        return qtDateTimeOf(pvalue).toString(QStringLiteral("yyyy.MM.dd HH:mm:ss"));
    case ValueKind::Time:
        return qtTimeOf(pvalue).toString(QStringLiteral("HH:mm:ss"));
    default:
        return pvalue.toString();
    }
}

} // namespace kvarta
