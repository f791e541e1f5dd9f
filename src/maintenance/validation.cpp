/*
 * Decides what leaving a form field leads to. Validal picks the check by the context's code and
 * touches no control: it returns new texts and a focus move in the outcome, for the caller to
 * apply. Messages and questions go through the prompter while the check runs. Codes 101 and 103
 * look at the same pair of values from opposite sides, and both get their question from
 * consistencyQuestion.
 */
#include "maintenance/validation.h"

#include "util/altproc.h"
#include "util/errors.h"
#include "util/prompt.h"

#include <QLocale>

namespace kvarta {

bool isOwnButton(const QString &peditName, const QString &preceiverName, bool preceiverIsFormButton)
{
    // Dropping two characters compares only what follows the prefix: "E_KELT" and "B_KELT" both
    // leave "KELT". Names of two characters or fewer leave an empty rest.
    return preceiverIsFormButton && preceiverName.mid(2) == peditName.mid(2);
}

std::optional<QString> consistencyQuestion(const QString &ptaxNumber, const QString &pbirthDate, bool pleavingTax)
{
    // Day 0 of the count held in characters 2 to 6 of the number; the first character must be 8.
    const QDate base(1867, 1, 1);
    QDate birth;
    try {
        birth = HunStrToDate(DatumKiegeszit(pbirthDate));
    } catch (const ConvertError &) {
        return std::nullopt;   // no date to compare with
    }
    const qint64 days = base.daysTo(birth);
    // Adding 100000 and cutting the first digit pads with zeros: 1867-01-11 is day 10, 100010,
    // "00010", so the number has to start with "800010". This holds for day counts from 0 to
    // 99999.
    const QString five = QString::number(days + 100000).mid(1);
    if (ptaxNumber.left(6) == QStringLiteral("8") + five) return std::nullopt;

    const QString head = QStringLiteral("FIGYELEM!!! Az adószám és a születési dátum egymásnak ellentmondó adatot tartalmaz! ")
                         + (pleavingTax ? QStringLiteral("Jó az adószám?") : QStringLiteral("Jó a dátum?"));
    const QString line2 = pbirthDate + QStringLiteral(" -> 8") + five + QStringLiteral("nnnn") + u' ' + ptaxNumber;
    // Positions 2-6 that are not five digits stand for no date: the line shows a placeholder.
    const QString digits = ptaxNumber.mid(1, 5);
    bool ok = digits.size() == 5;
    // Only 0 to 9 pass, so toInt() below gets five plain digits; a number that is too short
    // already failed on its size.
    for (QChar c : digits) ok = ok && c >= u'0' && c <= u'9';
    const QString standsFor = ok ? FDate(base.addDays(digits.toInt())) : QStringLiteral("????.??.??");
    const QString line3 = ptaxNumber + QStringLiteral(" -> ") + standsFor + u' ' + pbirthDate;
    return head + u'\r' + line2 + u'\r' + line3;
}

QString applyLetterCase(const QString &ptext, int pletterCase)
{
    if (pletterCase != 1 && pletterCase != 2) return ptext;
    const QLocale locale;
    QString out;
    out.reserve(ptext.size());
    // Converting piece by piece lets one letter be refused without losing the rest: "straße" in
    // upper case becomes "STRAßE", as "SS" would be longer than "ß".
    for (int i = 0; i < ptext.size(); ++i) {
        // One code point at a time, surrogate pairs together.
        const int n = (ptext.at(i).isHighSurrogate() && i + 1 < ptext.size()) ? 2 : 1;
        const QString c = ptext.mid(i, n);
        const QString converted = pletterCase == 1 ? locale.toLower(c) : locale.toUpper(c);
        out += converted.size() == c.size() ? converted : c;
        i += n - 1;
    }
    return out;
}

namespace {

void say(const QString &text) { prompter().showMessage(Fordit(text, true)); }

// Only answer 0 is a yes; every other value, a cancelled question included, counts as no.
bool yes(const QString &question) { return prompter().messageZID(question, 0, {}) == 0; }

} // namespace

ValidationOutcome Validal(const ValidationContext &pc)
{
    ValidationOutcome out;
    // Exempt fields leave before any message, with checked still false.
    if (pc.code == 0 || pc.readOnly || pc.receiver == Receiver::OwnButton) return out;
    out.checked = true;
    const QString trimmed = TrimBlanks(pc.text);
    // An empty message sends the focus back without showing anything from here.
    auto fail = [&out](const QString &message) {
        if (!message.isEmpty()) say(message);
        out.focus = FocusMove::Back;
    };
    switch (pc.code) {
    case 1:
        if (!JoDatum(pc.text, true)) fail(QString());
        break;
    case 4:
        if (!trimmed.isEmpty() && !JoDatum(pc.text, true)) fail(QString());
        break;
    case 2:
        if (trimmed.isEmpty()) fail(QStringLiteral("Kötelező kitölteni."));
        break;
    case 3:
        if (trimmed.isEmpty() || trimmed == QLatin1String("0")) fail(QStringLiteral("Nem lehet nulla."));
        break;
    case 5:
        if (!Numerikus(pc.text, false)) {
            fail(QStringLiteral("Nem jó szám."));
        } else if (pc.receiver == Receiver::Edit) {
            // The product goes to the edit receiving the focus, not to the field being left:
            // "1000" puts 1270 there. With another kind of receiver a good number just passes.
            out.receiverText = QString::number(Round(static_cast<long double>(StrToReal(pc.text, 0)) * 1.27L));
        }
        break;
    case 6:
        if (!Numerikus(pc.text, false)) {
            fail(QStringLiteral("Nem jó szám."));
        } else if (pc.multiplierText && pc.receiver == Receiver::Edit) {
            out.receiverText = GeneralFloatText(StrToReal(pc.text, 0) * StrToReal(*pc.multiplierText, 0));
        }
        break;
    case 7:
    case 10:
        out.newText = QLocale().toUpper(pc.text);
        break;
    case 11:
        out.newText = QLocale().toLower(pc.text);
        break;
    case 98:
        if (trimmed.isEmpty()) fail(QStringLiteral("Kötelező kitölteni."));
        else out.newText = FirstLetterUpper(trimmed, false);
        break;
    case 99:
        out.newText = FirstLetterUpper(trimmed, false);
        break;
    case 101:
        if (!JoAdoszam(pc.text)) {
            fail(QStringLiteral("Hibás adóazonosító."));
        } else if (pc.birthDateText && JoDatum(*pc.birthDateText, false)) {
            if (const auto q = consistencyQuestion(pc.text, *pc.birthDateText, true)) {
                // Yes means that the tax number is right, so the birth date is the suspect and
                // gets the focus if it can take it. No returns to the tax number.
                if (yes(*q)) out.focus = pc.birthDateCanFocus ? FocusMove::BirthDate : FocusMove::None;
                else out.focus = FocusMove::Back;
            }
        }
        break;
    case 102:
        if (!trimmed.isEmpty() && !JoTAJszam(pc.text)) fail(QStringLiteral("Hibás TAJszám."));
        break;
    case 103:
        if (!JoDatum(pc.text, true)) {
            fail(QString());
        } else if (pc.taxNumberText && !TrimBlanks(*pc.taxNumberText).isEmpty()) {
            // The mirror of code 101: yes vouches for the date and moves to the tax number, no
            // stays on the date.
            if (const auto q = consistencyQuestion(*pc.taxNumberText, pc.text, false))
                out.focus = yes(*q) ? FocusMove::TaxNumber : FocusMove::Back;
        }
        break;
    default:
        // An unknown code reports the same as an exempt field.
        out.checked = false;
        break;
    }
    return out;
}

} // namespace kvarta
