#pragma once
// The rules of the date picker (datumget): where its calendar starts for a given text and what
// text it gives back for the button the user pressed.
#include <QDate>
#include <QString>

namespace kvarta {

struct DatePickStart {
    QDate date;             // the calendar's starting day
    bool noPoints = false;  // the text was a date written without points
};

// Empty text, the empty mask "    .  .  " or an invalid date start at ptoday; a valid date
// (short forms included: a year and month start at the month's first day) starts at that day.
DatePickStart datumStart(const QString &ptext, const QDate &ptoday);

// The picker's answer: 1 (OK) the chosen day as "yyyy.mm.dd", -1 ("Töröl") an empty text,
// 0 (Vissza) the received text; without points when the received text had none.
QString datumResult(const QString &preceived, const DatePickStart &pstart, int pwalasztott, const QDate &pchosen);

} // namespace kvarta
