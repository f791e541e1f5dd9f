#pragma once
// The dictionary look-ups applied to a generated form (the scroll box's content widget with its
// "E_", "PF1_".."PF3_" and "B_" controls, see scrollboxbuilder.h): the condition of a dictionary
// button, writing a picked row into the form, and refilling the extra texts. The rules are in
// dictlookup.h; these read the controls, run the look-ups and write the results back.
#include <QString>
#include <functional>

#include "maintenance/controltables.h"
#include "maintenance/dictlookup.h"

class QWidget;

namespace kvarta {

class Query;
class TParaButton;

// The form's controls as the look-ups see them (edits, memos and extra texts by name).
DictForm dictFormOf(QWidget *pcontent);

// The expanded SZOTWHERE of a dictionary button; the "@" look-up runs on pq.
SzotWhereResult szotCondition(QWidget *pcontent, const TParaButton &pbutton, Query &pq);

// Writes the picked row into the form (Tda.SzotMezoQuerybe): the panel's rows are read with
// q_pvezerlo, the panel's INFO look-ups run on q_labels. Returns whether Spec_Valid must run for
// the button (KEYNUM 201).
bool SzotMezoQuerybe(QWidget *pcontent, const TParaButton &pbutton, const TSelectedRow &prow,
                     const QString &pprefix, Query &q_pvezerlo, Query &q_labels);

// Refills the first extra text of the button's field from its PLUSFIELD1 expression.
void PlusMezoIr(QWidget *pcontent, const TParaButton &pbutton, Query &q_labels);

// Refills every extra text of the form from the current row of pbrowsed; pspecValid runs for
// every form button on the way, in the form's order.
void PlusmezoTolt(QWidget *pcontent, Query &pbrowsed, bool pnewestFirst, Query &q_labels,
                  const std::function<void(TParaButton &)> &pspecValid);

// What the dictionary button hands to the master-data window's entry (Torzskezel).
struct TorzskezelArgs {
    QString ptable;         // the dictionary table in upper case
    QString pwhere;         // the expanded SZOTWHERE
    QString plocate;        // the text of the button's field
    QString pdefault;       // "+" button: the "#" field's text
    QString pdefaultmezo;   // "+" button: the "#" field name
    bool peditable = true;
    bool pszotar = false;   // opened for picking
    bool pdesc = false;     // newest first
};
// Opens the master-data window; true when the user picked (prow then holds the row, or the
// empty row with every value null).
using TorzskezelFn = std::function<bool(const TorzskezelArgs &, TSelectedRow &prow)>;

// The dictionary button (Tda.Szot): builds the condition, opens the dictionary through
// ptorzskezel and, after a pick, writes the row into the form unless pbrowsing, then refills the
// button's first extra text; the button's field gets the focus when it can take it. The "@"
// look-up runs on q_sql.
void Szot(QWidget *pcontent, const TParaButton &pbutton, bool pbrowsing, const TorzskezelFn &ptorzskezel,
          Query &q_sql, Query &q_pvezerlo, Query &q_labels, const std::function<void(const TParaButton &)> &pspecValid);

} // namespace kvarta
