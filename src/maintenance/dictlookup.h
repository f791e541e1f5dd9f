#pragma once
// Dictionary look-ups of the generated forms as plain functions: the dictionary button's
// condition expression (SZOTWHERE with its "#", "@" and "$" markers), the first extra text's
// expression (PLUSFIELD1, read after a pick), the refill expression of every extra text (read
// when the browsed row changes), and the distribution of a picked row over the form's fields.
//
// How values reach the statements:
//  - SZOTWHERE: the result is a condition text handed to the master-data window, so the "#"
//    field text and the "@" value go in as literals with every single quote doubled.
//  - PLUSFIELD1, the refill expression and the PVEZERLO panel's INFO look-up: the looked-up value
//    is a bound parameter (:ERTEK, :KULCS, :KOD); table and column names come from the control
//    tables and are written as they stand.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QVector>
#include <functional>
#include <optional>

#include "maintenance/controltables.h"

namespace kvarta {

class Query;

// A look-up statement: its lines and the values of its parameters.
struct LookupStatement {
    QStringList lines;
    QVariantMap params;
};

// ---- SZOTWHERE ------------------------------------------------------------------------------

// The "@" marker's look-up, three lines: "SELECT " + column / "FROM" / table; empty when the
// trimmed expression has no "@" or the text after it has no ".".
QStringList szotWhereAtSql(const QString &pexpr);

struct SzotWhereResult {
    QString condition;       // the condition for the dictionary table, markers replaced
    QString defaultField;    // "+" button: the "#" field name
    QString defaultValue;    // "+" button: that field's text
};

// pformText(field): the text of the form's control "E_" + field (empty for a control that is not
// an edit); no value when the form has no such control. patValue(lines): the first row's value
// of the "@" look-up as text; no value when it returned no row (the condition then gets '').
SzotWhereResult expandSzotWhere(const QString &pexpr, bool pplusButton,
                                const std::function<std::optional<QString>(const QString &)> &pformText,
                                const std::function<std::optional<QString>(const QStringList &)> &patValue);

// The "@" look-up run on pq (left closed): the first row's first column as text, or no value.
std::optional<QString> firstValueAsText(Query &pq, const QStringList &plines);

// ---- PLUSFIELD1 (after a pick) --------------------------------------------------------------

struct PlusField1 {
    QString table;
    QString selection;        // as sent: every "@" replaced by a blank
    QString valueColumn;      // the column the values are read from
    QString conditionColumn;  // up to and including the "="
};
// No value when the hint lacks a ".", a "," or an "=" after that ",", or when its first ","
// comes before its first ".".
std::optional<PlusField1> parsePlusField1(const QString &phint);
// "Select " + selection / " from " + table / "Where " + condition column "=" + :ERTEK.
LookupStatement plusField1Statement(const PlusField1 &pexpr, const QString &pfieldText);
// The text PlusMezoIr shows: the value column of every row, joined with ", ". pq is run with
// the statement and left closed.
QString plusField1Text(Query &pq, const PlusField1 &pexpr, const QString &pfieldText);

// ---- Refill expression (the hint of PF1_, PF2_, PF3_) ---------------------------------------

struct RefillExpr {
    enum Kind { None, Column, Lookup };
    Kind kind = None;
    QString column;          // Column: the browsed row's column
    QString from;            // Lookup: tables joined by "+"
    QString selection;
    QString conditionColumn; // COLUMN of COLUMN=KEYCOLUMN
    QString keyColumn;       // KEYCOLUMN: a column of the browsed row
    QString further;         // the rest of the conditions with their leading ","; may be empty
};
RefillExpr parseRefill(const QString &phint);

// The four lines of the look-up, the key value bound as :KULCS (a null key is sent as ''), N =
// ptag (0 means 1), " desc" in newest-first mode.
LookupStatement refillStatement(const RefillExpr &pexpr, const QVariant &pkey, int ptag, bool pnewestFirst);

// The text of an extra text from the look-up's rows (each row: its columns' values as text).
QString refillText(const QVector<QStringList> &prows, bool pnewestFirst);

// The extra text for the browsed row: prowValue(column) gives the row's value (raises for an
// unknown column); patEnd: there is no current row (the text stays empty). Look-ups run on pq.
QString refillExtraText(Query &pq, const QString &phint, int ptag, bool pnewestFirst, bool patEnd,
                        const std::function<QVariant(const QString &)> &prowValue);

// ---- Writing a picked row into the form ------------------------------------------------------

// A control of the form as the pick sees it, by name ("E_KOD", "PF1_KOD").
struct DictControl {
    QString text;
    bool isEdit = true;      // an edit (a line or memo input); false for other controls
    bool readOnly = false;
};
using DictForm = QHash<QString, DictControl>;

// The dictionary button's parameters.
struct DictButton {
    QString caption;
    QString parameter1;   // the field
    QString parameter2;   // the dictionary table
    qint32 parameter3 = 0;   // KEYNUM
    QString parameter4;   // SZOTMEZO
    QString parameter5;   // SZOTWHERE
    QString parameter6;   // PVEZERLO panel
};

struct PickResult {
    struct Write {
        QString control;
        QString text;
    };
    QVector<Write> writes;              // in order
    bool specValid = false;             // KEYNUM 201: run Spec_Valid for the button afterwards
    struct Info {
        QString control;                // "PF1_" + QMEZO; receives INFO (empty when no row)
        LookupStatement statement;
    };
    QVector<Info> infos;                // panel rows with MUVELET "+", in order
};

// The field's new text for KEYNUM pkeynum: 999 adds the value to a comma-separated list unless
// it already occurs in the text; every other number replaces the text.
QString keynumText(qint32 pkeynum, const QString &pcurrent, const QString &pvalue);

// The INFO of a panel row's look-up run on pq (left closed); empty when it returned no row.
QString infoText(Query &pq, const LookupStatement &pstatement);

// What writing prow into the form does. ppanel: the PVEZERLO rows of the button's panel in the
// table's order (used when parameter6 is not empty).
PickResult szotMezoQuerybe(const DictButton &pbutton, const TSelectedRow &prow, const QString &pprefix,
                           const DictForm &pform, const ControlTable &ppanel);

} // namespace kvarta
