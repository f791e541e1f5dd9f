#pragma once
// Small stateless helpers used all over the program: text, number, colour and Hungarian
// date/identifier rules. Character positions are 1-based where a position is returned.
#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>

namespace kvarta {

// ---- basic text rules shared by the helpers below -------------------------------------------

// Removes leading and trailing blanks and control characters (code points up to U+0020 only;
// a no-break space is kept).
QString TrimBlanks(const QString &ps);
// Upper-cases only the ASCII letters a..z.
QString PlainUpper(const QString &ps);
// Upper-cases every letter, accented ones included (á -> Á).
QString LocaleUpper(const QString &ps);
// The decimal separator of the current default locale ("," for Hungarian, "." for English).
QString DecimalSeparator();
// The shortest general text of a value: up to 15 significant digits, the locale's decimal
// separator, no thousands separators; exponent form ("1E20", "1E-6") only for very large or
// very small magnitudes.
QString GeneralFloatText(double pvalue);

// Interface-language hook: the interface language is always Hungarian, so texts come back as
// they are. pleir is accepted for callers that pass it.
QString Fordit(const QString &ptext, bool pleir = true);

// ---- text helpers ---------------------------------------------------------------------------

// Appends the lines of mfrom to mto; when pall is false, lines that are blank after trimming
// are skipped. Returns the number of lines appended.
int Addlines(const QStringList &mfrom, QStringList &mto, bool pall);
// Number of characters of ps equal to pch; 0 when pch is not exactly one character.
int CharCount(const QString &ps, const QString &pch);
// ps trimmed, with pc appended unless it already ends with it; pc for an empty ps.
QString EndChar(const QString &ps, const QString &pc);
// EndChar with a backslash.
QString EndbackSlash(const QString &ps);
// Fills pszoveg with pjel on the left (PadL) or right (PADR) up to phossz; never shortens.
QString PadL(const QString &pszoveg, QChar pjel, int phossz);
QString PADR(const QString &pszoveg, QChar pjel, int phossz);
// The master-data window's state word in Hungarian ("browse", "insert...", "update").
QString Hun(const QString &ps);
// The greater of two values by variant comparison; the first when they are equal or unordered.
QVariant Nagyobb(const QVariant &pfirst, const QVariant &psecond);
// The character of plehet after pmost; the first character of plehet when pmost is not found,
// is empty or stands at the end.
QString NextLetter(const QString &pmost, const QString &plehet);
// Trimmed ps: empty -> 0, integer text -> its value, anything else -> -1.
// Throws ConvertError for a text that looks numeric but is not an integer ("-", overflow).
int StrToInt0(const QString &ps);
// Replaces the decimal separator that the locale does not use by the one it uses.
QString StrToRealStr(const QString &pstr);
// Start of the last occurrence of pmi in pmiben, not starting at position 1 and not ending with
// the last character; 0 if none (finds the "." of a file extension).
int Lpos(const QString &pmi, const QString &pmiben);
// Position of the last character of the px-th occurrence of psubs in ps; after each occurrence
// only the next 255 characters are searched.
int XPos(const QString &psubs, const QString &ps, int px);
// 0-based index of the first item that equals (pexact) or contains pstr, or -1. Case-insensitive
// unless pcase; items are compared from their character poffset on.
int FindInStrings(const QString &pstr, const QStringList &pstrings, bool pcase, bool pexact,
                  int poffset);
// True for a plain number: digits (and, unless pegesz, the locale's decimal separator) after an
// optional leading "-".
bool Numerikus(const QString &pszoveg, bool pegesz);
// Turns exponent notation into plain decimal text ("1,5E3" -> "1500"; a negative exponent
// gives "0"). Throws ConvertError when the mantissa is not a number.
QString DeFormatFloat(const QString &ps);
// Locale-tolerant number parsing; pdefa for an empty or non-numeric text. Throws ConvertError
// for a text that passes Numerikus but is not a number ("-", "1,2,3").
double StrToReal(const QString &ps, double pdefa);
// Rounds half away from zero, judging the fraction in single precision. Throws ConvertError
// for magnitudes of 1e15 and more (and for NaN or infinity).
qint64 Round(long double pmit);
// Rounds to ptiz decimal places (see Round).
double Kerekit(double pmit, int ptiz);
// Text of a variant: strings as they are, signed integers and 16/32-bit unsigned integers in
// decimal, floating values with all their digits (the shortest text that reads back the same,
// the locale's decimal separator); empty for null and every other type.
QString AnyToText(const QVariant &pany);
// Splits a comma-separated text into exactly pa.size() trimmed fields; false (pa untouched)
// when the text is empty or the number of commas does not fit.
bool StringToArray(const QString &ps, QStringList &pa);
// Replaces accented and other characters so that the text is a plain identifier.
QString NoEkezet(const QString &pstr);
// pprefix + ps without blanks through NoEkezet + "_" + current time as yymmddhhnnsszzz.
QString Tmpname(const QString &ps, const QString &pprefix);
// Colour by name as 0x00BBGGRR; black for unknown names.
qint32 Kolor(const QString &ps);

// ---- Hungarian dates and identifiers ---------------------------------------------------------

// Reads "yyyy.mm.dd" (positions 5 and 8 are not looked at). Throws ConvertError when a part is
// not a number or the date does not exist.
QDate HunStrToDate(const QString &ps);
// "yyyymmdd" -> "yyyy.mm.dd".
QString DatumFormatum(const QString &ps);
// The date as "yyyy.mm.dd"; a null/invalid value means today.
QString FDate(const QDate &pdate = QDate());
QString FDate(const QDateTime &pdatetime);
// The text a date check reads: trimmed, with the short forms completed (yyyymm and yyyy.mm get
// day 01, yyyymmdd gets its points); empty when the length fits no form.
QString DatumKiegeszit(const QString &ptext);
// True when the text (also the short forms yyyymm, yyyy.mm, yyyymmdd) is an existing date.
// With ugat, an invalid date is reported through the prompter.
bool JoDatum(const QString &ptext, bool ugat);
// Tax identification number (10 digits, weighted check digit mod 11).
bool JoAdoszam(const QString &ptext);
// Social-security number (9 digits, 3/7 weighted check digit mod 10).
bool JoTAJszam(const QString &ptext);
// Capitalises the first character and every character after a blank, "-", "_", ".", "(" or
// ")"; with plower the other characters are lower-cased.
QString FirstLetterUpper(const QString &ptext, bool plower);

} // namespace kvarta
