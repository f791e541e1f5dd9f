/*
 * Builds date and time values from numbers or ISO text and reads them back, using Qt types where
 * these hold the value exactly and text otherwise. Text is matched by one pattern and split into
 * Parts, from which the building functions choose a QDate, QTime, QDateTime or string. The reading
 * functions take both kinds and cut fractions to milliseconds. A text that gives no valid Qt value
 * comes back as an invalid date or time, not as an error.
 */
#include "db/exacttemporal.h"

#include <QRegularExpression>

namespace kvarta {

namespace {

const QRegularExpression &temporalPattern()
{
    // date, time or both; captures: year, month, day, hour, minute, second, fraction
    static const QRegularExpression re(QStringLiteral(
        "^(?:(\\d{4})-(\\d{2})-(\\d{2}))?(?:(?:^|[ T])(\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d{1,9}))?)?$"));
    return re;
}

QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

QString dateTextOf(int year, int month, int day)
{
    return QStringLiteral("%1-%2-%3").arg(year, 4, 10, QLatin1Char('0')).arg(two(month), two(day));
}

// The milliseconds of a fraction, cut (not rounded); -1 when it has digits beyond them.
int millisOf(const QString &fraction, bool *finer)
{
    // Zeros are appended so that short fractions scale properly: "5" gives 500 ms, and "1239" is
    // cut to 123. A non-zero digit after the third sets *finer, so "123000" still counts as whole
    // milliseconds.
    const QString ms = (fraction + QStringLiteral("000")).left(3);
    *finer = false;
    for (int i = 3; i < fraction.size(); ++i)
        if (fraction.at(i) != u'0') *finer = true;
    return ms.toInt();
}

struct Parts {
    bool hasDate = false, hasTime = false;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    QString fraction;
};

bool partsOf(const QString &text, Parts &p)
{
    // The date and the time are both optional in the pattern, so an empty text would match it.
    if (text.isEmpty()) return false;
    const QRegularExpressionMatch m = temporalPattern().match(text);
    if (!m.hasMatch()) return false;
    p.hasDate = m.capturedLength(1) > 0;
    p.hasTime = m.capturedLength(4) > 0;
    if (!p.hasDate && !p.hasTime) return false;
    p.year = m.captured(1).toInt();
    p.month = m.captured(2).toInt();
    p.day = m.captured(3).toInt();
    p.hour = m.captured(4).toInt();
    p.minute = m.captured(5).toInt();
    p.second = m.captured(6).toInt();
    p.fraction = m.captured(7);
    return true;
}

} // namespace

QString exactTimeText(int hour, int minute, int second, const QString &fraction)
{
    QString s = two(hour) + u':' + two(minute) + u':' + two(second);
    if (!fraction.isEmpty()) s += u'.' + fraction;
    return s;
}

bool isExactTemporalText(const QVariant &v)
{
    if (v.metaType().id() != QMetaType::QString) return false;
    Parts p;
    return partsOf(v.toString(), p);
}

QVariant exactDate(int year, int month, int day)
{
    const QDate d(year, month, day);
    // A zero date such as 2024-00-00 is no valid QDate and stays text, "2024-00-00".
    if (d.isValid() && year > 0) return d;
    return dateTextOf(year, month, day);
}

QVariant exactTime(int hour, int minute, int second, const QString &fraction)
{
    bool finer = false;
    const int ms = millisOf(fraction, &finer);
    const QTime t(hour, minute, second, ms);
    // 23:59:59 with fraction "999999" has digits beyond the milliseconds and stays text; with
    // "999000" it becomes a QTime.
    if (t.isValid() && !finer) return t;
    return exactTimeText(hour, minute, second, fraction);
}

QVariant exactDateTime(int year, int month, int day, int hour, int minute, int second, const QString &fraction)
{
    bool finer = false;
    const int ms = millisOf(fraction, &finer);
    const QDate d(year, month, day);
    const QTime t(hour, minute, second, ms);
    if (d.isValid() && year > 0 && t.isValid() && !finer) return QDateTime(d, t);
    return dateTextOf(year, month, day) + u' ' + exactTimeText(hour, minute, second, fraction);
}

QVariant exactTemporalFromText(const QString &text)
{
    Parts p;
    if (!partsOf(text, p)) return {};
    if (p.hasDate && p.hasTime)
        return exactDateTime(p.year, p.month, p.day, p.hour, p.minute, p.second, p.fraction);
    if (p.hasDate) return exactDate(p.year, p.month, p.day);
    return exactTime(p.hour, p.minute, p.second, p.fraction);
}

QDate qtDateOf(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::QDate: return v.toDate();
    case QMetaType::QDateTime: return v.toDateTime().date();
    case QMetaType::QString: {
        Parts p;
        if (!partsOf(v.toString(), p) || !p.hasDate || p.year <= 0) return {};
        return QDate(p.year, p.month, p.day);
    }
    default: return v.toDate();
    }
}

QTime qtTimeOf(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::QTime: return v.toTime();
    case QMetaType::QDateTime: return v.toDateTime().time();
    case QMetaType::QString: {
        Parts p;
        if (!partsOf(v.toString(), p) || !p.hasTime) return {};
        bool finer = false;
        return QTime(p.hour, p.minute, p.second, millisOf(p.fraction, &finer));
    }
    default: return v.toTime();
    }
}

QString zeroDateText(const QVariant &v)
{
    if (!isExactTemporalText(v) || qtDateOf(v).isValid()) return {};
    // A date and time to the second takes 19 characters, so the cut drops the fraction:
    // "0000-00-00 00:00:00.000000" becomes "0000.00.00 00:00:00".
    return v.toString().left(19).replace(u'-', u'.');
}

QDateTime qtDateTimeOf(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::QDateTime: return v.toDateTime();
    // startOfDay gives the first moment that exists on that day, which is not midnight where a
    // clock change skips midnight.
    case QMetaType::QDate: return v.toDate().startOfDay();
    case QMetaType::QString: {
        const QDate d = qtDateOf(v);
        if (!d.isValid()) return {};
        const QTime t = qtTimeOf(v);
        // A text without a time, or with an invalid one, counts as midnight.
        return QDateTime(d, t.isValid() ? t : QTime(0, 0));
    }
    default: return v.toDateTime();
    }
}

} // namespace kvarta
