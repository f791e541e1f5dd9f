#pragma once
// Moving values between a row of the maintained table and its generated form, and writing new
// and changed rows back through the statements of sqlgen.h. The form is seen here as plain data
// (FormValues: what each "E_" control holds), so every rule runs without widgets; the widget
// side copies its controls into FormValues and calls these.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "db/fieldtype.h"
#include "maintenance/fieldkind.h"
#include "maintenance/formstate.h"

namespace kvarta {

class Query;

// What the control "E_" + column holds.
struct FieldState {
    bool isMemo = false;
    QString text;            // edit text, or the memo's lines joined by "\n"
    QString shownText;       // edit: the text it showed for the row's value (fieldDisplayText)
    bool memoChanged = false;   // memo: changed by the user since it was filled (its tag)
    bool mandatory = false;  // shown yellow
};

// The form's inputs by column name; a column without an entry has no control. A name is found
// exactly as written first, else without regard to letter case (columns "a" and "A" stay apart).
class FormValues {
public:
    void set(const QString &column, const FieldState &s) { m_fields.insert(column, s); }
    const FieldState *find(const QString &column) const;
    FieldState &operator[](const QString &column) { return m_fields[column]; }

private:
    QHash<QString, FieldState> m_fields;
};

// A column as the statements need it.
struct ColumnType {
    FieldType type = FieldType::ftUnknown;
    int scale = 0;
    ValueKind kind() const { return valueKind(type); }
};

// The value a parameter gets from a form field.
struct ParamValue {
    enum Status { Set, Keep, Refused };
    Status status = Keep;
    QVariant value;     // for Set: a typed null QVariant sends NULL
    QString message;    // for Refused: names the field
};

// A typed null of the column's kind.
QVariant typedNull(ValueKind pkind);
// The default an insert parameter starts with: a NULL of the column's kind; an invalid QVariant
// (unset) for unknown types.
QVariant insertDefault(ValueKind pkind);

// Reading a typed text back. An empty text (for numbers, dates and times also one of blanks
// only) is NULL. Every failure gives a message naming the column.
ParamValue valueFromText(const QString &pcolumn, const ColumnType &pt, const QString &ptext);

// Whether the user changed the control since it was filled from the row.
bool userChanged(const FieldState &pstate);

// Insert: the value of column pcolumn from its control (null pstate: no control). Integers,
// floats and exact decimals are read as numbers, dates and times as dates, an empty field is
// NULL; a text that is not one is refused. Other kinds keep their insert default (Keep).
ParamValue insertParamValue(const QString &pcolumn, const ColumnType &pt, const FieldState *pstate);

// Update: a column without a control, or whose control the user did not change, keeps the row's
// stored value (NULL included); a changed one is read as for the insert, except that kinds the
// form cannot type (Boolean, blobs, unknown) are sent as text.
ParamValue updateParamValue(const QString &pcolumn, const ColumnType &pt, const FieldState *pstate,
                            const QVariant &pstored);

// Parameters of the insert statement whose mandatory control is empty, each followed by ";".
QString UresKotelezoMezo(const QStringList &pparams, const FormValues &pform);

// Read-only and enabled states of the form's controls by the window's state.
bool editReadOnly(FormState pstate);
bool paraButtonEnabled(const QString &pcaption, int pkeynum, FormState pstate);
bool plainButtonEnabled(FormState pstate);

// At the start of an insert: every parameter of pinsert gets the type and empty default of the
// select query's column of the same name; a parameter without such a column, or of a type the
// form cannot handle, is told to the user (and left unset).
void SetQueryEmpty(Query &pselect, Query &pinsert);

// Runs pstatement (the insert in state Insert, the update in Update) with the form's values;
// pselect is positioned on the row being edited. A refused value shows its message and nothing
// runs. An insert names only the columns given a value: an empty field is NULL, or the column's
// declared default when it has one. An update writes only the columns the user changed; when
// someone else changed one of them since pselect read the row, the user is asked whether to
// overwrite it (declined: false, nothing written); the update runs only while those fields still
// hold what the user saw or agreed to overwrite, else it looks and asks again. Failure messages as the window shows them,
// with the database's message; true when the statement ran and changed a row (or an update had
// nothing to write).
bool SaveData(Query &pselect, Query &pstatement, const FormValues &pform, FormState pstate);

// Our failure message followed by the database's ("Az adatbázis üzenete: ..."), when there is one.
QString withDatabaseMessage(const QString &pours, const QString &pdatabase);

// Deletes the current row of pselect through pdelete (parameters named like the key columns).
// False when the statement changed nothing (the row was already gone).
bool DeleteRow(Query &pselect, Query &pdelete);

// Column name behind a statement parameter: the name itself, or the part after "OLD_" (any
// case, at most 30 characters).
QString paramColumn(const QString &pparam);

} // namespace kvarta
