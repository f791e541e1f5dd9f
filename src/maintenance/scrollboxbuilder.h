#pragma once
// The widget side of the generated edit form: reads what the layout needs (the table's query,
// the catalogue, VEZERLO) and makes the described controls inside a scroll area, named so that
// every other part finds them again.
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QVector>

#include "maintenance/formlayout.h"

class QScrollArea;

namespace kvarta {

class Query;

// The generated button with seven parameters filled from its VEZERLO row.
class TParaButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;
    QString parameter1, parameter2;
    qint32 parameter3 = 0;
    QString parameter4, parameter5, parameter6, parameter7;
    ButtonAction action = ButtonAction::None;
};

// The columns of the table's query as the layout needs them, with FieldInfo of each.
QVector<FormField> formFields(Query &pq, const QString &ptable);

// The layout for pmodul ("module;table" or one name; module "X": from the columns): the VEZERLO
// rows of the module when it has any, otherwise the column-based form.
FormLayout buildFormLayout(const QString &pmodul, Query &pq, const LayoutMetrics &pm, bool pwithGrid);

// Fills psb with the form (every earlier control is removed first). pgridColumns and psormezo,
// when given, receive the browse grid's columns, plistRules how lists show the columns. Returns
// the lines used.
int ScrollBox_Epit(QScrollArea *psb, const QString &pmodul, Query &pq, QVector<GridColumn> *pgridColumns,
                   QStringList *psormezo, ListFieldRules *plistRules = nullptr);

// Makes the controls of a layout inside psb's content widget.
void instantiateLayout(QScrollArea *psb, const FormLayout &playout);

} // namespace kvarta
