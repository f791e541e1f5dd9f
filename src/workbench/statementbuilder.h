#pragma once
// The statement builder of the main window without its widgets: the quick statements of the
// button row, the field list of the chosen table, the SELECT builder of the "Select" page and the
// INSERT of the "Insert" page. Everything works on BuilderState, a plain copy of the texts of the
// controls involved; the window copies the controls' texts in, calls the handler of the same name
// and copies the texts back out.
//
// Editors are held as lists of lines the way a multi-line editor counts them: an empty editor has
// no line at all (see editorLines()). The SELECT list, FROM, GROUP BY and ORDER BY are read from
// and written to their editor's first line.
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

namespace kvarta {

// One position of the builders' field list: the condition inputs last accepted for it, its
// condition text and how many times a condition was accepted (0: none). fieldname gets the
// column names in table order when the list is built; nothing reads it.
struct BuilderField {
    QString fieldname;
    QString operator_;   // text of "Logical operators"
    QString relation;    // text of "Condition"
    QString value1;      // "Value(s)", as typed
    QString value2;
    QString where;       // the condition text
    qint8 counter = 0;
};

// One item of the field list cb_mezok.
struct FieldListItem {
    QString name;
    bool checked = false;
};

// The inputs of the condition builder. A drop-down is held by the index of its selected item,
// -1 when nothing is selected; its text is the item at that index (empty for -1).
struct ConditionInputs {
    int operatorIndex = -1;    // "Logical operators" cb_operator
    bool add = false;          // "Add" cb_plusfelt
    int functionIndex = -1;    // "Functions" cb_func
    int conditionIndex = -1;   // "Condition" cb_feltetel
    QString value1;            // e_ertek1
    QString value2;            // e_ertek2
    bool value2Enabled = true; // e_ertek2 enabled (until "Condition" is first chosen)
    QString conditionText;     // e_felt, display only
};

// Page indexes of pc_command.
enum BuilderPage {
    PageCommand = 0,
    PageSelect = 1,
    PageInsert = 2,
    PageUpdate = 3,
    PageDelete = 4,
    PageOptions = 5,
    PageSaveDatabase = 6,
    PageOpenDatabase = 7,
};

struct BuilderState {
    QString table;                     // cb_tablak: the chosen table, empty when none
    QStringList tableInfo;             // MemoTInfo ("Table Info")

    int activePage = PageCommand;      // pc_command
    bool fieldPanelVisible = false;    // p_fields

    QStringList command;               // m_parancs

    // "Select" page
    QStringList selectSelect;          // m_select_select
    QStringList selectFrom;            // m_select_from
    QStringList selectWhere;           // m_select_where, one condition per line
    QStringList selectGroupby;         // m_select_groupby
    QStringList selectHaving;          // m_select_having (never read)
    QStringList selectOrderby;         // m_select_orderby
    QStringList expressionItems;       // cb_expression
    int expressionIndex = -1;

    // "Insert", "Update", "Delete" pages
    QString insertInto;                // e_insertinto
    QStringList insertFields;          // m_insert_fields
    QStringList insertValues;          // m_insert_values
    QString update;                    // e_update
    QStringList updateSet;             // m_update_set
    QStringList updateWhere;           // m_update_where
    QString deleteFrom;                // e_deletefrom
    QStringList deleteWhere;           // m_delete_where

    // Options page
    bool qualified = false;            // cb_qualified "Use qualified names (Table.Field)"
    bool clearBefore = true;           // cb_clear "Clear command before"

    // Drop-downs of the button row: their current (editable) texts
    QString selectHead;                // cbx_select
    QString alterHead;                 // cbx_alter

    // Field panel
    QVector<FieldListItem> fields;     // cb_mezok, sorted
    int selectedField = -1;            // selected item of cb_mezok, -1 when none
    QVector<BuilderField> wfieldarray; // one record per position of cb_mezok
    ConditionInputs inputs;

    BuilderState();                    // the window's initial state
};

// ---- editor texts ----------------------------------------------------------------------------

// The lines of an editor's text as a multi-line editor counts them: no line for an empty text,
// and a line break at the very end does not start another line. "\r\n" and "\n" both end a line.
QStringList editorLines(const QString &text);
// The text for an editor: the lines joined by "\n".
QString editorText(const QStringList &lines);
// The first line of an editor, empty when it has none.
QString firstLine(const QStringList &lines);
// Replaces the first line (adds it to an editor without lines).
void setFirstLine(QStringList &lines, const QString &text);

namespace builder {

// ---- drop-down contents ----------------------------------------------------------------------

QStringList selectHeadItems();         // cbx_select
QString selectHeadInitialText();       // "SELECT COUNT(*)"
QStringList alterHeadItems();          // cbx_alter
QString alterHeadInitialText();        // "ALTER TABLE akt_table ADD CONSTRAINT"
QStringList functionItems();           // cb_func "Functions"

// ---- the field list --------------------------------------------------------------------------

// Column names from the lines of a CREATE TABLE text as the table cloning builds it: every line
// but the first and the last, read from its second character, at most 40 characters, up to the
// first blank (empty when there is none), plainly upper-cased; "CONSTRAINT" is skipped. In table
// order; fewer than three lines give none.
QStringList fieldNamesFromCloneText(const QStringList &cloneLines);

// A table was chosen in "Tables" (cb_tablakClick). cloneLines: the CREATE TABLE text the table
// cloning built for it (source table, no target, keys included, not executed), empty when it
// built none. Sets table and "Table Info", rebuilds the field list (sorted, unchecked, nothing
// selected) and wfieldarray; every stored condition is discarded. The "Select" page editors and
// the condition inputs are not touched.
void cb_tablakClick(BuilderState &s, const QString &table, const QStringList &cloneLines);

// A new connection (or a failed attempt): the builders forget what they took from the old
// connection's tables - the chosen table, "Table Info", the field list with its stored
// conditions, the expression list and the condition inputs. The statement texts typed or built
// on the pages, the command area, the active page and the options stay.
void forgetTables(BuilderState &s);

// ---- pages -----------------------------------------------------------------------------------

// The page rule, for s.activePage (pc_commandChange): pages 1 to 4 show the field panel, the
// others hide it; page 1 also fills an empty FROM with the table, emptying the SELECT list.
// (The window also moves the FROM editor's cursor to its start.)
void pc_commandChange(BuilderState &s);
// Makes the page active and applies the page rule.
void setActivePage(BuilderState &s, int page);
// "Clear" (sb_clearClick) for the builder's pages: page 0 and page 7 empty the command area;
// page 1 empties the "Select" page editors and cb_expression, unchecks every field and empties
// both value boxes; page 2 empties the "Insert" page; other pages: nothing.
void clearActivePage(BuilderState &s);

// ---- quick statements (each makes page 0 active first) ---------------------------------------

void Label4Click(BuilderState &s);       // "SELECT": chooses "SELECT *" in cbx_select
void cbx_selectClick(BuilderState &s);   // s.selectHead chosen
void cbx_alterClick(BuilderState &s);    // s.alterHead chosen
void LWhereClick(BuilderState &s);       // "WHERE"
void LOrderByClick(BuilderState &s);     // "ORDER BY"
void LInsertClick(BuilderState &s);      // "INSERT"
void LUpdateClick(BuilderState &s);      // "UPDATE"
void LDeleteClick(BuilderState &s);      // "DELETE"

// ---- the SELECT builder ----------------------------------------------------------------------

// The field name as written into statements: "TABLE.NAME" with qualified names on.
QString writtenName(const BuilderState &s, const QString &bareName);

// " SELECT ": adds the selected field to the SELECT list, wrapped in the chosen function.
// Nothing without a selected field.
void l_selectClick(BuilderState &s);
// "ORDER BY" of the "Select" page: adds the selected field to the ORDER BY line.
void l_orderbyClick(BuilderState &s);
// "GROUP BY": derives the GROUP BY line from the SELECT list.
void l_groupbyClick(BuilderState &s);
// "All" (check = true) and "None" (check = false).
void b_allClick(BuilderState &s, bool check);
// "Go": SELECT list from the checked fields, WHERE from the stored conditions.
void b_goClick(BuilderState &s);
// A click on item index of the field list: selects it and shows its record in the condition
// inputs ("Add" is ticked for an AND or OR operator).
void cb_mezokClick(BuilderState &s, int index);

// "&Build": joins the parts of page 1 or 2 into the command area, then makes page 0 active.
void BuildCommand(BuilderState &s);
// "&Exec": builds first while page 1 is active; returns true when it did.
bool BuildBeforeExec(BuilderState &s);

} // namespace builder
} // namespace kvarta
