/*
 * Converts text to and from numbers, dates and colours, and checks typed identifiers, with small
 * string tools beside them. Numbers use the default locale's decimal separator: StrToReal unifies
 * separators with StrToRealStr, drops foreign characters and resolves an exponent in
 * DeFormatFloat, checks with Numerikus and converts in parseLocaleNumber. A date typed in short
 * form is completed by DatumKiegeszit before HunStrToDate reads it at fixed positions. Failed
 * conversions throw ConvertError, whereas the checks of dates and identifiers return false. Some
 * functions count positions from 1 and others from 0, which matters when they are combined.
 */
#include "util/altproc.h"
#include "util/floattext.h"

#include "util/errors.h"
#include "util/prompt.h"

#include <QHash>
#include <QLocale>
#include <QPartialOrdering>

#include <cmath>
#include <limits>

namespace kvarta {

namespace {

// Tests the ASCII range only. QChar::isDigit would also accept digits of other scripts, which the
// checksum functions could not turn into values by subtracting '0'.
bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

QString notValidInteger(const QString &ptext)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(ptext);
}

QString notValidFloat(const QString &ptext)
{
    return QStringLiteral("'%1' is not a valid floating point value").arg(ptext);
}

// Parses a text made of digits, at most one locale decimal separator and an optional leading
// "-"; anything else (a lone "-", two separators, an empty text) is a conversion error.
double parseLocaleNumber(const QString &ptext)
{
    // Rebuilds the number in C locale form: under a decimal comma "-12,5" becomes "-12.5". The
    // separator is compared and skipped as a whole string, since a locale may use more than one
    // character.
    const QString sep = DecimalSeparator();
    QString cform;
    int digits = 0;
    int seps = 0;
    for (int i = 0; i < ptext.size();) {
        const QChar c = ptext.at(i);
        if (i == 0 && c == QLatin1Char('-')) {
            cform += c;
            ++i;
        } else if (isAsciiDigit(c)) {
            cform += c;
            ++digits;
            ++i;
        } else if (!sep.isEmpty() && QStringView(ptext).mid(i).startsWith(sep)) {
            cform += QLatin1Char('.');
            ++seps;
            i += int(sep.size());
        } else {
            throw ConvertError(notValidFloat(ptext));
        }
    }
    if (digits == 0 || seps > 1)
        throw ConvertError(notValidFloat(ptext));
    bool ok = false;
    const double v = QLocale::c().toDouble(cform, &ok);
    if (!ok)
        throw ConvertError(notValidFloat(ptext));
    return v;
}

// Ten to the power pexp, computed in single precision (exact up to 10^10).
float singlePow10(int pexp) { return std::pow(10.0f, float(pexp)); }

} // namespace

// Cuts characters up to code 0x20 from both ends, control characters included, but keeps a
// no-break space, which QString::trimmed would remove. A text of blanks only becomes empty.
QString TrimBlanks(const QString &ps)
{
    int b = 0;
    int e = int(ps.size());
    while (b < e && ps.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && ps.at(e - 1).unicode() <= 0x20)
        --e;
    if (b == 0 && e == int(ps.size())) return ps;   // shared, not copied
    return ps.mid(b, e - b);
}

// Only a to z change, so each character keeps its position. DeFormatFloat relies on this when it
// applies an index found in the upper-case copy to the original text.
QString PlainUpper(const QString &ps)
{
    QString r = ps;
    for (QChar &c : r) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return r;
}

// Follows the default locale and also changes accented letters, unlike PlainUpper; the result can
// be longer than the input.
QString LocaleUpper(const QString &ps) { return QLocale().toUpper(ps); }

QString DecimalSeparator() { return QLocale().decimalPoint(); }

// Writes up to 15 significant digits, the exponent with a capital E and without plus sign or
// leading zeros. Thus 1e+20 becomes 1E20, and 1.5e-07 becomes 1,5E-7 under a decimal comma.
QString GeneralFloatText(double pvalue)
{
    if (std::isnan(pvalue))
        return QStringLiteral("NAN");
    if (std::isinf(pvalue))
        return pvalue > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Also catches negative zero, which would otherwise print with a minus sign.
    if (pvalue == 0.0)
        return QStringLiteral("0");
    const double a = std::fabs(pvalue);
    QString t;
    if (a >= 1e-5 && a < 1e-4) {
        // printf's %g switches to exponent form one decade earlier than we want.
        t = QString::number(pvalue, 'f', 19);
        // Nineteen decimals are 15 significant digits in this range: 0.00005 is written with
        // fourteen zeros after the 5, which are cut here.
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
    } else {
        t = QString::number(pvalue, 'g', 15);
    }
    const int e = int(t.indexOf(QLatin1Char('e')));
    if (e >= 0) {
        QString mant = t.left(e);
        QString exp = t.mid(e + 1);
        const bool neg = exp.startsWith(QLatin1Char('-'));
        if (exp.startsWith(QLatin1Char('+')) || neg)
            exp.remove(0, 1);
        while (exp.size() > 1 && exp.startsWith(QLatin1Char('0')))
            exp.remove(0, 1);
        t = mant + QLatin1Char('E') + (neg ? QStringLiteral("-") : QString()) + exp;
    }
    t.replace(QLatin1Char('.'), DecimalSeparator());
    return t;
}

QString Fordit(const QString &ptext, bool pleir)
{
    Q_UNUSED(pleir);
    return ptext;
}

// Lines are appended as they are; trimming only decides whether a line counts as empty. The result
// is the number appended, not the size of mto.
int Addlines(const QStringList &mfrom, QStringList &mto, bool pall)
{
    int n = 0;
    for (const QString &line : mfrom) {
        if (!pall && TrimBlanks(line).isEmpty())
            continue;
        mto.append(line);
        ++n;
    }
    return n;
}

// pch has to be exactly one UTF-16 unit; with anything else the count is 0.
int CharCount(const QString &ps, const QString &pch)
{
    if (ps.isEmpty() || pch.size() != 1)
        return 0;
    return int(ps.count(pch.at(0)));
}

// Trims both ends first, so the front can change too. A blank text gives pc alone, which makes
// EndbackSlash of an empty path a lone backslash. Only the last character is compared, so a longer
// pc is appended every time.
QString EndChar(const QString &ps, const QString &pc)
{
    const QString t = TrimBlanks(ps);
    if (t.isEmpty())
        return pc;
    if (t.right(1) == pc)
        return t;
    return t + pc;
}

QString EndbackSlash(const QString &ps) { return EndChar(ps, QStringLiteral("\\")); }

// Fills on the left: "7" with '0' to length 3 gives "007". A text already that long comes back
// whole, never cut.
QString PadL(const QString &pszoveg, QChar pjel, int phossz)
{
    if (pszoveg.size() >= phossz)
        return pszoveg;
    return QString(phossz - int(pszoveg.size()), pjel) + pszoveg;
}

QString PADR(const QString &pszoveg, QChar pjel, int phossz)
{
    if (pszoveg.size() >= phossz)
        return pszoveg;
    return pszoveg + QString(phossz - int(pszoveg.size()), pjel);
}

QString Hun(const QString &ps)
{
    if (ps == QLatin1String("browse"))
        return QStringLiteral("böngész");
    // A prefix test, unlike the other two words, which must match in full.
    if (ps.left(6) == QLatin1String("insert"))
        return QStringLiteral("új tétel");
    if (ps == QLatin1String("update"))
        return QStringLiteral("módosítás");
    return ps;
}

// psecond is returned only when strictly greater; equal values and pairs that cannot be ordered
// give pfirst.
QVariant Nagyobb(const QVariant &pfirst, const QVariant &psecond)
{
    if (QVariant::compare(psecond, pfirst) == QPartialOrdering::Greater)
        return psecond;
    return pfirst;
}

// Steps through plehet and wraps round: with "ABC", A gives B and C gives A. An empty or unknown
// pmost starts at the first letter. A letter repeated in plehet is found at its first place, so
// the letters should differ.
QString NextLetter(const QString &pmost, const QString &plehet)
{
    if (plehet.isEmpty())
        return QString();
    const int p = pmost.isEmpty() ? -1 : int(plehet.indexOf(pmost));
    if (p >= 0 && p < plehet.size() - 1)
        return plehet.mid(p + 1, 1);
    return plehet.left(1);
}

// A blank text gives 0, one with characters other than digits and a leading minus gives -1, and a
// number beyond the int range throws.
int StrToInt0(const QString &ps)
{
    const QString t = TrimBlanks(ps);
    if (t.isEmpty())
        return 0;
    if (!Numerikus(t, true))
        return -1;
    bool ok = false;
    const int v = QLocale::c().toInt(t, &ok);
    if (!ok)
        throw ConvertError(notValidInteger(t));
    return v;
}

// Lets both 1.5 and 1,5 be read in a locale with either separator. Thousands separators are not
// recognised: under a decimal comma "1.234,5" becomes "1,234,5", which parseLocaleNumber rejects.
QString StrToRealStr(const QString &pstr)
{
    const QString sep = DecimalSeparator();
    QString r = pstr;
    if (sep == QLatin1String("."))
        r.replace(QLatin1Char(','), QLatin1Char('.'));
    else if (sep == QLatin1String(","))
        r.replace(QLatin1Char('.'), QLatin1Char(','));
    return r;
}

int Lpos(const QString &pmi, const QString &pmiben)
{
    const int n = int(pmi.size());
    for (int i = int(pmiben.size()) - n; i >= 2; --i) {
        if (QStringView(pmiben).mid(i - 1, n) == pmi)
            return i;
    }
    return 0;
}

int XPos(const QString &psubs, const QString &ps, int px)
{
    const int n = int(psubs.size());
    int offset = 0;       // characters of ps before the searched window
    QString window = ps;  // the first search covers the whole text
    int last = 0;
    // Each round moves past the occurrence just found, and last is the 1-based position of its
    // final character. For ";" in "a;b;c" with px 2, the first round gives 2 and leaves "b;c"; the
    // second finds 2 there and gives 2 + 2 = 4.
    for (int i = 1; i <= px; ++i) {
        const int p = int(window.indexOf(psubs)) + 1;  // 1-based, 0 when missing
        last = offset + p + n - 1;
        const int consumed = p + n - 1;
        offset += consumed;
        window = window.mid(consumed, 255);
    }
    return last;
}

// Returns the 0-based index of the first match or -1, while poffset is the 1-based character from
// which each item is compared. With pexact the rest of the item must equal pstr; otherwise
// containing it is enough, so an empty pstr matches the first item.
int FindInStrings(const QString &pstr, const QStringList &pstrings, bool pcase, bool pexact,
                  int poffset)
{
    const QString what = pcase ? pstr : LocaleUpper(pstr);
    for (int i = 0; i < pstrings.size(); ++i) {
        QString item = pcase ? pstrings.at(i) : LocaleUpper(pstrings.at(i));
        if (poffset != 1)
            item = item.mid(qMax(poffset, 1) - 1);
        if (pexact ? item == what : item.contains(what))
            return i;
    }
    return -1;
}

// Checks characters only: digits, one leading minus and, unless pegesz is set, the separator. It
// does not count separators or require a digit, so "1,2,3" and "-" pass, and the conversion that
// follows must handle them.
bool Numerikus(const QString &pszoveg, bool pegesz)
{
    const QString sep = DecimalSeparator();
    QString t = TrimBlanks(pszoveg);
    if (t.isEmpty())
        return false;
    if (t.startsWith(QLatin1Char('-')))
        t.remove(0, 1);
    for (QChar c : t) {
        if (isAsciiDigit(c))
            continue;
        if (!pegesz && sep.contains(c))
            continue;
        return false;
    }
    return true;
}

QString DeFormatFloat(const QString &ps)
{
    const QString t = TrimBlanks(ps);
    // A negative exponent ends the work at once with "0", whatever the mantissa: "1,5E-3" gives
    // "0".
    const int e = int(PlainUpper(t).indexOf(QLatin1Char('E')));
    if (e >= 0 && e + 1 < t.size() && t.at(e + 1) == QLatin1Char('-'))
        return QStringLiteral("0");

    const QString sep = DecimalSeparator();
    const QString mantissa = e >= 0 ? t.left(e) : t;
    QString kept;
    for (int i = 0; i < mantissa.size(); ++i) {
        const QChar c = mantissa.at(i);
        if (isAsciiDigit(c) || sep.contains(c) || (i == 0 && c == QLatin1Char('-')))
            kept += c;
    }
    QString expDigits;
    if (e >= 0) {
        for (QChar c : QStringView(t).mid(e + 1)) {
            if (isAsciiDigit(c))
                expDigits += c;
        }
    }
    // Without exponent digits the E only ends the number: "12 eur" keeps "12".
    if (expDigits.isEmpty())
        return kept;

    // Exponents beyond the single-precision range give infinity, as the float power does.
    bool ok = false;
    int exponent = expDigits.toInt(&ok);
    if (!ok || exponent > 64)
        exponent = 64;
    // Under a decimal comma "1,5E3" gives 1,5 times 1000 and returns "1500". A mantissa without
    // digits makes parseLocaleNumber throw.
    const double value = parseLocaleNumber(kept) * double(singlePow10(exponent));
    return GeneralFloatText(value);
}

double StrToReal(const QString &ps, double pdefa)
{
    const QString t = TrimBlanks(ps);
    if (t.isEmpty())
        return pdefa;
    const QString n = DeFormatFloat(StrToRealStr(t));
    // Catches a text that had no digits, and also results such as INF or a number that
    // GeneralFloatText writes with an E. These give pdefa, but a text with two separators passes
    // and throws in the next step.
    if (!Numerikus(n, false))
        return pdefa;
    return parseLocaleNumber(TrimBlanks(n));
}

qint64 Round(long double pmit)
{
    if (std::isnan(pmit) || std::isinf(pmit))
        throw ConvertError(notValidInteger(GeneralFloatText(double(pmit))));
    const long double a = std::fabs(pmit);
    long double whole = std::floor(a);
    // Narrowing to float lifts a fraction just below one half to 0.5, which absorbs binary error.
    // 1.005 * 100 is 100.49999999999999 in double and still rounds to 101. Working on the absolute
    // value rounds halves away from zero, so -2.5 gives -3.
    const float fraction = float(a - whole);
    if (fraction >= 0.5f)
        whole += 1;
    const long double r = pmit < 0 ? -whole : whole;
    // The limit is tested after rounding and also keeps the cast to qint64 in range.
    if (std::fabs(r) >= 1e15L)
        throw ConvertError(notValidInteger(GeneralFloatText(double(r))));
    return qint64(r);
}

// Scales, rounds and scales back, so 1.005 with ptiz 2 gives 1.01. Round's limit applies to the
// scaled value: 1e13 with ptiz 2 already throws.
double Kerekit(double pmit, int ptiz)
{
    const double p = double(singlePow10(ptiz));
    return double(Round(pmit * p)) / p;
}

QString AnyToText(const QVariant &pany)
{
    if (!pany.isValid() || pany.isNull())
        return QString();
    switch (pany.typeId()) {
    case QMetaType::QString:
        return pany.toString();
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
    case QMetaType::Char:
        return QString::number(pany.toLongLong());
    case QMetaType::UShort:
    case QMetaType::UInt:
        return QString::number(pany.toULongLong());
    case QMetaType::Float:
    case QMetaType::Double: {
        const double d = pany.toDouble();
        // Every digit the value has (rounding here lost data): whole numbers in plain digits,
        // others in the fewest digits that read back as the same value, the locale's separator.
        if (!std::isfinite(d)) return GeneralFloatText(d);
        // Below 2^53 whole numbers are exact in a double and fit qint64, so the cast loses
        // nothing.
        if (std::fabs(d) < 9007199254740992.0 && d == std::floor(d))
            return QString::number(qint64(d));
        // A float gets its own shortest form; widened to double, 0.1f would need many more digits
        // to read back.
        QString t = pany.typeId() == QMetaType::Float ? shortestSingleText(pany.toFloat()) : shortestDoubleText(d);
        t.replace(QLatin1Char('.'), QLocale().decimalPoint());
        return t;
    }
    // Types not listed above, such as bool or QDate, give an empty text.
    default:
        return QString();
    }
}

// The caller sizes pa beforehand, and its size is the number of pieces expected: two entries need
// exactly one comma. On false pa is left untouched; on true each piece is stored trimmed.
bool StringToArray(const QString &ps, QStringList &pa)
{
    const QString t = TrimBlanks(ps);
    if (t.isEmpty() || t.count(QLatin1Char(',')) != pa.size() - 1)
        return false;
    const QStringList pieces = t.split(QLatin1Char(','));
    for (int i = 0; i < pieces.size(); ++i)
        pa[i] = TrimBlanks(pieces.at(i));
    return true;
}

QString NoEkezet(const QString &pstr)
{
    static const QHash<QChar, QChar> table = [] {
        // The two strings pair up by position, so a letter added to one needs its partner at the
        // same place in the other.
        const QString from = QStringLiteral("ÁÉÓÖŐÚÜŰôľśĆŁµëáéíóöőúüű");
        const QString to = QStringLiteral("AEOOOUUUouuauauaeiooouuu");
        QHash<QChar, QChar> h;
        for (int i = 0; i < from.size(); ++i)
            h.insert(from.at(i), to.at(i));
        return h;
    }();
    static const QString kept = QStringLiteral(".,-/();\":| ");
    QString r = pstr;
    // Replaces character by character, so the length never changes; a character neither in the
    // table nor allowed as it stands becomes 'A'.
    for (QChar &c : r) {
        const auto it = table.constFind(c);
        if (it != table.constEnd())
            c = it.value();
        else if (!isAsciiDigit(c) && !isAsciiLetter(c) && !kept.contains(c))
            c = QLatin1Char('A');
    }
    return r;
}

// Spaces go before NoEkezet, which would keep them. The time stamp reaches down to milliseconds,
// so two calls with the same text differ only if made in different milliseconds.
QString Tmpname(const QString &ps, const QString &pprefix)
{
    QString name = ps;
    name.remove(QLatin1Char(' '));
    return pprefix + NoEkezet(name) + QLatin1Char('_')
        + QDateTime::currentDateTime().toString(QStringLiteral("yyMMddhhmmsszzz"));
}

// The values hold blue in the high byte and red in the low one, as the entries for red and blue
// show. An unknown name gives black, the same as an empty one.
qint32 Kolor(const QString &ps)
{
    struct Entry {
        const char16_t *names[4];
        qint32 value;
    };
    static const Entry entries[] = {
        {{u"", u"CLBLACK", u"BLACK", u"FEKETE"}, 0x000000},
        {{u"CLRED", u"RED", u"PIROS", nullptr}, 0x0000FF},
        {{u"CLGREEN", u"GREEN", u"ZÖLD", nullptr}, 0x008000},
        {{u"CLFUCHSIA", u"FUCHSIA", u"LILA", nullptr}, 0xFF00FF},
        {{u"CLOLIVE", u"OLIVE", nullptr, nullptr}, 0x008080},
        {{u"CLNAVY", u"NAVY", nullptr, nullptr}, 0x800000},
        {{u"CLPURPLE", u"PURPLE", nullptr, nullptr}, 0x800080},
        {{u"CLGRAY", u"GRAY", u"SZÜRKE", nullptr}, 0x808080},
        {{u"CLSILVER", u"SILVER", u"EZÜST", nullptr}, 0xC0C0C0},
        {{u"CLWHITE", u"WHITE", u"FEHÉR", nullptr}, 0xFFFFFF},
        {{u"CLMAROON", u"BROWN", u"BARNA", nullptr}, 0x000080},
        {{u"CLBLUE", u"BLUE", u"KÉK", nullptr}, 0xFF0000},
        {{u"FAKÓZÖLD", nullptr, nullptr, nullptr}, 0x70C788},
        {{u"FAKÓKÉK", nullptr, nullptr, nullptr}, 0xFFEFCF},
        {{u"FAKÓLILA", nullptr, nullptr, nullptr}, 0xCFAFFF},
        {{u"CLAQUA", nullptr, nullptr, nullptr}, 0xFFFF00},
    };
    // LocaleUpper rather than PlainUpper, so that "zöld" matches its accented entry; names in the
    // table must therefore be in capitals.
    const QString name = LocaleUpper(TrimBlanks(ps));
    for (const Entry &e : entries) {
        for (const char16_t *n : e.names) {
            if (n && name == QStringView(n))
                return e.value;
        }
    }
    return 0x000000;
}

// ---- Hungarian dates and identifiers ---------------------------------------------------------

QDate HunStrToDate(const QString &ps)
{
    auto part = [&ps](int pfrom, int plen) {
        const QString t = ps.mid(pfrom, plen);
        bool ok = false;
        const int v = t.toInt(&ok);
        if (!ok)
            throw ConvertError(notValidInteger(t));
        return v;
    };
    // Year, month and day are read at fixed positions, so "2024.03.15" gives 2024, 3 and 15. The
    // characters between them and anything after the tenth are not looked at.
    const int y = part(0, 4);
    const int m = part(5, 2);
    const int d = part(8, 2);
    const QDate date(y, m, d);
    // Numbers that form no calendar day, such as 2024.02.30, are refused here.
    if (y < 1 || !date.isValid())
        throw ConvertError(QStringLiteral("'%1' is not a valid date").arg(ps));
    return date;
}

// Only inserts the dots, so "20240315" becomes "2024.03.15"; the digits are not checked.
QString DatumFormatum(const QString &ps)
{
    return ps.mid(0, 4) + QLatin1Char('.') + ps.mid(4, 2) + QLatin1Char('.') + ps.mid(6, 2);
}

// An invalid date stands for today, so the result is never empty.
QString FDate(const QDate &pdate)
{
    const QDate d = pdate.isValid() ? pdate : QDate::currentDate();
    return d.toString(QStringLiteral("yyyy.MM.dd"));
}

QString FDate(const QDateTime &pdatetime)
{
    return FDate(pdatetime.isValid() ? pdatetime.date() : QDate());
}

// The length alone picks the form: "202403" and "2024.03" both become "2024.03.01", and eight
// characters get their dots. Other lengths give an empty text, which JoDatum takes as an error;
// the content is left for HunStrToDate to judge.
QString DatumKiegeszit(const QString &ptext)
{
    const QString t = TrimBlanks(ptext);
    switch (t.size()) {
    case 6:
        return t.left(4) + QLatin1Char('.') + t.mid(4, 2) + QStringLiteral(".01");
    case 7:
        return t + QStringLiteral(".01");
    case 8:
        return DatumFormatum(t);
    case 10:
        return t;
    default:
        return QString();
    }
}

bool JoDatum(const QString &ptext, bool ugat)
{
    const QString full = DatumKiegeszit(ptext);
    bool ok = !full.isEmpty();
    if (ok) {
        try {
            HunStrToDate(full);
        } catch (const ConvertError &) {
            ok = false;
        }
    }
    // With ugat set the user also sees a message, showing the completed date or, if it could not
    // be completed, the text as typed.
    if (!ok && ugat)
        prompter().showMessage(Fordit(QStringLiteral("Hibás dátum.\r") + (full.isEmpty() ? TrimBlanks(ptext) : full)));
    return ok;
}

bool JoAdoszam(const QString &ptext)
{
    const QString t = TrimBlanks(ptext);
    if (t.size() != 10)
        return false;
    if (t == QLatin1String("0000000000"))
        return true;
    for (QChar c : t) {
        if (!isAsciiDigit(c))
            return false;
    }
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += (i + 1) * (t.at(i).unicode() - '0');
    // The first nine digits are weighted 1 to 9, and the sum's remainder by 11 must equal the
    // tenth. 123456789 gives 285 and remainder 10, which no single digit can match, so no tenth
    // digit makes it valid.
    const int check = sum % 11;
    return check != 10 && check == t.at(9).unicode() - '0';
}

bool JoTAJszam(const QString &ptext)
{
    const QString t = TrimBlanks(ptext);
    if (t.size() != 9)
        return false;
    for (QChar c : t) {
        if (!isAsciiDigit(c))
            return false;
    }
    // The first eight digits are weighted 3 and 7 in turn, and the sum's last digit must equal the
    // ninth. 12345678 gives 188, so the ninth has to be 8.
    int sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += (i % 2 == 0 ? 3 : 7) * (t.at(i).unicode() - '0');
    return sum % 10 == t.at(8).unicode() - '0';
}

// A letter is raised at the start and after each separator, so "kis-nagy" becomes "Kis-Nagy". The
// other letters are lowered only with plower; otherwise they stay as typed.
QString FirstLetterUpper(const QString &ptext, bool plower)
{
    static const QString separators = QStringLiteral(" -_.()");
    QString r = ptext;
    for (int i = 0; i < r.size(); ++i) {
        if (i == 0 || separators.contains(r.at(i - 1)))
            r[i] = r.at(i).toUpper();
        else if (plower)
            r[i] = r.at(i).toLower();
    }
    return r;
}

} // namespace kvarta
