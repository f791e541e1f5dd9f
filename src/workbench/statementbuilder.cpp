/*
 * Turns clicks in a statement builder into lines of SQL text, with everything held in one
 * BuilderState that the handlers change in place. Choosing a table fills the field list and one
 * condition record per position; the field, function and condition handlers then write the SELECT
 * page's editors, and BuildCommand joins these into the command area. The quick statements skip
 * the editors and write the command area directly. Many handlers act on the active page, the
 * selected field or the chosen function, so the order in which they run matters: a page has to be
 * active before it is cleared or built.
 */
#include "workbench/statementbuilder.h"

#include <algorithm>

#include "util/altproc.h"
#include "workbench/conditionbuilder.h"

namespace kvarta {

namespace {

// Has to match the word inside the texts of alterHeadItems() and alterHeadInitialText(), since
// cbx_alterClick finds the place for the table name by it.
const QString kTablePlaceholder = QStringLiteral("akt_table");

bool isBlank(const QString &line)
{
    return TrimBlanks(line).isEmpty();
}

// Needs a valid selection, because at() must not be given -1; callers test hasSelectedField first.
QString selectedName(const BuilderState &s)
{
    return s.fields.at(s.selectedField).name;
}

bool hasSelectedField(const BuilderState &s)
{
    return s.selectedField >= 0 && s.selectedField < s.fields.size();
}

// Appends the non-blank lines of an editor, the first one after its keyword.
void appendPart(QStringList &to, const QStringList &editor, const QString &keyword)
{
    // The keyword goes to the first line that is not blank, wherever it stands, so an editor
    // holding only blank lines adds nothing, not even its keyword.
    bool first = true;
    for (const QString &line : editor) {
        if (isBlank(line))
            continue;
        to.append(first ? keyword + line : line);
        first = false;
    }
}

} // namespace

// Only the two drop-down texts need setting here; the other members start from the defaults in
// their declarations.
BuilderState::BuilderState()
    : selectHead(builder::selectHeadInitialText())
    , alterHead(builder::alterHeadInitialText())
{
}

QStringList editorLines(const QString &text)
{
    // Splitting an empty text would give one empty line, where an editor without text has to count
    // as having none.
    if (text.isEmpty())
        return {};
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // "a\n" splits into "a" and "", and the last part is dropped, leaving one line; "\n" alone
    // leaves one empty line.
    QStringList lines = t.split(QLatin1Char('\n'));
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// An empty list and a list with one empty line both give an empty text, so the difference between
// them is lost on the way through editorLines. firstLine returns an empty string for either.
QString editorText(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n'));
}

QString firstLine(const QStringList &lines)
{
    return lines.isEmpty() ? QString() : lines.first();
}

void setFirstLine(QStringList &lines, const QString &text)
{
    if (lines.isEmpty())
        lines.append(text);
    else
        lines[0] = text;
}

namespace builder {

QStringList selectHeadItems()
{
    return {QStringLiteral("SELECT *"), QStringLiteral("SELECT"), QStringLiteral("SELECT COUNT (*) DARAB"),
            QStringLiteral("SELECT MAX ( ) MAXIKA"), QStringLiteral("SELECT MIN ( ) MINIKE"),
            QStringLiteral("SELECT DISTINCT")};
}

// This text is not one of selectHeadItems(); the drop-down's text is held as a string, not as an
// index, so it need not be.
QString selectHeadInitialText()
{
    return QStringLiteral("SELECT COUNT(*)");
}

QStringList alterHeadItems()
{
    return {QStringLiteral("ALTER TABLE akt_table ADD"), QStringLiteral("ALTER TABLE akt_table ALTER   TYPE"),
            QStringLiteral("ALTER TABLE akt_table ADD CONSTRAINT")};
}

QString alterHeadInitialText()
{
    return QStringLiteral("ALTER TABLE akt_table ADD CONSTRAINT");
}

QStringList functionItems()
{
    return {QString(), QStringLiteral("COUNT(*)"), QStringLiteral("SUM"), QStringLiteral("MIN"),
            QStringLiteral("MAX"), QStringLiteral("DISTINCT"), QStringLiteral("SUBSTR"), QStringLiteral("LOWER"),
            QString()};
}

// ---- the field list --------------------------------------------------------------------------

QStringList fieldNamesFromCloneText(const QStringList &cloneLines)
{
    // For ",ID INTEGER" the part read is "ID INTEGER", its blank is at 2 and the name is "ID". A
    // line without a blank in that part still adds an empty name. With an empty list the upper
    // bound is -1 and the loop does not run.
    QStringList names;
    for (int i = 1; i < cloneLines.size() - 1; ++i) {
        const QString part = cloneLines.at(i).mid(1, 40);
        const int blank = part.indexOf(QLatin1Char(' '));
        const QString name = PlainUpper(blank < 0 ? QString() : part.left(blank));
        if (name != QLatin1String("CONSTRAINT"))
            names.append(name);
    }
    return names;
}

void cb_tablakClick(BuilderState &s, const QString &table, const QStringList &cloneLines)
{
    s.table = table;
    s.tableInfo = cloneLines;
    s.fields.clear();
    s.wfieldarray.clear();
    s.selectedField = -1;
    for (const QString &name : fieldNamesFromCloneText(cloneLines)) {
        // A sorted list: each name goes after the ones that do not sort after it.
        const auto at = std::upper_bound(s.fields.begin(), s.fields.end(), name,
                                         [](const QString &n, const FieldListItem &item) {
                                             return QString::compare(n, item.name, Qt::CaseInsensitive) < 0;
                                         });
        s.fields.insert(at, FieldListItem{name, false});
        // Records are appended in table order while the names above are sorted, so the two lists
        // match in length and position but not by name. Columns ID, CODE give the fields CODE, ID,
        // yet fieldname in record 0 is ID. Look records up by list position.
        BuilderField record;
        record.fieldname = name;
        s.wfieldarray.append(record);
    }
}

void forgetTables(BuilderState &s)
{
    // Resetting from a fresh state keeps the defaults of the inputs, such as -1 for the indexes
    // and an enabled second value, in one place.
    const BuilderState fresh;
    s.table.clear();
    s.tableInfo.clear();
    s.fields.clear();
    s.selectedField = -1;
    s.wfieldarray.clear();
    s.expressionItems.clear();
    s.expressionIndex = -1;
    s.inputs = fresh.inputs;
}

// ---- pages -----------------------------------------------------------------------------------

void pc_commandChange(BuilderState &s)
{
    switch (s.activePage) {
    case PageSelect:
        s.fieldPanelVisible = true;
        // A FROM line that already has text is left alone together with the SELECT list, so
        // switching pages does not lose a statement in progress. With no table chosen FROM stays
        // empty, and the SELECT line is emptied each time this rule runs.
        if (firstLine(s.selectFrom).isEmpty()) {
            setFirstLine(s.selectSelect, QString());
            setFirstLine(s.selectFrom, s.table);
        }
        break;
    case PageInsert:
    case PageUpdate:
    case PageDelete:
        s.fieldPanelVisible = true;
        break;
    default:
        s.fieldPanelVisible = false;
        break;
    }
}

void setActivePage(BuilderState &s, int page)
{
    // The page rule reads activePage, so it has to be set first.
    s.activePage = page;
    pc_commandChange(s);
}

void clearActivePage(BuilderState &s)
{
    switch (s.activePage) {
    case PageCommand:
    case PageOpenDatabase:
        s.command.clear();
        break;
    case PageSelect:
        s.selectSelect = QStringList{QString()};
        s.selectFrom = QStringList{QString()};
        s.selectGroupby = QStringList{QString()};
        s.selectOrderby = QStringList{QString()};
        s.selectHaving = QStringList{QString()};
        s.selectWhere.clear();
        s.expressionItems.clear();
        s.expressionIndex = -1;
        // Only the check marks go. The stored conditions in wfieldarray stay, and a later
        // b_goClick processes them again.
        b_allClick(s, false);
        s.inputs.value1.clear();
        s.inputs.value2.clear();
        break;
    case PageInsert:
        s.insertFields.clear();
        s.insertValues.clear();
        s.insertInto.clear();
        break;
    default:
        break;
    }
}

// ---- quick statements ------------------------------------------------------------------------

void Label4Click(BuilderState &s)
{
    // Relies on "SELECT *" being the first item of the list.
    s.selectHead = selectHeadItems().first();
    cbx_selectClick(s);
}

void cbx_selectClick(BuilderState &s)
{
    // The page is switched before clearing because clearActivePage empties whichever page is
    // active; the other way round, the SELECT page's editors could be wiped instead of the command
    // area.
    setActivePage(s, PageCommand);
    if (s.clearBefore)
        clearActivePage(s);
    s.command << s.selectHead << QStringLiteral(" FROM ") + s.table;
}

void cbx_alterClick(BuilderState &s)
{
    setActivePage(s, PageCommand);
    clearActivePage(s);
    // replace() changes the string in place, so it works on a copy; alterHead keeps its
    // placeholder for the next table.
    QString head = s.alterHead;
    s.command << head.replace(kTablePlaceholder, s.table);
}

void LWhereClick(BuilderState &s)
{
    // Nothing is cleared here, so the line continues the statement already in the command area.
    setActivePage(s, PageCommand);
    s.command << QStringLiteral("WHERE ");
}

void LOrderByClick(BuilderState &s)
{
    setActivePage(s, PageCommand);
    s.command << QStringLiteral("ORDER BY ");
}

void LInsertClick(BuilderState &s)
{
    // Clears the command area whatever clearBefore says, unlike cbx_selectClick, since a whole new
    // statement follows.
    setActivePage(s, PageCommand);
    clearActivePage(s);
    s.command << QStringLiteral("INSERT INTO ") + s.table + QStringLiteral(" ( ) ") << QStringLiteral("VALUES ( );");
}

void LUpdateClick(BuilderState &s)
{
    setActivePage(s, PageCommand);
    clearActivePage(s);
    s.command << QStringLiteral("UPDATE ") + s.table << QStringLiteral("SET =") << QStringLiteral("WHERE ")
              << QStringLiteral(";");
}

void LDeleteClick(BuilderState &s)
{
    setActivePage(s, PageCommand);
    clearActivePage(s);
    s.command << QStringLiteral("DELETE FROM ") + s.table << QStringLiteral("WHERE ") << QStringLiteral(";");
}

// ---- the SELECT builder ----------------------------------------------------------------------

QString writtenName(const BuilderState &s, const QString &bareName)
{
    return s.qualified ? s.table + QLatin1Char('.') + bareName : bareName;
}

void l_selectClick(BuilderState &s)
{
    if (!hasSelectedField(s))
        return;
    FieldListItem &item = s.fields[s.selectedField];
    item.checked = true;
    const QString bare = item.name;
    const QString name = writtenName(s, bare);

    QString line = firstLine(s.selectSelect);
    QString result = name;
    // Any item but the empty first one counts as a function (the empty last one too).
    const QStringList functions = functionItems();
    const int f = s.inputs.functionIndex;
    const bool withFunction = f > 0 && f < functions.size();
    if (withFunction) {
        line.replace(name, QString());
        const QString func = functions.at(f);
        // With qualified names on, SUM of PRICE in ORDERS becomes "SUM(ORDERS.PRICE) SUM_PRICE".
        // The alias uses the bare name because an unquoted alias cannot contain a dot.
        if (func == QLatin1String("DISTINCT"))
            result = func + QLatin1Char(' ') + name;
        else if (func == QLatin1String("COUNT(*)"))
            result = func + QStringLiteral(" COUNT_") + bare;
        else
            result = func + QLatin1Char('(') + name + QStringLiteral(") ") + func + QLatin1Char('_') + bare;
    }

    bool put = false;
    if (line.isEmpty() || line == QLatin1String("*")) {
        line = result;
        put = true;
    } else if (!(line.startsWith(result + QLatin1Char(','))
                 && line.contains(QLatin1Char(',') + result + QLatin1Char(',')))) {
        // SQL wants DISTINCT directly after SELECT, so this item goes to the front of the list
        // instead of the end.
        if (withFunction && functions.at(f) == QLatin1String("DISTINCT"))
            line = result + QStringLiteral(", ") + line;
        else
            line = line + QLatin1Char(',') + result;
        put = true;
    }
    setFirstLine(s.selectSelect, line);

    if (put && withFunction)
        s.expressionItems.append(result.left(result.indexOf(QLatin1Char(' '))));
    // Back to the empty first item, so a function applies to one field only and the next one is
    // added plain.
    s.inputs.functionIndex = 0;
}

void l_orderbyClick(BuilderState &s)
{
    if (!hasSelectedField(s))
        return;
    // The trailing blank takes part in the duplicate test below: "ID " is not found in "ID2 ".
    // Adding A and then B gives "A ,B ".
    const QString entry = writtenName(s, selectedName(s)) + QLatin1Char(' ');
    const QString groupBy = firstLine(s.selectGroupby);
    if (!groupBy.isEmpty() && !groupBy.contains(entry))
        return;
    const QString line = firstLine(s.selectOrderby);
    if (line.isEmpty())
        setFirstLine(s.selectOrderby, entry);
    else if (!line.contains(entry))
        setFirstLine(s.selectOrderby, line + QLatin1Char(',') + entry);
}

void l_groupbyClick(BuilderState &s)
{
    // The old line goes first, so a SELECT list without a parenthesis ends with no GROUP BY at
    // all.
    s.selectGroupby.clear();
    const QString select = firstLine(s.selectSelect);
    if (!select.contains(QLatin1Char('(')))
        return;
    // Items with a parenthesis count as function calls and the rest become the grouping: "A,SUM(B)
    // SUM_B" gives "A". If nothing is left, one empty line is added, which BuildCommand skips.
    QStringList kept;
    for (const QString &item : select.split(QLatin1Char(',')))
        if (!item.contains(QLatin1Char('(')))
            kept.append(item);
    s.selectGroupby.append(kept.join(QLatin1Char(',')));
}

void b_allClick(BuilderState &s, bool check)
{
    for (FieldListItem &item : s.fields)
        item.checked = check;
}

void b_goClick(BuilderState &s)
{
    // Decided before the loop, which itself ticks fields through l_selectClick. An empty field
    // list counts as all checked and gives "*".
    const bool allChecked = std::all_of(s.fields.cbegin(), s.fields.cend(),
                                        [](const FieldListItem &item) { return item.checked; });
    if (firstLine(s.selectFrom) != s.table)
        setFirstLine(s.selectFrom, s.table);
    s.selectSelect.clear();
    if (allChecked)
        s.selectSelect.append(s.qualified ? s.table + QStringLiteral(".*") : QStringLiteral("*"));
    s.selectWhere.clear();
    for (int i = 0; i < s.fields.size(); ++i) {
        if (s.fields.at(i).checked && !allChecked) {
            // l_selectClick works on the selected field, so the selection is moved along and ends
            // on the last checked field. It also resets the function, so a chosen function reaches
            // only the first checked field. With A and C checked out of A, B, C and no function,
            // the line grows from "A" to "A,C".
            s.selectedField = i;
            l_selectClick(s);
        }
        if (i < s.wfieldarray.size() && s.wfieldarray.at(i).counter > 0)
            AddToWhere(s, i);
    }
}

void cb_mezokClick(BuilderState &s, int index)
{
    // An index outside either list leaves the selection and the inputs as they were.
    if (index < 0 || index >= s.fields.size() || index >= s.wfieldarray.size())
        return;
    s.selectedField = index;
    const BuilderField &record = s.wfieldarray.at(index);
    // An empty text shows as no selection.
    s.inputs.conditionIndex = record.relation.isEmpty() ? -1 : int(conditionItems().indexOf(record.relation));
    const int op = record.operator_.isEmpty() ? -1 : int(logicalOperatorItems().indexOf(record.operator_));
    s.inputs.value1 = record.value1;
    s.inputs.value2 = record.value2;
    s.inputs.conditionText = record.where;
    // The operator index is handed over rather than stored here, and only after the other inputs
    // hold the record's values.
    cb_operatorClick(s, op);
}

void BuildCommand(BuilderState &s)
{
    s.command.clear();
    if (s.activePage == PageSelect) {
        // A GROUP BY line that is already filled in is kept; it is derived only when it is blank
        // and the SELECT list contains a parenthesis.
        if (firstLine(s.selectSelect).contains(QLatin1Char('(')) && isBlank(firstLine(s.selectGroupby)))
            l_groupbyClick(s);
        appendPart(s.command, s.selectSelect, QStringLiteral("Select "));
        appendPart(s.command, s.selectFrom, QStringLiteral("From "));
        appendPart(s.command, s.selectWhere, QStringLiteral("Where "));
        appendPart(s.command, s.selectGroupby, QStringLiteral("Group By "));
        appendPart(s.command, s.selectOrderby, QStringLiteral("Order by "));
    } else if (s.activePage == PageInsert) {
        s.command << QStringLiteral("Insert Into ") + s.insertInto + QStringLiteral(" (");
        s.command << s.insertFields;
        s.command << QStringLiteral(") VALUES ( ");
        s.command << s.insertValues;
        s.command << QStringLiteral(")");
    }
    setActivePage(s, PageCommand);
}

bool BuildBeforeExec(BuilderState &s)
{
    // BuildCommand empties the command area before it looks at the page, so without this test
    // executing from the command page would discard the statement typed there.
    if (s.activePage != PageSelect)
        return false;
    BuildCommand(s);
    return true;
}

} // namespace builder
} // namespace kvarta
