#pragma once
// Dates and times that Qt's types cannot hold exactly arrive as their ISO text: times finer than a
// millisecond (Firebird's 1/10000 s, MySQL's microseconds) and MySQL's zero dates
// ("0000-00-00", "2024-00-00 00:00:00"). Such a text is the value as the server has it, so that
// it is written back unchanged; for showing and for the writers that need a Qt value it is read
// as a QDate / QTime / QDateTime with the finer digits cut off (never rounded up into the next
// second, day or year).
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace kvarta {

// "yyyy-MM-dd", "HH:mm:ss[.f...]", "yyyy-MM-dd HH:mm:ss[.f...]" (the fraction as given).
QString exactTimeText(int hour, int minute, int second, const QString &fraction);

// Whether v is such a text: a date, a time of day or a timestamp in the forms above.
bool isExactTemporalText(const QVariant &v);

// The value as Qt's type, finer digits cut off: v itself when it already is one; an invalid value
// for a zero date or a text that is no date.
QDate qtDateOf(const QVariant &v);
QTime qtTimeOf(const QVariant &v);
QDateTime qtDateTimeOf(const QVariant &v);

// How a date that no QDate holds (a MySQL zero date, "0000-00-00 00:00:00") is shown: its own
// text to the second with "." between the date's parts ("0000.00.00 00:00:00"); empty for every
// other value, which is shown from qtDateOf / qtDateTimeOf.
QString zeroDateText(const QVariant &v);

// A temporal value in Qt's types when they hold it exactly, else its exact text (see above).
// fraction holds the digits after the decimal point as the server gave them.
QVariant exactDate(int year, int month, int day);
QVariant exactTime(int hour, int minute, int second, const QString &fraction);
QVariant exactDateTime(int year, int month, int day, int hour, int minute, int second, const QString &fraction);

// Reads a server's ISO text ("2024-02-29", "23:59:59.999999", "2024-02-29 23:59:59.999999",
// also with "T") into the value above; an invalid QVariant when the text is not of that form.
QVariant exactTemporalFromText(const QString &text);

} // namespace kvarta
