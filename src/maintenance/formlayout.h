#pragma once
// The layout of a generated edit form as data: for each VEZERLO row (or each column of the
// table) the labels, inputs, buttons and extra-information texts with their names, places and
// properties, and the browse grid's columns. The widget side only instantiates these descriptions
// (see scrollboxbuilder.h), so every rule of the layout is tested here without a window.
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

#include "export/listreport.h"
#include "maintenance/controltables.h"
#include "maintenance/fieldkind.h"

namespace kvarta {

// Input length of a column by its program-wide type name: VARCHAR its display width; INTEGER and
// SMALLINT 10; FLOAT and DOUBLE PRECISION 13; MEMO -1; any other type 8.
int EditHossz(const QString &ptipus, int pdisplayWidth);

// pmodul is "module;table", or one name that is both. An empty module part means the table.
struct ModuleAndTable {
    QString module;
    QString table;
};
ModuleAndTable splitModul(const QString &pmodul);

// One column of the maintained table as the builder needs it: from the table's query (name,
// program-wide type name, display width, value kind) and from the catalogue (FieldInfo).
struct FormField {
    QString name;
    QString typeName;        // "VARCHAR", "INTEGER", ... (AnyFieldType)
    int displayWidth = 0;    // characters
    ValueKind kind = ValueKind::Unknown;
    int precision = 0;       // digits of an exact decimal
    QString catalogueType;   // FieldInfo's wtipus ("VARCHAR", "INTEGER", "DOUBLE PRECISION", "INT", ...)
    bool notNull = false;    // FieldInfo's wnotnull
    bool computed = false;   // the database computes its value (ComputedColumns)
};

// Length of the input of a column: EditHossz, except that dates and times get room for their
// "yyyy.mm.dd hh:nn:ss" text and exact decimals for all their digits, a sign and a point.
int inputLength(const FormField &pf);

enum class ControlKind { Label, Edit, Memo, Button, ExtraText };
enum class LetterCase { AsTyped, Lower, Upper };
// What a button's click runs.
enum class ButtonAction { None, Szot, Valt, TextEdit, GetDatum, FormHiv, BetuValt };
// Background of a control, in the platform's terms.
enum class Background { Default, InfoBk, Window, Yellow, ReadOnly };

constexpr qint32 clYellow = 0x0000FFFF;   // 0x00BBGGRR

// One control to make. Geometry is in pixels inside the scroll box.
struct ControlDesc {
    ControlKind kind = ControlKind::Label;
    QString name;              // "L_", "E_", "B_", "PF1_".."PF3_" + column or SORREND; empty: unnamed
    QString field;             // column behind an edit or memo
    int left = 0, top = 0, width = 0, height = 0;
    QString caption;           // label and button caption
    QString hint;
    bool showHint = false;
    int tag = 0;               // edit: VALID code; extra text: ordering column number
    bool enabled = true;
    bool visible = true;
    bool tabStop = true;
    bool mandatory = false;    // shown yellow
    bool computed = false;     // input of a computed column: read-only in every state, shown grey
    Background background = Background::Default;
    qint32 textColor = 0;      // 0x00BBGGRR, black by default
    bool highlightText = false;   // extra texts: the platform's highlight colour
    bool bold = false;
    bool autoSize = false;
    bool rightAligned = false;
    int maxLength = 0;
    LetterCase letterCase = LetterCase::AsTyped;
    QString passwordChar;      // one character or empty
    bool validates = false;    // edit: the exit check runs (tag is its code)
    bool tracksChanges = false;   // memo: its change marks it changed
    bool verticalScrollBar = false;
    bool horizontalScrollBar = false;
    // Buttons (TParaButton).
    ButtonAction action = ButtonAction::None;
    QString parameter1, parameter2;
    qint32 parameter3 = 0;
    QString parameter4, parameter5, parameter6, parameter7;
};

struct GridColumn {
    QString field;
    QString title;
};

struct FormLayout {
    QVector<ControlDesc> controls;   // in creation (and tab) order
    QVector<GridColumn> gridColumns;
    QStringList sormezo;             // column behind each grid column
    int lines = 0;                   // lines used

    const ControlDesc *find(const QString &name) const;
};

struct LayoutMetrics {
    int fontPoints = 10;        // F: the scroll box font's size in points
    int boxWidth = 780;         // the scroll box's width
    int emptyTextWidth = 0;     // width of an auto-sized static text before it is filled
};

// The form of a module with VEZERLO rows. pkeys is the key-column text with a trailing comma
// ("A,B,"); pfields the columns of the table's query (a row naming another column fails with the
// data-access error naming it; psource names the query in that error). withGrid: a grid is given.
FormLayout layoutControlTableForm(const ControlTable &pvezerlo, const QVector<FormField> &pfields,
                                  const QString &pkeys, const LayoutMetrics &pm, bool withGrid,
                                  const QString &psource = QStringLiteral("q_torzs"));

// How lists show the form's columns: the hidden inputs' columns are left out, the masked ones
// (password character) masked.
ListFieldRules listFieldRules(const FormLayout &playout);

// Makes an input the read-only, never mandatory input of a computed column.
void markComputed(ControlDesc &pc);

// The form built from the table's own columns (module "X", or no VEZERLO rows).
FormLayout layoutColumnForm(const QVector<FormField> &pfields, const LayoutMetrics &pm, bool withGrid);

} // namespace kvarta
