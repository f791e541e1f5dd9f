/*
 * Turns a text into a starting day and a pressed button back into a text; the noPoints flag
 * carries the text's style from the first step to the second.
 */
#include "maintenance/datumget.h"

#include "util/altproc.h"

namespace kvarta {

DatePickStart datumStart(const QString &ptext, const QDate &ptoday)
{
    DatePickStart s{ptoday, false};
    if (ptext.isEmpty() || ptext == QLatin1String("    .  .  ")) return s;
    if (!JoDatum(ptext, false)) return s;
    s.noPoints = !ptext.contains(u'.');
    s.date = HunStrToDate(DatumKiegeszit(ptext));
    return s;
}

QString datumResult(const QString &preceived, const DatePickStart &pstart, int pwalasztott, const QDate &pchosen)
{
    QString r;
    if (pwalasztott == 1) r = pchosen.toString(QStringLiteral("yyyy.MM.dd"));
    else if (pwalasztott == -1) r = QString();
    else r = preceived;
    // The chosen "2024.05.07" becomes "20240507".
    if (pstart.noPoints) r.remove(u'.');
    return r;
}

} // namespace kvarta
