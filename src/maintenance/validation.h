#pragma once
// The exit checks of generated form fields by their validation code (the VALID of VEZERLO): what
// a code does with the field's text, which message it shows (through the prompter) and where the
// focus goes. The widget side collects the context from the controls and applies the outcome.
#include <QString>
#include <optional>

namespace kvarta {

// Where the control that is receiving the focus stands.
enum class Receiver {
    Other,       // not an edit (a button of the window, a grid, ...)
    Edit,        // an edit: codes 5 and 6 write their result into it
    OwnButton,   // the field's own button "B_" + field: no check
};

struct ValidationContext {
    int code = 0;
    QString text;                           // the field's text
    bool readOnly = false;                  // the window is browsing
    Receiver receiver = Receiver::Other;
    std::optional<QString> multiplierText;  // code 6: text of "E_" + the hint of the field's label
    std::optional<QString> birthDateText;   // text of "E_SZULDAT", when the form has it
    std::optional<QString> taxNumberText;   // text of "E_ADOSZAM", when the form has it
    bool birthDateCanFocus = true;
};

enum class FocusMove { None, Back, BirthDate, TaxNumber };

struct ValidationOutcome {
    bool checked = false;                   // the code ran (not exempt)
    std::optional<QString> newText;         // the field's new text
    std::optional<QString> receiverText;    // the new text of the edit receiving the focus
    FocusMove focus = FocusMove::None;
};

// Whether the control receiving the focus is the field's own button: a button of the form whose
// name from its third character on equals the edit's name from its third character on.
bool isOwnButton(const QString &peditName, const QString &preceiverName, bool preceiverIsFormButton);

// A text in the letter case that CHARCASE forces while typing (1 lower, 2 upper, anything else as
// typed), by the locale's rules, accented letters included; a letter whose other case is not one
// character (German sharp s) stays as typed, so the text keeps its length.
QString applyLetterCase(const QString &ptext, int pletterCase);

// The check of one field being left (Tda.Validal). Messages and the consistency question go
// through the prompter.
ValidationOutcome Validal(const ValidationContext &pc);

// The tax-number / birth-date question, when the first six characters of the tax number do not
// stand for the birth date; none when they agree. pleavingTax: asked on leaving the tax number.
std::optional<QString> consistencyQuestion(const QString &ptaxNumber, const QString &pbirthDate, bool pleavingTax);

} // namespace kvarta
