#pragma once
// Moving values between a row of the maintained table and the controls of its generated form,
// and the form's read-only states. Controls are found by name ("E_" + column, case-insensitive as
// the names are the contract); pform is the scroll area or its content widget.
#include <QString>

#include "maintenance/recordbinding.h"

class QObject;
class QWidget;

namespace kvarta {

class Query;

// The widget holding the form's controls.
QWidget *formContent(QWidget *pform);
// The child of pcontent named pname (letter case ignored); null when none.
QWidget *findFormControl(QWidget *pcontent, const QString &pname);

// Fills the controls pprefix + column from the current row of pq (display formats, padding,
// dates as "yyyy.mm.dd"); a memo's changed-flag is cleared. Each edit remembers what it showed, so
// that a save can tell a field the user changed from one he did not touch.
void PutDataToEdit(Query &pq, QWidget *pform, const QString &pprefix = QStringLiteral("E_"));
// Empties every edit, memo and extra-information text; labels and buttons are untouched.
void PutEmptyToEdit(QWidget *pform);
// Read-only and enabled states for the window state; in Insert the first edit that can take the
// focus gets it.
void ToggleReadOnly(FormState pstate, QWidget *pform);
// The text of an edit; empty for anything else (a memo included).
QString E_Text(const QObject *pcontrol);
// What the form's "E_" controls hold, for SaveData and UresKotelezoMezo.
FormValues readFormValues(QWidget *pform);

} // namespace kvarta
