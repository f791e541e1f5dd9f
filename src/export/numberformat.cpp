#include "export/numberformat.h"

#include <algorithm>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace kvarta::sheet {

struct NumberFormat::Token {
    enum Type {
        Literal, Number, Text, General,
        Year, Month, Day, Hour, Minute, Second, FracSecond, AmPm,
        ElapsedHours, ElapsedMinutes, ElapsedSeconds,
    };
    Type type = Literal;
    QString text;   // a literal's characters, the AM/PM marker as written
    int width = 0;  // letters of a date part, digits of fractional seconds
};

struct NumberFormat::Section {
    QVector<Token> tokens;
    // The number pattern (one per section).
    QString intDigits;     // the placeholders 0 # ? before the decimal point
    QString decDigits;     // the placeholders after it
    bool grouping = false;
    int scale = 0;         // trailing commas: each divides by 1000
    int percent = 0;       // each % multiplies by 100
    bool exponent = false;
    bool exponentPlus = false;
    int exponentDigits = 0;
    bool hasNumber = false, hasText = false, hasGeneral = false;
    bool hasDate = false, hasTime = false, hasElapsed = false, hasAmPm = false;
    int fracSecondDigits = 0;
    // A fraction "# ?/?", "# ??/100", "?/?": the placeholders of its parts and the literal texts
    // around it.
    bool fraction = false;
    QString fracInt, fracSep, fracNum, fracDen, fracPrefix, fracSuffix;
    int fracFixedDen = 0;
    bool hasCondition = false;
    QString condOp;
    double condValue = 0;
};

namespace {

bool isPlaceholder(QChar c) { return c == u'0' || c == u'#' || c == u'?'; }

bool startsWithCi(const QString &s, int at, QLatin1String what)
{
    return s.mid(at, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// Splits a code into sections at ";" outside quotes, brackets and escapes.
QStringList splitSections(const QString &code)
{
    QStringList out;
    QString cur;
    bool quoted = false, bracket = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (quoted) {
            cur += c;
            if (c == u'"') quoted = false;
        } else if (bracket) {
            cur += c;
            if (c == u']') bracket = false;
        } else if (c == u'"') {
            quoted = true;
            cur += c;
        } else if (c == u'[') {
            bracket = true;
            cur += c;
        } else if ((c == u'\\' || c == u'_' || c == u'*') && i + 1 < code.size()) {
            cur += c;
            cur += code[++i];
        } else if (c == u';') {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

// The number pattern starting at i: placeholders, "," and "." and an exponent.
void readNumberPattern(const QString &s, int &i, NumberFormat::Section &sec)
{
    QString intPart, decPart;
    bool afterPoint = false;
    int pendingCommas = 0;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (isPlaceholder(c)) {
            if (pendingCommas > 0 && !afterPoint && !intPart.isEmpty()) sec.grouping = true;
            pendingCommas = 0;
            (afterPoint ? decPart : intPart) += c;
        } else if (c == u',') {
            ++pendingCommas;
        } else if (c == u'.' && !afterPoint) {
            if (pendingCommas > 0) sec.scale += pendingCommas;
            pendingCommas = 0;
            afterPoint = true;
        } else if ((c == u'E' || c == u'e') && i + 1 < s.size() && (s[i + 1] == u'+' || s[i + 1] == u'-')) {
            int j = i + 2;
            int digits = 0;
            while (j < s.size() && isPlaceholder(s[j])) {
                ++digits;
                ++j;
            }
            if (digits == 0) break;
            sec.exponent = true;
            sec.exponentPlus = s[i + 1] == u'+';
            sec.exponentDigits = digits;
            i = j;
            break;
        } else {
            break;
        }
    }
    sec.scale += pendingCommas;
    sec.intDigits = intPart;
    sec.decDigits = decPart;
    sec.hasNumber = true;
}

NumberFormat::Section parseSection(const QString &s);

NumberFormat::Section parseSection(const QString &s)
{
    using T = NumberFormat::Token;
    NumberFormat::Section sec;
    auto literal = [&](const QString &text) {
        if (!sec.tokens.isEmpty() && sec.tokens.last().type == T::Literal) sec.tokens.last().text += text;
        else sec.tokens.append(T{T::Literal, text, 0});
    };
    auto run = [&](int i, QChar letter) {
        int n = 0;
        while (i + n < s.size() && s[i + n].toLower() == letter) ++n;
        return n;
    };
    int i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        const QChar lc = c.toLower();
        if (c == u'"') {
            const int end = s.indexOf(u'"', i + 1);
            literal(s.mid(i + 1, (end < 0 ? s.size() : end) - i - 1));
            i = end < 0 ? s.size() : end + 1;
        } else if (c == u'\\' && i + 1 < s.size()) {
            literal(QString(s[i + 1]));
            i += 2;
        } else if (c == u'_' && i + 1 < s.size()) {
            literal(QStringLiteral(" "));
            i += 2;
        } else if (c == u'*' && i + 1 < s.size()) {
            i += 2;   // a fill character: nothing in a text rendering
        } else if (c == u'[') {
            const int end = s.indexOf(u']', i + 1);
            const QString in = s.mid(i + 1, (end < 0 ? s.size() : end) - i - 1);
            i = end < 0 ? s.size() : end + 1;
            const QString low = in.toLower();
            if (!low.isEmpty() && (low.count(u'h') == low.size() || low.count(u'm') == low.size() || low.count(u's') == low.size())) {
                const T::Type t = low[0] == u'h' ? T::ElapsedHours : low[0] == u'm' ? T::ElapsedMinutes : T::ElapsedSeconds;
                sec.tokens.append(T{t, {}, int(low.size())});
                sec.hasElapsed = sec.hasTime = true;
            } else if (in.startsWith(u'$')) {
                // A currency or locale: [$€-407] shows "€", [$-409] nothing.
                const int dash = in.indexOf(u'-');
                const QString symbol = in.mid(1, (dash < 0 ? in.size() : dash) - 1);
                if (!symbol.isEmpty()) literal(symbol);
            } else if (!in.isEmpty() && (in[0] == u'<' || in[0] == u'>' || in[0] == u'=')) {
                int k = 0;
                while (k < in.size() && (in[k] == u'<' || in[k] == u'>' || in[k] == u'=')) ++k;
                bool ok = false;
                const double v = in.mid(k).trimmed().toDouble(&ok);
                if (ok) {
                    sec.hasCondition = true;
                    sec.condOp = in.left(k);
                    sec.condValue = v;
                }
            }
            // Colours and other bracketed words do not change the text.
        } else if (startsWithCi(s, i, QLatin1String("General"))) {
            sec.tokens.append(T{T::General, {}, 0});
            sec.hasGeneral = true;
            i += 7;
        } else if (c == u'@') {
            sec.tokens.append(T{T::Text, {}, 0});
            sec.hasText = true;
            ++i;
        } else if (startsWithCi(s, i, QLatin1String("AM/PM"))) {
            sec.tokens.append(T{T::AmPm, s.mid(i, 5), 0});
            sec.hasAmPm = sec.hasTime = true;
            i += 5;
        } else if (startsWithCi(s, i, QLatin1String("A/P"))) {
            sec.tokens.append(T{T::AmPm, s.mid(i, 3), 0});
            sec.hasAmPm = sec.hasTime = true;
            i += 3;
        } else if (lc == u'y' || lc == u'e') {
            const int n = run(i, lc);
            sec.tokens.append(T{T::Year, {}, n});
            sec.hasDate = true;
            i += n;
        } else if (lc == u'm') {
            const int n = run(i, u'm');
            sec.tokens.append(T{T::Month, {}, n});   // minutes are told apart below
            i += n;
        } else if (lc == u'd') {
            const int n = run(i, u'd');
            sec.tokens.append(T{T::Day, {}, n});
            sec.hasDate = true;
            i += n;
        } else if (lc == u'h') {
            const int n = run(i, u'h');
            sec.tokens.append(T{T::Hour, {}, n});
            sec.hasTime = true;
            i += n;
        } else if (lc == u's') {
            const int n = run(i, u's');
            sec.tokens.append(T{T::Second, {}, n});
            sec.hasTime = true;
            i += n;
        } else if (c == u'.' && (sec.hasTime || sec.hasDate) && i + 1 < s.size() && s[i + 1] == u'0'
                   && !sec.tokens.isEmpty()
                   && (sec.tokens.last().type == T::Second || sec.tokens.last().type == T::ElapsedSeconds)) {
            int n = 0;
            ++i;
            while (i < s.size() && s[i] == u'0') {
                ++n;
                ++i;
            }
            sec.tokens.append(T{T::FracSecond, {}, n});
            sec.fracSecondDigits = qMax(sec.fracSecondDigits, n);
        } else if (!sec.hasNumber && !sec.hasDate && !sec.hasTime
                   && (isPlaceholder(c) || (c == u'.' && i + 1 < s.size() && isPlaceholder(s[i + 1])))) {
            readNumberPattern(s, i, sec);
            sec.tokens.append(T{T::Number, {}, 0});
        } else if (c == u'%') {
            ++sec.percent;
            literal(QStringLiteral("%"));
            ++i;
        } else {
            literal(QString(c));
            ++i;
        }
    }
    // "m" is a minute right after an hour or right before a second.
    for (int k = 0; k < sec.tokens.size(); ++k) {
        if (sec.tokens[k].type != T::Month || sec.tokens[k].width > 2) continue;
        int p = k - 1;
        while (p >= 0 && sec.tokens[p].type == T::Literal) --p;
        int n = k + 1;
        while (n < sec.tokens.size() && sec.tokens[n].type == T::Literal) ++n;
        const bool afterHour = p >= 0 && (sec.tokens[p].type == T::Hour || sec.tokens[p].type == T::ElapsedHours);
        const bool beforeSecond = n < sec.tokens.size() && sec.tokens[n].type == T::Second;
        if (afterHour || beforeSecond) {
            sec.tokens[k].type = T::Minute;
            sec.hasTime = true;
        } else {
            sec.hasDate = true;
        }
    }
    for (const T &t : sec.tokens)
        if (t.type == T::Month) sec.hasDate = true;
    if (sec.hasNumber && !sec.hasDate && !sec.hasTime) {
        static const QRegularExpression fractionRe(QStringLiteral(
            "^(.*?)(?:([#0?]+)( +))?([#0?]+)/([#0?]+|[1-9][0-9]*)([^#0?]*)$"));
        const auto m = fractionRe.match(s);
        if (m.hasMatch() && !m.captured(1).contains(QRegularExpression(QStringLiteral("[#0?]")))) {
            auto literalText = [](const QString &part) {
                QString out;
                for (const T &t : parseSection(part).tokens)
                    if (t.type == T::Literal) out += t.text;
                return out;
            };
            sec.fraction = true;
            sec.fracPrefix = literalText(m.captured(1));
            sec.fracInt = m.captured(2);
            sec.fracSep = m.captured(3);
            sec.fracNum = m.captured(4);
            const QString den = m.captured(5);
            if (den[0].isDigit() && den[0] != u'0') sec.fracFixedDen = den.toInt();
            else sec.fracDen = den;
            sec.fracSuffix = literalText(m.captured(6));
        }
    }
    return sec;
}

const char *const MonthNames[] = {"January", "February", "March", "April", "May", "June", "July",
                                  "August", "September", "October", "November", "December"};
const char *const DayNames[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

// Appends v with leading zeros up to width digits (a minus sign before them), without a text of
// its own: dates and times are formatted per cell.
void appendPadded(QString &out, qint64 v, int width)
{
    if (v < 0) {
        out += u'-';
        v = -v;
    }
    char16_t digits[24];
    int n = 0;
    do {
        digits[n++] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v > 0 && n < 20);
    for (int k = n; k < width; ++k) out += u'0';
    while (n > 0) out += QChar(digits[--n]);
}

// A number with leading zeros up to width digits.
QString pad(qint64 v, int width)
{
    QString out;
    appendPadded(out, v, width);
    return out;
}

// The digits of a non-negative number rounded half away from zero to decimals places: the
// integer digits without leading zeros ("" for zero) and exactly decimals fraction digits. The
// rounding works on the shortest decimal form that reads back as the same double ("1.005", not
// 1.00499999999999989...), so a value typed as 1.005 shows as 1.01, as in the spreadsheet.
void roundedDigits(double a, int decimals, QString &intPart, QString &fracPart, int significant = -1)
{
    intPart.clear();
    fracPart.clear();
    if (a == 0 || !std::isfinite(a)) {
        fracPart.fill(u'0', decimals);
        return;
    }
    QString e = QString::number(a, 'e', significant > 0 ? significant - 1 : QLocale::FloatingPointShortest);   // d.ddde±XX
    if (!e.contains(u'.')) e.insert(1, u'.');
    const int epos = e.indexOf(u'e');
    const int exp10 = e.mid(epos + 1).toInt();
    QString digits = QStringLiteral("0") + e.left(1) + e.mid(2, epos - 2);   // a carry digit first
    int point = 2 + exp10;                                                  // digits before the point
    while (point < 1) {
        digits.insert(1, u'0');
        ++point;
    }
    const int keep = point + decimals;
    while (digits.size() < keep + 1) digits += u'0';
    if (digits[keep] >= u'5') {
        int k = keep - 1;
        while (k >= 0) {
            if (digits[k] == u'9') {
                digits[k] = u'0';
                --k;
            } else {
                digits[k] = QChar(digits[k].unicode() + 1);
                break;
            }
        }
    }
    digits.truncate(keep);
    intPart = digits.left(point);
    int lead = 0;
    while (lead < intPart.size() && intPart[lead] == u'0') ++lead;
    intPart = intPart.mid(lead);
    fracPart = digits.mid(point);
}

// The first n significant digits of a positive number, rounded half up from its shortest decimal
// form, and the power of ten of the first one.
void significantDigits(double a, int n, QString &digits, int &exp10)
{
    const QString e = QString::number(a, 'e', QLocale::FloatingPointShortest);
    const qsizetype epos = e.indexOf(u'e');
    exp10 = e.mid(epos + 1).toInt();
    digits = e.left(epos).remove(u'.');
    if (digits.size() <= n) {
        digits = digits.leftJustified(n, u'0');
        return;
    }
    const bool up = digits[n] >= u'5';
    digits.truncate(n);
    if (!up) return;
    int k = n - 1;
    while (k >= 0 && digits[k] == u'9') digits[k--] = u'0';
    if (k >= 0) {
        digits[k] = QChar(digits[k].unicode() + 1);
    } else {
        digits.prepend(u'1');
        digits.chop(1);
        ++exp10;
    }
}

QString groupThousands(const QString &digits)
{
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += u',';
        out += digits[i];
    }
    return out;
}

// The integer digits laid on their placeholders: "0" pads with zeros, "?" with blanks.
QString layInteger(const QString &digits, const QString &placeholders, bool grouping)
{
    QString padding;
    for (int k = int(placeholders.size()) - 1 - int(digits.size()); k >= 0; --k) {
        const QChar p = placeholders[k];
        if (p == u'0') padding.prepend(u'0');
        else if (p == u'?') padding.prepend(u' ');
    }
    QString all = padding + digits;
    if (!grouping) return all;
    // Group only the digits (blanks of "?" stay in front).
    int firstDigit = 0;
    while (firstDigit < all.size() && all[firstDigit] == u' ') ++firstDigit;
    return all.left(firstDigit) + groupThousands(all.mid(firstDigit));
}

// The fraction digits on their placeholders: trailing zeros of "#" dropped, of "?" blanked.
QString layFraction(QString digits, const QString &placeholders)
{
    for (int k = int(digits.size()) - 1; k >= 0; --k) {
        if (digits[k] != u'0') break;
        if (placeholders[k] == u'#') digits.chop(1);
        else if (placeholders[k] == u'?') digits[k] = u' ';
        else break;
    }
    return digits;
}

bool hasNonZeroDigit(const QString &s)
{
    for (QChar c : s)
        if (c.isDigit() && c != u'0') return true;
    return false;
}

// A number laid on a fraction format, as LibreOffice shows it: the closest fraction whose
// denominator fits the placeholders (or the fixed denominator, not reduced); a zero fraction
// after a whole part is blanked; numerators are right-aligned and denominators left-aligned with
// blanks for "?".
QString formatFraction(const NumberFormat::Section &s, double a, bool negative)
{
    const bool whole = !s.fracInt.isEmpty();
    double intPart = whole ? std::floor(a) : 0;
    const double f = a - intPart;
    qint64 num = 0, den = 1;
    if (s.fracFixedDen > 0) {
        den = s.fracFixedDen;
        num = qint64(std::nearbyint(f * double(den)));
    } else {
        qint64 maxDen = 1;
        // At most four denominator digits are searched (a longer "?????" would cost a search of
        // 100 000 denominators per cell).
        for (int k = 0; k < s.fracDen.size() && maxDen < 10000; ++k) maxDen *= 10;
        maxDen = qMax<qint64>(1, maxDen - 1);
        double best = -1;
        for (qint64 d = 1; d <= maxDen; ++d) {
            const double n = std::nearbyint(f * double(d));
            const double err = std::fabs(f - n / double(d));
            if (best < 0 || err < best - 1e-15) {
                best = err;
                num = qint64(n);
                den = d;
            }
            if (err == 0) break;
        }
    }
    if (whole && num >= den && s.fracFixedDen == 0) {
        intPart += 1;
        num = 0;
        den = 1;
    } else if (whole && s.fracFixedDen > 0 && num >= den) {
        intPart += 1;
        num = 0;
    }
    auto lay = [](QString digits, const QString &placeholders, bool right) {
        for (int k = int(digits.size()); k < placeholders.size(); ++k) {
            const QChar p = placeholders[placeholders.size() - 1 - k];
            const QChar fill = p == u'0' ? u'0' : p == u'?' ? u' ' : QChar();
            if (fill.isNull()) continue;
            if (right || fill == u'0') digits.prepend(fill);
            else digits.append(fill);
        }
        return digits;
    };
    QString out = s.fracPrefix;
    if (whole) {
        const qint64 ip = qint64(intPart);
        if (num == 0) {
            // Only the whole part; the fraction's places are blanks.
            out += lay(QString::number(ip), s.fracInt, true);
            const int blanks = int(s.fracSep.size() + s.fracNum.size() + 1 + s.fracDen.size());
            out += QString(blanks, u' ');
        } else {
            out += ip == 0 ? lay(QString(), s.fracInt, true) : lay(QString::number(ip), s.fracInt, true);
            out += s.fracSep;
            out += lay(QString::number(num), s.fracNum, true) + u'/';
            out += s.fracFixedDen > 0 ? QString::number(den) : lay(QString::number(den), s.fracDen, false);
        }
    } else {
        out += lay(QString::number(num), s.fracNum, true) + u'/';
        out += s.fracFixedDen > 0 ? QString::number(den) : lay(QString::number(den), s.fracDen, false);
    }
    out += s.fracSuffix;
    const bool nonZero = intPart != 0 || num != 0;
    return negative && nonZero ? QStringLiteral("-") + out : out;
}

bool conditionHolds(const NumberFormat::Section &s, double v)
{
    const QString &op = s.condOp;
    if (op == QLatin1String("<")) return v < s.condValue;
    if (op == QLatin1String(">")) return v > s.condValue;
    if (op == QLatin1String("<=")) return v <= s.condValue;
    if (op == QLatin1String(">=")) return v >= s.condValue;
    if (op == QLatin1String("<>")) return v != s.condValue;
    return v == s.condValue;
}

} // namespace

NumberFormat::NumberFormat(const QString &code) : m_code(code), m_sec(std::make_shared<QVector<Section>>())
{
    if (code.trimmed().isEmpty() || code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0) return;
    const QStringList parts = splitSections(code);
    for (const QString &p : parts) (*m_sec) << parseSection(p);
    if ((*m_sec).size() > 1 && (*m_sec).last().hasText) m_textSection = int((*m_sec).size()) - 1;
    else if ((*m_sec).size() == 1 && (*m_sec)[0].hasText) m_textSection = 0;
    const Section &first = (*m_sec)[0];
    if (first.hasElapsed) m_kind = Kind::Duration;
    else if (first.hasDate && first.hasTime) m_kind = Kind::DateTime;
    else if (first.hasDate) m_kind = Kind::Date;
    else if (first.hasTime) m_kind = Kind::Time;
    else if (first.hasNumber) m_kind = Kind::Number;
    else if (first.hasText) m_kind = Kind::Text;
    else if (first.hasGeneral) m_kind = Kind::General;
    else m_kind = Kind::Number;   // literals only: the literal text is shown
}

QString NumberFormat::builtinCode(int id)
{
    switch (id) {
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 5: return QStringLiteral("\"$\"#,##0_);(\"$\"#,##0)");
    case 6: return QStringLiteral("\"$\"#,##0_);[Red](\"$\"#,##0)");
    case 7: return QStringLiteral("\"$\"#,##0.00_);(\"$\"#,##0.00)");
    case 8: return QStringLiteral("\"$\"#,##0.00_);[Red](\"$\"#,##0.00)");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 11: return QStringLiteral("0.00E+00");
    case 12: return QStringLiteral("# ?/?");
    case 13: return QStringLiteral("# ??/??");
    case 14: return QStringLiteral("M/D/YYYY");
    case 15: return QStringLiteral("D-MMM-YY");
    case 16: return QStringLiteral("D-MMM");
    case 17: return QStringLiteral("MMM-YY");
    case 18: return QStringLiteral("H:MM AM/PM");
    case 19: return QStringLiteral("H:MM:SS AM/PM");
    case 20: return QStringLiteral("H:MM");
    case 21: return QStringLiteral("H:MM:SS");
    case 22: return QStringLiteral("M/D/YYYY H:MM");
    case 37: return QStringLiteral("#,##0_);(#,##0)");
    case 38: return QStringLiteral("#,##0_);[Red](#,##0)");
    case 39: return QStringLiteral("#,##0.00_);(#,##0.00)");
    case 40: return QStringLiteral("#,##0.00_);[Red](#,##0.00)");
    case 45: return QStringLiteral("MM:SS");
    case 46: return QStringLiteral("[H]:MM:SS");
    case 47: return QStringLiteral("MM:SS.0");
    case 48: return QStringLiteral("##0.0E+0");
    case 49: return QStringLiteral("@");
    default: return {};
    }
}

QString NumberFormat::generalText(double v)
{
    if (std::isnan(v)) return QStringLiteral("#NUM!");
    if (std::isinf(v)) return QStringLiteral("#NUM!");
    if (v == 0) return QStringLiteral("0");
    const double a = std::fabs(v);
    if (a < 1e15 && a == std::floor(a)) return QString::number(qint64(v));   // whole numbers: as they are
    const QString sign = v < 0 ? QStringLiteral("-") : QString();
    // General keeps 15 significant digits, rounded half up from the shortest form of the number
    // (0.42857142857142855 shows as 0.428571428571429).
    auto scientific = [&]() {
        QString digits;
        int x = 0;
        significantDigits(a, 15, digits, x);
        while (digits.size() > 1 && digits.endsWith(u'0')) digits.chop(1);
        QString mant = digits.left(1);
        if (digits.size() > 1) mant += u'.' + digits.mid(1);
        // Positive exponents get three digits, negative ones two, as LibreOffice writes them.
        const QString exp = x < 0 ? QStringLiteral("-") + pad(-x, 2) : QStringLiteral("+") + pad(x, 3);
        return sign + mant + QStringLiteral("E") + exp;
    };
    if (a >= 1e16 || a < 1e-9) return scientific();
    QString digits;
    int x = 0;
    significantDigits(a, 15, digits, x);
    // The 15 digits are already rounded: they only get their decimal point (x is below 16 here).
    QString ip, fp;
    if (x >= 0) {
        ip = digits.left(x + 1);
        if (ip.size() < x + 1) ip += QString(x + 1 - ip.size(), u'0');
        fp = digits.mid(x + 1);
    } else {
        fp = QString(-x - 1, u'0') + digits;
    }
    while (fp.endsWith(u'0')) fp.chop(1);
    QString out = (ip.isEmpty() ? QStringLiteral("0") : ip) + (fp.isEmpty() ? QString() : QStringLiteral(".") + fp);
    if (out.size() > 20) return scientific();
    return sign + out;
}

QDateTime NumberFormat::serialToDateTime(double serial, bool date1904)
{
    if (!std::isfinite(serial) || std::fabs(serial) > 1e8) return {};
    const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    double day = std::floor(serial);
    qint64 ms = std::llround((serial - day) * 86400000.0);
    if (ms >= 86400000) {
        ms -= 86400000;
        day += 1;
    }
    const QDate d = base.addDays(qint64(day));
    if (!d.isValid()) return {};
    return QDateTime(d, QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
}

QVariant NumberFormat::typedValue(double value, bool date1904) const
{
    switch (m_kind) {
    case Kind::Date: {
        const QDateTime dt = serialToDateTime(value, date1904);
        return dt.isValid() ? QVariant(dt.date()) : QVariant();
    }
    case Kind::DateTime: {
        const QDateTime dt = serialToDateTime(value, date1904);
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    case Kind::Time: {
        const QDateTime dt = serialToDateTime(value, date1904);
        return dt.isValid() ? QVariant(dt.time()) : QVariant();
    }
    default:
        return value;
    }
}

QString NumberFormat::formatText(const QString &text) const
{
    if (m_textSection < 0) return text;
    QString out;
    for (const Token &t : (*m_sec)[m_textSection].tokens) {
        if (t.type == Token::Text) out += text;
        else if (t.type == Token::Literal) out += t.text;
    }
    return out;
}

QString NumberFormat::format(double value, bool date1904) const
{
    if (!std::isfinite(value)) return QStringLiteral("#NUM!");
    if ((*m_sec).isEmpty()) return generalText(value);
    // The numeric sections: all but a closing text section.
    int numeric = int((*m_sec).size());
    if (m_textSection >= 0 && m_textSection == numeric - 1 && numeric > 1) --numeric;
    if (m_textSection == 0 && numeric == 1) return generalText(value);   // "@"
    const Section *sec = &(*m_sec)[0];
    bool autoMinus = true;
    if ((*m_sec)[0].hasCondition) {
        if (conditionHolds((*m_sec)[0], value)) {
            sec = &(*m_sec)[0];
        } else if (numeric > 1 && (*m_sec)[1].hasCondition && conditionHolds((*m_sec)[1], value)) {
            sec = &(*m_sec)[1];
        } else if (numeric > 2) {
            sec = &(*m_sec)[2];
        } else if (numeric > 1 && !(*m_sec)[1].hasCondition) {
            sec = &(*m_sec)[1];
        }
        // A section chosen by its condition shows the number without its sign only when the
        // condition speaks of negative numbers ("[<0]").
        autoMinus = !(sec->hasCondition && (sec->condOp.startsWith(u'<')) && sec->condValue <= 0);
        if (autoMinus && sec != &(*m_sec)[0]) autoMinus = !(sec == &(*m_sec)[1] && value < 0);
    } else if (value < 0 && numeric >= 2) {
        sec = &(*m_sec)[1];
        autoMinus = false;
    } else if (value == 0 && numeric >= 3) {
        sec = &(*m_sec)[2];
    }
    if (sec->hasDate || sec->hasTime) return formatDateSection(*sec, autoMinus ? value : std::fabs(value), date1904);
    return formatNumber(*sec, autoMinus ? value : std::fabs(value), autoMinus);
}

QString NumberFormat::formatNumber(const Section &s, double value, bool negativeSign) const
{
    double a = std::fabs(value);
    for (int k = 0; k < s.percent; ++k) a *= 100;
    for (int k = 0; k < s.scale; ++k) a /= 1000;
    QString number;
    if (s.fraction) return formatFraction(s, a, negativeSign && value < 0);
    if (s.hasNumber && s.exponent) {
        const int intPlaces = qMax(1, int(s.intDigits.size()));
        const int decimals = int(s.decDigits.size());
        int exp10 = 0;
        double mant = 0;
        if (a != 0) {
            exp10 = int(std::floor(std::log10(a)));
            if (intPlaces > 1 && s.intDigits.contains(u'#')) {
                // Engineering notation: the exponent is a multiple of the integer places.
                exp10 = int(std::floor(double(exp10) / intPlaces)) * intPlaces;
            } else {
                exp10 -= intPlaces - 1;
            }
            mant = a / std::pow(10.0, exp10);
        }
        QString ip, fp;
        roundedDigits(mant, decimals, ip, fp);
        if (ip.size() > intPlaces && a != 0) {
            exp10 += (intPlaces > 1 && s.intDigits.contains(u'#')) ? intPlaces : 1;
            mant = a / std::pow(10.0, exp10);
            roundedDigits(mant, decimals, ip, fp);
        }
        fp = layFraction(fp, s.decDigits);
        number = layInteger(ip, s.intDigits, s.grouping);
        if (!fp.isEmpty()) number += u'.' + fp;
        number += u'E';
        if (exp10 < 0) number += u'-';
        else if (s.exponentPlus) number += u'+';
        number += pad(std::abs(exp10), s.exponentDigits);
    } else if (s.hasNumber) {
        QString ip, fp;
        roundedDigits(a, int(s.decDigits.size()), ip, fp);
        fp = layFraction(fp, s.decDigits);
        number = layInteger(ip, s.intDigits, s.grouping);
        if (!fp.isEmpty()) number += u'.' + fp;
    }
    QString out;
    for (const Token &t : s.tokens) {
        switch (t.type) {
        case Token::Literal: out += t.text; break;
        case Token::Number: out += number; break;
        case Token::General: out += generalText(a); break;
        default: break;
        }
    }
    const bool shownNonZero = s.hasNumber ? hasNonZeroDigit(number) : (s.hasGeneral && a != 0);
    if (negativeSign && value < 0 && shownNonZero) out.prepend(u'-');
    return out;
}

QString NumberFormat::formatDateSection(const Section &s, double value, bool date1904) const
{
    const int fd = qMin(s.fracSecondDigits, 6);
    qint64 unit = 1;
    for (int k = fd; k < 6; ++k) unit *= 10;   // microseconds per shown step
    QString out;
    out.reserve(32);
    if (s.hasElapsed) {
        const double secs = std::fabs(value) * 86400.0;
        if (secs >= 4294967296.0) return QStringLiteral("#FMT");
        // Elapsed time is rounded to the finest step shown.
        qint64 us = std::llround(secs * 1e6 / double(unit)) * unit;
        const qint64 totalSec = us / 1000000;
        const qint64 micros = us % 1000000;
        bool sign = value < 0 && us != 0;
        for (const Token &t : s.tokens) {
            switch (t.type) {
            case Token::Literal: out += t.text; break;
            case Token::ElapsedHours: appendPadded(out, totalSec / 3600, t.width); break;
            case Token::ElapsedMinutes: appendPadded(out, totalSec / 60, t.width); break;
            case Token::ElapsedSeconds: appendPadded(out, totalSec, t.width); break;
            case Token::Minute: {
                const bool big = std::any_of(s.tokens.begin(), s.tokens.end(), [](const Token &x) { return x.type == Token::ElapsedHours; });
                appendPadded(out, big ? (totalSec / 60) % 60 : totalSec / 60, t.width);
                break;
            }
            case Token::Second: {
                const bool big = std::any_of(s.tokens.begin(), s.tokens.end(), [](const Token &x) {
                    return x.type == Token::ElapsedHours || x.type == Token::ElapsedMinutes;
                });
                appendPadded(out, big ? totalSec % 60 : totalSec, t.width);
                break;
            }
            case Token::FracSecond: out += u'.' + pad(micros, 6).left(t.width); break;
            case Token::Hour: appendPadded(out, (totalSec / 3600) % 24, t.width); break;
            default: break;
            }
        }
        return sign ? QStringLiteral("-") + out : out;
    }
    if (!std::isfinite(value) || std::fabs(value) > 2.9e6 * 365) return QStringLiteral("#FMT");
    // A clock time is cut (not rounded) to the finest step shown.
    double day = std::floor(value);
    qint64 us = std::llround((value - day) * 86400.0 * 1e6);
    // With a date shown the time is first rounded to hundredths of a second (23:59:59.9991 is
    // the next day's 00:00:00); a time of day alone is only cut.
    if (s.hasDate && s.hasTime) us = (us + 5000) / 10000 * 10000;
    us -= us % unit;
    if (us >= qint64(86400) * 1000000) {
        us -= qint64(86400) * 1000000;
        day += 1;
    }
    const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    const QDate d = base.addDays(qint64(day));
    if (!d.isValid()) return QStringLiteral("#FMT");
    int year = 0, month = 0, dayOfMonth = 0;
    d.getDate(&year, &month, &dayOfMonth);
    const qint64 secOfDay = us / 1000000;
    const int hour = int(secOfDay / 3600), minute = int(secOfDay / 60 % 60), second = int(secOfDay % 60);
    for (const Token &t : s.tokens) {
        switch (t.type) {
        case Token::Literal: out += t.text; break;
        case Token::Year:
            if (t.width <= 2) appendPadded(out, ((year % 100) + 100) % 100, 2);
            else appendPadded(out, year, 4);
            break;
        case Token::Month:
            if (t.width <= 2) appendPadded(out, month, t.width);
            else if (t.width == 3) out += QString::fromLatin1(MonthNames[month - 1]).left(3);
            else if (t.width == 4) out += QString::fromLatin1(MonthNames[month - 1]);
            else out += QString::fromLatin1(MonthNames[month - 1]).left(1);
            break;
        case Token::Day:
            if (t.width <= 2) appendPadded(out, dayOfMonth, t.width);
            else if (t.width == 3) out += QString::fromLatin1(DayNames[d.dayOfWeek() - 1]).left(3);
            else out += QString::fromLatin1(DayNames[d.dayOfWeek() - 1]);
            break;
        case Token::Hour: {
            int h = hour;
            if (s.hasAmPm) {
                h = hour % 12;
                if (h == 0) h = 12;
            }
            appendPadded(out, h, qMin(t.width, 2));
            break;
        }
        case Token::Minute: appendPadded(out, minute, qMin(t.width, 2)); break;
        case Token::Second: appendPadded(out, second, qMin(t.width, 2)); break;
        case Token::FracSecond: out += u'.' + pad(us % 1000000, 6).left(t.width); break;
        case Token::AmPm: {
            const bool pm = hour >= 12;
            QString mark = t.text.size() == 3 ? QString(pm ? u'P' : u'A') : QString::fromLatin1(pm ? "PM" : "AM");
            if (t.text[0].isLower()) mark = mark.toLower();
            out += mark;
            break;
        }
        default: break;
        }
    }
    return out;
}

} // namespace kvarta::sheet
