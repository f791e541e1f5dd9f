#pragma once
// A value written into a statement as a text literal: between single quotes, every single quote
// inside it doubled, so that the value stays one literal whatever it holds.
#include <QString>

namespace kvarta {

inline QString sqlQuoted(const QString &pvalue)
{
    QString s = pvalue;
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

} // namespace kvarta
