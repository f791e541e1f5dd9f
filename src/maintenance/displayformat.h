#pragma once
// Numbers shown through a display-format pattern (the EDITMASK of a field: "0.00", "#,##0.00",
// "### ### ##0", ...), worked on exact decimal text so that a NUMERIC value is shown with exactly
// its digits, and the text a form field shows for a stored value.
#include <QString>
#include <QVariant>

#include "maintenance/fieldkind.h"

namespace kvarta {

// Exact decimal text in C form ("-1234.5") of a stored value: a text is taken as it is (either
// separator), a binary floating value by its shortest round-trip digits, an integer as it is.
// Empty for null.
QString exactDecimalText(const QVariant &pvalue, int pscale = -1);

// Formats exact decimal text (C form) by a pattern: "0" a digit always shown, "#" a digit shown
// when significant, "." the locale's decimal separator, "," in the integer part the locale's
// thousands grouping, any other character between digit places a literal kept where digits stand
// on its left; characters before the first and after the last digit place are kept as they are.
// Rounds half away from zero on the decimal digits themselves. Only the first ";" section is used.
QString formatDecimalPattern(const QString &pexact, const QString &ppattern);

// The text a form field shows for a stored value (what PutDataToEdit puts into an edit): a float
// with a display format through the format, padded with blanks on the left to the field's length;
// an exact decimal with its exact digits (through the format when there is one); dates as
// "yyyy.mm.dd", timestamps with " hh:nn:ss"; null as an empty text.
QString fieldDisplayText(ValueKind pkind, const QVariant &pvalue, const QString &pmask, int pmaxLength,
                         int pscale = -1);

} // namespace kvarta
