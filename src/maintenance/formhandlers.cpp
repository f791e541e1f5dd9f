/*
 * Gives the controls of a generated form their behaviour. hookFormControls reads the properties
 * already set on each widget and attaches filters, validators, styles and click handlers
 * accordingly, so it has to run after the form is built. When a checked edit loses the focus, the
 * watcher calls the exit check, which gathers a context from the neighbouring controls, lets
 * kvarta::Validal decide and then applies the outcome. Button clicks go through the static
 * handlers, some of which pass them on to hooks. The hook table is shared, and so is a flag that
 * silences the exit checks while a check moves the focus.
 */
#include "maintenance/formhandlers.h"

#include "maintenance/datumget.h"
#include "maintenance/formbinding.h"
#include "maintenance/scrollboxbuilder.h"
#include "maintenance/validation.h"
#include "util/altproc.h"
#include "util/prompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QValidator>

namespace kvarta {

// One table for the whole program, returned by reference so that it can be filled. An empty hook
// is tolerated by the callers below: showModal has a built-in substitute, the others then do
// nothing.
MaintenanceHooks &maintenanceHooks()
{
    static MaintenanceHooks h;
    return h;
}

namespace {

// Set while a check moves the focus itself: the control that was about to receive the focus
// loses it again without ever having had it, and must not run its own check for that.
bool g_movingFocus = false;

QLineEdit *formEdit(QWidget *pcontent, const QString &pname)
{
    return qobject_cast<QLineEdit *>(findFormControl(pcontent, pname));
}

// The field of a button: the edit "E_" + parameter1 beside it.
QLineEdit *buttonField(TParaButton *pbutton)
{
    return pbutton ? formEdit(pbutton->parentWidget(), QStringLiteral("E_") + pbutton->parameter1) : nullptr;
}

// Uses isHidden and not isVisible, so a control on a form that has not been shown yet still
// counts.
bool canFocus(const QWidget *w) { return w && w->isEnabled() && !w->isHidden() && w->focusPolicy() != Qt::NoFocus; }

void moveFocus(QWidget *w)
{
    if (!w) return;
    // setFocus sends the focus events before it returns, so the flag need only be up during this
    // one call.
    g_movingFocus = true;
    w->setFocus(Qt::OtherFocusReason);
    g_movingFocus = false;
}

// Runs the exit check when an edit loses the focus to another control of its window (not when
// its window merely stops being the active one, e.g. for a message box).
class FieldExitWatcher : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::FocusOut && !g_movingFocus) {
            const auto reason = static_cast<QFocusEvent *>(e)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                if (auto *edit = qobject_cast<QLineEdit *>(o)) Tda_handlers::Validal(edit);
        }
        return false;
    }
};

// CHARCASE: every typed (or pasted) text is turned into the forced case at once.
class LetterCaseValidator : public QValidator {
public:
    LetterCaseValidator(int pcase, QObject *parent) : QValidator(parent), m_case(pcase) {}
    State validate(QString &input, int &) const override
    {
        // QLineEdit passes its text by reference, so the changed text is what it takes over. The
        // answer is Acceptable in every case: the validator converts but rejects nothing.
        input = applyLetterCase(input, m_case);
        return Acceptable;
    }

private:
    int m_case;
};

// PWDCHAR: its first character stands for every typed character.
class PasswordCharStyle : public QProxyStyle {
public:
    explicit PasswordCharStyle(QChar c) : m_char(c) {}
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter) return m_char.unicode();
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    QChar m_char;
};

// Waits until a shown window is hidden again.
class HideWaiter : public QObject {
public:
    explicit HideWaiter(QEventLoop *loop) : m_loop(loop) {}
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Hide) m_loop->quit();
        return false;
    }

private:
    QEventLoop *m_loop;
};

void showModalDefault(QWidget *w)
{
    if (auto *d = qobject_cast<QDialog *>(w)) {
        d->exec();
        return;
    }
    // A plain widget has no exec(), so a local loop holds the caller here until the hide event.
    QEventLoop loop;
    HideWaiter waiter(&loop);
    w->installEventFilter(&waiter);
    const Qt::WindowModality old = w->windowModality();
    // Set before show(), as a change of modality has no effect on a visible window.
    w->setWindowModality(Qt::ApplicationModal);
    w->show();
    QPointer<QWidget> guard(w);
    // The window may be deleted while it is shown; the loop must end then too, and the guard keeps
    // the clean-up below from touching a dead widget.
    QObject::connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
    if (guard) {
        guard->removeEventFilter(&waiter);
        guard->setWindowModality(old);
    }
}

} // namespace

void showWindowModally(QWidget *w) { showModalDefault(w); }

void showModallyOver(QWidget *w, QWidget *powner)
{
    // The window belongs to the one it is opened from while it is shown, so it comes up over
    // that window (not over the main window that owns it) and goes back afterwards.
    QPointer<QWidget> window(w);
    QPointer<QWidget> previous = w->parentWidget();
    // Passed to setParent, because its one-argument form drops the window flag and would turn the
    // window into a child inside powner.
    const Qt::WindowFlags flags = w->windowFlags();
    const bool moved = powner && powner != w && previous != powner;
    if (moved) w->setParent(powner, flags);
    if (maintenanceHooks().showModal) maintenanceHooks().showModal(w);
    else showModalDefault(w);
    // By now either window may be gone: a deleted window is skipped, and a deleted previous parent
    // reads as null, which leaves the window without one.
    if (moved && window) window->setParent(previous, flags);
}

void Tda_handlers::Validal(QLineEdit *pedit)
{
    QWidget *form = pedit->parentWidget();
    // While the FocusOut event runs, the window already names the control that gets the focus.
    QWidget *receiver = pedit->window()->focusWidget();
    if (receiver == pedit) receiver = nullptr;
    const QString field = pedit->objectName().mid(2);

    ValidationContext c;
    c.code = pedit->property("tag").toInt();
    c.text = pedit->text();
    c.readOnly = pedit->isReadOnly();
    auto *receiverEdit = qobject_cast<QLineEdit *>(receiver);
    const bool formButton = qobject_cast<QAbstractButton *>(receiver) && receiver->parentWidget() == form;
    if (receiver && isOwnButton(pedit->objectName(), receiver->objectName(), formButton))
        c.receiver = Receiver::OwnButton;
    else if (receiverEdit)
        c.receiver = Receiver::Edit;
    // For code 6 the hint of the label "L_" + field names a second field; the text of that field's
    // edit goes along as the multiplier.
    if (c.code == 6) {
        auto *label = qobject_cast<QLabel *>(findFormControl(form, QStringLiteral("L_") + field));
        const QString multiplier = label ? label->property("hint").toString() : QString();
        if (!multiplier.isEmpty())
            if (QLineEdit *m = formEdit(form, QStringLiteral("E_") + multiplier)) c.multiplierText = m->text();
    }
    QLineEdit *birth = formEdit(form, QStringLiteral("E_SZULDAT"));
    QLineEdit *tax = formEdit(form, QStringLiteral("E_ADOSZAM"));
    if (birth) c.birthDateText = birth->text();
    if (tax) c.taxNumberText = tax->text();
    c.birthDateCanFocus = canFocus(birth);

    QPointer<QLineEdit> edit(pedit);
    QPointer<QLineEdit> target(receiverEdit);
    // Qualified because the bare name would find this member function and not the free one.
    const ValidationOutcome out = kvarta::Validal(c);
    // The guarded pointers notice if the edit or the receiver was deleted while the check ran.
    if (!edit) return;
    if (out.newText) edit->setText(*out.newText);
    if (out.receiverText && target) target->setText(*out.receiverText);
    switch (out.focus) {
    case FocusMove::Back: moveFocus(edit); break;
    case FocusMove::BirthDate: if (canFocus(birth)) moveFocus(birth); break;
    case FocusMove::TaxNumber: if (canFocus(tax)) moveFocus(tax); break;
    case FocusMove::None: break;
    }
}

// readFormValues reports this tag as memoChanged, and PutDataToEdit resets it to 0.
void Tda_handlers::MemoTag(QPlainTextEdit *pmemo) { pmemo->setProperty("tag", 1); }

void Tda_handlers::BetuValt(TParaButton *pbutton)
{
    if (QLineEdit *field = buttonField(pbutton)) field->setText(NextLetter(field->text(), pbutton->text()));
}

void Tda_handlers::TextEdit(TParaButton *pbutton)
{
    QLineEdit *field = buttonField(pbutton);
    if (field && maintenanceHooks().editTextFile) maintenanceHooks().editTextFile(field->text());
}

void Tda_handlers::Get_datum(TParaButton *pbutton)
{
    QLineEdit *field = buttonField(pbutton);
    if (!field) return;
    field->setText(datumget(field->text()));
    // Plain setFocus, not moveFocus: a checked edit that loses the focus here still gets its exit
    // check.
    if (field->isEnabled() && !field->isHidden()) field->setFocus(Qt::OtherFocusReason);
}

void Tda_handlers::Valt(TParaButton *pbutton)
{
    if (auto *host = dynamic_cast<FormHost *>(pbutton->window()); host && host->formState() == FormState::Insert) {
        prompter().showMessage(Fordit(QStringLiteral("Előbb fejezze be az új felvitelt."), true));
        return;
    }
    Szot(pbutton);
}

void Tda_handlers::Szot(TParaButton *pbutton)
{
    if (maintenanceHooks().szot) maintenanceHooks().szot(pbutton);
}

void Tda_handlers::FormHiv(TParaButton *pbutton)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        // Windows without an object name would match an empty parameter2, hence the second test.
        if (w->objectName().compare(pbutton->parameter2, Qt::CaseInsensitive) != 0 || pbutton->parameter2.isEmpty())
            continue;
        if (auto *target = dynamic_cast<FormButtonTarget *>(w)) {
            const auto *host = dynamic_cast<FormHost *>(pbutton->window());
            target->prepareFromFormButton(host ? host->formTable() : QString(), pbutton->parameter4);
        }
        showModallyOver(w, pbutton->window());
        // Leaves at the first match; windows may have come and gone during the modal run, so the
        // list must not be walked any further.
        return;
    }
}

QString datumget(const QString &ptext)
{
    const DatePickStart start = datumStart(ptext, QDate::currentDate());
    // The same start goes into the picker and into datumResult, which gets the new text from it,
    // the old text and the answer.
    const DatePick pick = prompter().pickDate(start.date);
    return datumResult(ptext, start, pick.walasztott, pick.date);
}

// To be called once per content widget: a second call would add another watcher and further
// connections, so checks and clicks would run twice.
void hookFormControls(QWidget *pcontent)
{
    auto *watcher = new FieldExitWatcher(pcontent);
    for (QObject *o : pcontent->children()) {
        if (auto *e = qobject_cast<QLineEdit *>(o)) {
            if (e->property("validates").toBool()) e->installEventFilter(watcher);
            const int letterCase = e->property("letterCase").toInt();
            if (letterCase == 1 || letterCase == 2) e->setValidator(new LetterCaseValidator(letterCase, e));
            const QString pwd = e->property("passwordChar").toString();
            if (!pwd.isEmpty()) {
                auto *style = new PasswordCharStyle(pwd.at(0));
                // setStyle does not take ownership, so the edit is made the parent and deletes the
                // style with itself.
                style->setParent(e);
                e->setStyle(style);
                e->setEchoMode(QLineEdit::Password);
            }
        } else if (auto *m = qobject_cast<QPlainTextEdit *>(o)) {
            if (m->property("tracksChanges").toBool())
                QObject::connect(m, &QPlainTextEdit::textChanged, m, [m] { Tda_handlers::MemoTag(m); });
        } else if (auto *b = qobject_cast<TParaButton *>(o)) {
            void (*handler)(TParaButton *) = nullptr;
            switch (b->action) {
            case ButtonAction::Szot: handler = &Tda_handlers::Szot; break;
            case ButtonAction::Valt: handler = &Tda_handlers::Valt; break;
            case ButtonAction::TextEdit: handler = &Tda_handlers::TextEdit; break;
            case ButtonAction::GetDatum: handler = &Tda_handlers::Get_datum; break;
            case ButtonAction::FormHiv: handler = &Tda_handlers::FormHiv; break;
            case ButtonAction::BetuValt: handler = &Tda_handlers::BetuValt; break;
            case ButtonAction::None: break;
            }
            if (handler) QObject::connect(b, &QAbstractButton::clicked, b, [b, handler] { handler(b); });
        }
    }
}

} // namespace kvarta
