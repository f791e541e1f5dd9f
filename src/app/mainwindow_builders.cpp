// The main window: the statement and condition builders bound to their controls.
#include "app/mainwindow.h"
#include "app/mainwindow_parts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTextCursor>

#include "app/errorreport.h"
#include "app/windowrunview.h"
#include "catalogue/structurecheck.h"
#include "catalogue/tableclone.h"
#include "catalogue/tda.h"
#include "db/connection.h"
#include "db/query.h"
#include "workbench/conditionbuilder.h"
#include "workbench/statementbuilder.h"

namespace kvarta {

using namespace controls;

// ---------------------------------------------------------------------------------------------
// Statement and condition builders

namespace {

// QPlainTextEdit, and the command area's SqlEditor.
template <typename Editor>
QStringList linesOf(const Editor *m) { return kvarta::editorLines(m->toPlainText()); }

// Both sides go through the same line splitting before they are compared, so an editor whose lines
// already match is left alone. That matters because setPlainText puts the cursor back at the start
// and drops the undo history, which would otherwise happen on each pass of the state through the
// controls.
template <typename Editor>
void setLines(Editor *m, const QStringList &lines)
{
    const QString text = editorText(lines);
    if (linesOf(m) != kvarta::editorLines(text)) m->setPlainText(text);
}

// QLineEdit::setText moves the cursor to the end and drops the selection and undo history, so an
// unchanged field must not be written again.
void setText(QLineEdit *e, const QString &text)
{
    if (e->text() != text) e->setText(text);
}

// An index of -1 is valid here and leaves the box with nothing selected.
void setIndex(QComboBox *c, int index)
{
    if (c->currentIndex() != index) c->setCurrentIndex(index);
}

QStringList itemsOf(const QComboBox *c)
{
    QStringList items;
    for (int i = 0; i < c->count(); ++i) items << c->itemText(i);
    return items;
}

// Items and selected item of a drop-down whose list the builder fills (cb_expression). Text typed
// into its edit field stays while nothing is selected, unless the list was emptied.
void setItems(QComboBox *c, const QStringList &items, int index)
{
    // Read before clear(), which also empties the edit field of an editable box.
    const QString typed = c->currentText();
    const bool replaced = itemsOf(c) != items;
    if (replaced) {
        c->clear();
        c->addItems(items);
    }
    // Needed after a refill even when nothing is to be selected: filling an empty box can make Qt
    // select the first item by itself, and an index of -1 undoes that.
    setIndex(c, index);
    // For example, with "abc" typed and the list changing from two items to three with index -1,
    // "abc" is put back; if the new list has no items, the field ends up blank.
    if (replaced && index < 0 && c->isEditable()) {
        if (items.isEmpty())
            c->clearEditText();
        else
            c->setEditText(typed);
    }
}

// The field list: rebuilt only when its names differ; check marks and the selected item set.
void setFieldList(QListWidget *list, const QVector<FieldListItem> &fields, int selected)
{
    // The count is compared first and the loop stops at the first difference, so item(i) is never
    // asked for a row that does not exist.
    bool same = list->count() == fields.size();
    for (int i = 0; same && i < fields.size(); ++i) same = list->item(i)->text() == fields.at(i).name;
    if (!same) {
        list->clear();
        for (const FieldListItem &f : fields) {
            // Passing the list to the constructor appends the item and makes the list its owner,
            // so nothing here has to delete it.
            auto *item = new QListWidgetItem(f.name, list);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // An item shows a check box only once it has a check state, so one is set even for
            // unchecked fields.
            item->setCheckState(Qt::Unchecked);
        }
    }
    // By now the list has exactly one row per entry of fields, in the same order. Writing only the
    // states that differ avoids needless itemChanged signals.
    for (int i = 0; i < fields.size(); ++i) {
        const Qt::CheckState state = fields.at(i).checked ? Qt::Checked : Qt::Unchecked;
        if (list->item(i)->checkState() != state) list->item(i)->setCheckState(state);
    }
    // Qt keeps the current row and the selection apart: a row can stay current after its selection
    // was cleared. Both are tested, so that such a row is selected again.
    if (selected >= 0 && selected < list->count()) {
        if (list->currentRow() != selected || !list->item(selected)->isSelected()) list->setCurrentRow(selected);
    } else if (!list->selectedItems().isEmpty()) {
        // Reached for -1 or a row past the end. Only the selection goes; the current row may
        // remain.
        list->clearSelection();
    }
}

} // namespace

// Takes a snapshot of the controls by value, so builder functions can work on plain data. Editing
// the result changes nothing on screen until it is handed to applyBuilderState.
BuilderState Tmain_kvarta::builderState() const
{
    BuilderState s;
    s.table = cb_tablak->currentText();
    s.tableInfo = linesOf(MemoTInfo);
    s.activePage = pc_command->currentIndex();
    // isHidden() reports the panel's own flag, whereas isVisible() would also be false while a
    // parent is not shown, and the panel would then be recorded as switched off.
    s.fieldPanelVisible = !p_fields->isHidden();
    s.command = linesOf(m_parancs);

    s.selectSelect = linesOf(m_select_select);
    s.selectFrom = linesOf(m_select_from);
    s.selectWhere = linesOf(m_select_where);
    s.selectGroupby = linesOf(m_select_groupby);
    s.selectHaving = linesOf(m_select_having);
    s.selectOrderby = linesOf(m_select_orderby);
    s.expressionItems = itemsOf(cb_expression);
    s.expressionIndex = cb_expression->currentIndex();

    s.insertInto = e_insertinto->text();
    s.insertFields = linesOf(m_insert_fields);
    s.insertValues = linesOf(m_insert_values);
    s.update = e_update->text();
    s.updateSet = linesOf(m_update_set);
    s.updateWhere = linesOf(m_update_where);
    s.deleteFrom = e_deletefrom->text();
    s.deleteWhere = linesOf(m_delete_where);

    s.qualified = cb_qualified->isChecked();
    s.clearBefore = cb_clear->isChecked();
    s.selectHead = cbx_select->currentText();
    s.alterHead = cbx_alter->currentText();

    s.fields.clear();
    // Entries keep the order of the rows, so selectedField below is an index into both s.fields
    // and the list.
    for (int i = 0; i < cb_mezok->count(); ++i) {
        const QListWidgetItem *item = cb_mezok->item(i);
        s.fields.append(FieldListItem{item->text(), item->checkState() == Qt::Checked});
    }
    const QList<QListWidgetItem *> selected = cb_mezok->selectedItems();
    // Taken from the selection and not from currentRow(), which can still name a row after the
    // selection was cleared. With several rows selected, the first one returned counts; with none,
    // the value is -1.
    s.selectedField = selected.isEmpty() ? -1 : cb_mezok->row(selected.constFirst());
    // This one lives in the window and not in a control, so it has to travel with the state in
    // both directions.
    s.wfieldarray = wfieldarray;

    s.inputs.operatorIndex = cb_operator->currentIndex();
    s.inputs.add = cb_plusfelt->isChecked();
    s.inputs.functionIndex = cb_func->currentIndex();
    s.inputs.conditionIndex = cb_feltetel->currentIndex();
    s.inputs.value1 = e_ertek1->text();
    s.inputs.value2 = e_ertek2->text();
    // Its own state: the whole panel is disabled while no database is connected.
    s.inputs.value2Enabled = e_ertek2->isEnabledTo(p_fields);
    s.inputs.conditionText = e_felt->text();
    return s;
}

// Writes a state back, touching mostly just the controls that differ. Besides the table, the
// qualified and clearBefore settings are not written back either, so a builder function that
// changed them would have no effect on their check boxes.
void Tmain_kvarta::applyBuilderState(const BuilderState &s)
{
    // The table is only read by the builders: cb_tablak is left as it is.
    setLines(MemoTInfo, s.tableInfo);
    setLines(m_parancs, s.command);

    setLines(m_select_select, s.selectSelect);
    setLines(m_select_from, s.selectFrom);
    setLines(m_select_where, s.selectWhere);
    setLines(m_select_groupby, s.selectGroupby);
    setLines(m_select_having, s.selectHaving);
    setLines(m_select_orderby, s.selectOrderby);
    setItems(cb_expression, s.expressionItems, s.expressionIndex);

    setText(e_insertinto, s.insertInto);
    setLines(m_insert_fields, s.insertFields);
    setLines(m_insert_values, s.insertValues);
    setText(e_update, s.update);
    setLines(m_update_set, s.updateSet);
    setLines(m_update_where, s.updateWhere);
    setText(e_deletefrom, s.deleteFrom);
    setLines(m_delete_where, s.deleteWhere);

    setComboText(cbx_select, s.selectHead);
    setComboText(cbx_alter, s.alterHead);

    setFieldList(cb_mezok, s.fields, s.selectedField);
    wfieldarray = s.wfieldarray;

    setIndex(cb_operator, s.inputs.operatorIndex);
    if (cb_plusfelt->isChecked() != s.inputs.add) cb_plusfelt->setChecked(s.inputs.add);
    setIndex(cb_func, s.inputs.functionIndex);
    setIndex(cb_feltetel, s.inputs.conditionIndex);
    setText(e_ertek1, s.inputs.value1);
    setText(e_ertek2, s.inputs.value2);
    if (e_ertek2->isEnabledTo(p_fields) != s.inputs.value2Enabled) e_ertek2->setEnabled(s.inputs.value2Enabled);
    setText(e_felt, s.inputs.conditionText);

    // Last, and without running the page rule again: the state has it applied.
    if (p_fields->isHidden() == s.fieldPanelVisible) p_fields->setVisible(s.fieldPanelVisible);
    if (pc_command->currentIndex() != s.activePage) {
        // The flag is up only while the page is switched, and its former value returns at the end
        // of the block, even on an exception.
        const QScopedValueRollback<bool> applying(m_applyingBuilder, true);
        pc_command->setCurrentIndex(s.activePage);
    }
}

void Tmain_kvarta::cb_tablakClick()
{
    const QString table = cb_tablak->currentText();
    // The CREATE TABLE text of the table, built and not run; none when the server has no such text.
    QStringList cloneLines;
    // An empty table name skips the TableClone call, leaving cloneLines empty. On success the text
    // is picked up from the shared q_sql query straight away, before other code can put another
    // statement there.
    if (!table.isEmpty() && TableClone(table, QString(), false, true)) cloneLines = da().q_sql->sql();
    // The lambda holds table and cloneLines by reference, so it may only run while this call is
    // still in progress.
    withBuilder([&](BuilderState &s) { builder::cb_tablakClick(s, table, cloneLines); });
}

void Tmain_kvarta::pc_commandChange()
{
    BuilderState s = builderState();
    // Must be worked out before the page rule runs, since the rule may fill the FROM part and the
    // test would then fail.
    const bool fillsFrom = s.activePage == PageSelect && firstLine(s.selectFrom).isEmpty();
    builder::pc_commandChange(s);
    applyBuilderState(s);
    // Done only if FROM began with a blank first line; otherwise the user's cursor stays where it
    // was.
    if (fillsFrom) m_select_from->moveCursor(QTextCursor::Start);
}

// The handlers from here on hold no logic of their own: each passes a builder function that edits
// a BuilderState and never sees a widget. New behaviour belongs in those functions.
void Tmain_kvarta::Label4Click() { withBuilder(builder::Label4Click); }
void Tmain_kvarta::cbx_selectClick() { withBuilder(builder::cbx_selectClick); }
void Tmain_kvarta::cbx_alterClick() { withBuilder(builder::cbx_alterClick); }
void Tmain_kvarta::LWhereClick() { withBuilder(builder::LWhereClick); }
void Tmain_kvarta::LOrderByClick() { withBuilder(builder::LOrderByClick); }
void Tmain_kvarta::LInsertClick() { withBuilder(builder::LInsertClick); }
void Tmain_kvarta::LUpdateClick() { withBuilder(builder::LUpdateClick); }
void Tmain_kvarta::LDeleteClick() { withBuilder(builder::LDeleteClick); }
void Tmain_kvarta::l_selectClick() { withBuilder(builder::l_selectClick); }
void Tmain_kvarta::l_orderbyClick() { withBuilder(builder::l_orderbyClick); }
void Tmain_kvarta::l_groupbyClick() { withBuilder(builder::l_groupbyClick); }

void Tmain_kvarta::b_allClick(QObject *sender)
{
    // One handler serves both buttons, so any sender other than b_all, a null one included, means
    // uncheck.
    const bool check = sender == b_all;
    withBuilder([check](BuilderState &s) { builder::b_allClick(s, check); });
}

void Tmain_kvarta::b_goClick() { withBuilder(builder::b_goClick); }

void Tmain_kvarta::cb_mezokClick()
{
    // This is the current row, which can differ from the state's selectedField, and it is -1 when
    // the list has no current row.
    const int index = cb_mezok->currentRow();
    withBuilder([index](BuilderState &s) { builder::cb_mezokClick(s, index); });
}

void Tmain_kvarta::BuildCommand() { withBuilder(builder::BuildCommand); }

// Works on a fresh snapshot that is then thrown away, so asking for a condition leaves the
// controls untouched.
QString Tmain_kvarta::Feltetel(const QString &n) const { return builder::Feltetel(builderState(), n); }

void Tmain_kvarta::b_okfeltClick() { withBuilder(builder::b_okfeltClick); }
void Tmain_kvarta::b_nofeltClick() { withBuilder(builder::b_nofeltClick); }
void Tmain_kvarta::b_cancelfeltClick() { withBuilder(builder::b_cancelfeltClick); }
void Tmain_kvarta::ClearWhere() { withBuilder(builder::ClearWhere); }

void Tmain_kvarta::cb_feltetelClick()
{
    // The index is read from the control here and passed separately from the state, which carries
    // the same box's index in inputs.conditionIndex.
    const int index = cb_feltetel->currentIndex();
    withBuilder([index](BuilderState &s) { builder::cb_feltetelClick(s, index); });
}

void Tmain_kvarta::cb_operatorClick()
{
    const int index = cb_operator->currentIndex();
    withBuilder([index](BuilderState &s) { builder::cb_operatorClick(s, index); });
}

void Tmain_kvarta::AddToWhere(int index)
{
    withBuilder([index](BuilderState &s) { builder::AddToWhere(s, index); });
}


// The field panel of the builders.

void Tmain_kvarta::buildFieldPanel()
{
    // p_command must exist before this runs, and this must run before builderState() or
    // applyBuilderState(), which use the panel's controls without a null check.
    p_fields = panel(p_command, "p_fields");
    p_fields->setFixedWidth(360);
    auto *g = new QGridLayout(p_fields);
    g->setContentsMargins(2, 2, 2, 2);
    g->setVerticalSpacing(2);

    cb_mezok = named(new QListWidget(p_fields), "cb_mezok");
    b_all = pushButton(p_fields, "b_all", QStringLiteral("All"), QStringLiteral("Select all fields"));
    b_none = pushButton(p_fields, "b_none", QStringLiteral("None"), QStringLiteral("Unselect all fields"));
    b_go = pushButton(p_fields, "b_go", QStringLiteral("Go"));
    cb_operator = named(new QComboBox(p_fields), "cb_operator");
    cb_operator->addItems(builder::logicalOperatorItems());
    // Filling the box can select its first item, so it is reset to start with nothing chosen. The
    // builders receive positions and not texts, which ties their logic to the order of
    // logicalOperatorItems(); the same holds for the function and condition boxes below.
    cb_operator->setCurrentIndex(-1);
    cb_plusfelt = checkBox(p_fields, "cb_plusfelt", QStringLiteral("Add"), false);
    cb_func = named(new QComboBox(p_fields), "cb_func");
    cb_func->addItems(builder::functionItems());
    cb_func->setCurrentIndex(-1);
    cb_feltetel = named(new QComboBox(p_fields), "cb_feltetel");
    cb_feltetel->addItems(builder::conditionItems());
    cb_feltetel->setCurrentIndex(-1);
    e_ertek1 = lineEdit(p_fields, "e_ertek1");
    e_ertek2 = lineEdit(p_fields, "e_ertek2");
    b_okfelt = pushButton(p_fields, "b_okfelt", QStringLiteral("OK"), QStringLiteral("Feltétel elfogadása"));
    b_nofelt = pushButton(p_fields, "b_nofelt", QStringLiteral("X"), QStringLiteral("Feltétel törlése"));
    b_cancelfelt = pushButton(p_fields, "b_cancelfelt", QStringLiteral("Cancel"), QStringLiteral("Feltétel törlése"));
    e_felt = lineEdit(p_fields, "e_felt");
    // The user cannot type here; the text arrives through conditionText when a state is applied.
    e_felt->setReadOnly(true);

    auto *listButtons = new QHBoxLayout;
    listButtons->addWidget(b_all);
    listButtons->addWidget(b_none);
    listButtons->addWidget(b_go);
    // The list covers rows 0 to 6 of the left column, leaving row 7 for its buttons and row 8 for
    // e_felt. The right column uses the same rows for its labels and inputs, so adding a row there
    // means changing this span too.
    g->addWidget(cb_mezok, 0, 0, 7, 1);
    g->addLayout(listButtons, 7, 0);
    g->addWidget(label(p_fields, "l_operator", QStringLiteral("Logical operators")), 0, 1);
    auto *op = new QHBoxLayout;
    op->addWidget(cb_operator, 1);
    op->addWidget(cb_plusfelt);
    g->addLayout(op, 1, 1);
    g->addWidget(label(p_fields, "l_func", QStringLiteral("Functions")), 2, 1);
    g->addWidget(cb_func, 3, 1);
    g->addWidget(label(p_fields, "l_feltetel", QStringLiteral("Condition")), 4, 1);
    g->addWidget(cb_feltetel, 5, 1);
    g->addWidget(label(p_fields, "l_ertek", QStringLiteral("Value(s)")), 6, 1);
    auto *values = new QHBoxLayout;
    values->addWidget(e_ertek1);
    values->addWidget(e_ertek2);
    g->addLayout(values, 7, 1);
    auto *okRow = new QHBoxLayout;
    okRow->addWidget(b_okfelt);
    okRow->addWidget(b_nofelt);
    okRow->addWidget(b_cancelfelt);
    g->addLayout(okRow, 8, 1);
    g->addWidget(e_felt, 8, 0);
    g->setColumnStretch(0, 1);
    g->setColumnStretch(1, 1);
}

} // namespace kvarta
