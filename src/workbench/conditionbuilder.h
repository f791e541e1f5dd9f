#pragma once
// The condition builder of the main window without its widgets: conditions attached to the
// positions of the field list ("OK", "X", "Cancel") and added to the WHERE editor of the
// "Select" page by "Go". Works on the BuilderState of the statement builder.
#include <QString>
#include <QStringList>

#include "workbench/statementbuilder.h"

namespace kvarta {
namespace builder {

// Position of "()  (tól - ig)" in "Condition": the only one that uses the second value.
constexpr int RangeConditionIndex = 7;

QStringList conditionItems();          // cb_feltetel "Condition"
QStringList logicalOperatorItems();    // cb_operator "Logical operators": "", " NOT ", " AND ", " OR "

// A value put between single quotes: every single quote inside it is doubled, nothing else
// changes.
QString quotedValue(const QString &value);

// The condition text for field name n, the "Condition" position conditionIndex (-1: none
// selected) and the two values as typed. Empty for an empty n or no selection.
QString Feltetel(const QString &n, int conditionIndex, const QString &value1, const QString &value2);
// The same with the inputs of the state.
QString Feltetel(const BuilderState &s, const QString &n);

// "OK": builds the condition of the selected field and stores it (appended after the logical
// operator when "Add" is ticked and an operator is chosen), with the inputs, in its record;
// counts it and shows it in the condition text. Nothing without a selected field.
void b_okfeltClick(BuilderState &s);
// "X": resets the inputs and the selected field's record; the condition text becomes empty.
void b_nofeltClick(BuilderState &s);
// "Cancel".
void b_cancelfeltClick(BuilderState &s);
// "Logical operators", "Functions" and "Condition" lose their selection; both values are emptied.
// Stored conditions and "Add" are not touched.
void ClearWhere(BuilderState &s);
// "Condition" position index chosen: the second value box is enabled only for the range, and
// emptied whenever it is disabled.
void cb_feltetelClick(BuilderState &s, int index);
// "Logical operators" position index chosen: " AND " and " OR " tick "Add"; the others leave it.
void cb_operatorClick(BuilderState &s, int index);

// Adds the condition of a record to the lines of a WHERE editor: after the first line it is
// prefixed " AND " (or wrapped " AND (...)" when accepted more than once) unless it begins with
// " AND" or " OR"; it is not added when an equal line (ignoring case) is already there.
void AddToWhere(QStringList &whereLines, const BuilderField &record);
// The same for position index of the field list and the WHERE editor of the "Select" page.
void AddToWhere(BuilderState &s, int index);

} // namespace builder
} // namespace kvarta
