#pragma once
// The handlers that the form builder hooks on the generated controls (the data module's Validal,
// MemoTag, BetuValt, TextEdit, Get_datum, Valt, Szot, FormHiv), and the seams through which they
// reach windows of higher layers: the master-data window that holds a form, the dictionary
// look-up, the text editor and the modal showing of a named window.
#include <QString>
#include "maintenance/formstate.h"
#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace kvarta {

class TParaButton;

// Implemented by a window that holds a generated form (the master-data window): its state.
class FormHost {
public:
    virtual ~FormHost() = default;
    virtual FormState formState() const = 0;
    // The table whose rows the form edits.
    virtual QString formTable() const { return {}; }
};

// A window that a "FORM" button opens and that takes its parameters from the button: the form's
// table and the button's SZOTMEZO.
class FormButtonTarget {
public:
    virtual ~FormButtonTarget() = default;
    virtual void prepareFromFormButton(const QString &ptable, const QString &pszotmezo) = 0;
};

// What the handlers need from windows above this layer; the program installs them at start.
// Unset members do nothing (dictionary, text editor); showModal defaults to showing the window
// modally and waiting until it is hidden.
struct MaintenanceHooks {
    std::function<void(TParaButton *)> szot;               // dictionary look-up of a "SZOT"/"VALT" button
    std::function<void(const QString &file)> editTextFile;  // the text editor on that file, modally
    std::function<void(QWidget *)> showModal;              // FormHiv: the found window, modally
};
MaintenanceHooks &maintenanceHooks();

// Shows w modally and returns when it is hidden again (a dialog: exec).
void showWindowModally(QWidget *w);
// As showWindowModally (or the showModal hook), with w the child of powner while it is shown.
void showModallyOver(QWidget *w, QWidget *powner);

// The handlers, named as the data module's methods.
struct Tda_handlers {
    // Exit of an edit with a validation code: checks it against the control receiving the focus.
    static void Validal(QLineEdit *pedit);
    static void MemoTag(QPlainTextEdit *pmemo);
    static void BetuValt(TParaButton *pbutton);
    static void TextEdit(TParaButton *pbutton);
    static void Get_datum(TParaButton *pbutton);
    static void Valt(TParaButton *pbutton);
    static void Szot(TParaButton *pbutton);
    static void FormHiv(TParaButton *pbutton);
};

// The date picker on a field's text: the chosen date, an empty text ("Töröl") or the text itself
// ("Vissza"); without points when the text had none. The picker is asked through the prompter.
QString datumget(const QString &ptext);

// Hooks the handlers on the controls of a form just made in pcontent: exit checks, letter case
// and password character of edits, memo change flags, button clicks.
void hookFormControls(QWidget *pcontent);

} // namespace kvarta
