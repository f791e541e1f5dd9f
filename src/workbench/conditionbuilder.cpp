/*
 * Turns the choices and values in a BuilderState into SQL condition text, stores that text in the
 * record of the selected field, and later adds it to a list of WHERE lines. The item lists, the
 * switch that builds the text and the fixed positions in the click functions rely on the same
 * order, so they have to change together. State lives in the BuilderState passed in; selectedField
 * must be a valid index into both fields and wfieldarray before a record is touched.
 */
#include "workbench/conditionbuilder.h"

#include "util/altproc.h"

namespace kvarta {
namespace builder {

namespace {

QString itemText(const QStringList &items, int index)
{
    return index >= 0 && index < items.size() ? items.at(index) : QString();
}

// The comparison symbol of a "Condition" item: its text up to the first blank.
QString symbolOf(const QString &item)
{
    const int blank = item.indexOf(QLatin1Char(' '));
    return blank < 0 ? item : item.left(blank);
}

} // namespace

QStringList conditionItems()
{
    return {QStringLiteral("    (nincs)"),
            QStringLiteral("=   (egyenlő)"),
            QStringLiteral("<>  (nem egyenlő)"),
            QStringLiteral("<   (kisebb)"),
            QStringLiteral("<=  (kisebb, vagy egyenlő)"),
            QStringLiteral(">   (nagyobb)"),
            QStringLiteral(">=  (nagyobb, vagy egyenlő)"),
            QStringLiteral("()  (tól - ig)"),
            QStringLiteral("x%  (szöveg kezdete egyezik)"),
            QStringLiteral("%x% (szöveget tartalmaz)"),
            QStringLiteral("%x  (szöveg vége egyezik)"),
            QStringLiteral("NULL (nincs értéke)"),
            QStringLiteral("NOT NULL (van értéke)")};
}

QStringList logicalOperatorItems()
{
    return {QString(), QStringLiteral(" NOT "), QStringLiteral(" AND "), QStringLiteral(" OR ")};
}

QString quotedValue(const QString &value)
{
    QString v = value;
    // The value it's becomes 'it''s'; an empty value becomes two quotes with nothing between them.
    v.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

QString Feltetel(const QString &n, int conditionIndex, const QString &value1, const QString &value2)
{
    const QStringList items = conditionItems();
    if (n.isEmpty() || conditionIndex < 0 || conditionIndex >= items.size())
        return {};
    // Position 4 gives "<=", so field A with the value 5 becomes A<='5'; the value is quoted even
    // when it is a number.
    const QString symbol = symbolOf(items.at(conditionIndex));
    switch (conditionIndex) {
    case 0:
        return n;
    case 1: case 2: case 3: case 4: case 5: case 6:
        return n + symbol + quotedValue(value1);
    case RangeConditionIndex:
        return n + QStringLiteral(" Between ") + quotedValue(value1) + QStringLiteral(" And ") + quotedValue(value2);
    case 8: case 9: case 10: {
        // With the value ab, "x%" gives the pattern ab% and "%x%" gives %ab%. Quoting comes last,
        // so that the % signs end up inside the quotes.
        QString pattern = symbol;
        pattern.replace(QLatin1Char('x'), value1);
        return n + QStringLiteral(" like ") + quotedValue(pattern);
    }
    case 11:
        return n + QStringLiteral(" IS NULL");
    default:   // 12
        return QStringLiteral(" not ") + n + QStringLiteral(" IS NULL");
    }
}

QString Feltetel(const BuilderState &s, const QString &n)
{
    return Feltetel(n, s.inputs.conditionIndex, s.inputs.value1, s.inputs.value2);
}

void b_okfeltClick(BuilderState &s)
{
    if (s.selectedField < 0 || s.selectedField >= s.fields.size() || s.selectedField >= s.wfieldarray.size())
        return;
    const QString n = writtenName(s, s.fields.at(s.selectedField).name);
    const QString condition = Feltetel(s, n);
    // No selection (-1) gives an empty operator, and then the new condition replaces the stored
    // one even when "Add" is ticked.
    const QString op = itemText(logicalOperatorItems(), s.inputs.operatorIndex);
    BuilderField &record = s.wfieldarray[s.selectedField];
    // With " AND " and "Add", a stored A='1' becomes A='1' AND A='2'.
    if (s.inputs.add && !op.isEmpty())
        record.where += op + condition;
    else
        record.where = condition;
    // The operator is recorded even when the text above was stored without it.
    record.operator_ = op;
    record.relation = itemText(conditionItems(), s.inputs.conditionIndex);
    record.value1 = s.inputs.value1;
    record.value2 = s.inputs.value2;
    // An 8-bit counter, as the record has always kept it.
    record.counter = qint8(quint8(record.counter) + 1);
    s.inputs.conditionText = record.where;
}

void b_nofeltClick(BuilderState &s)
{
    if (s.selectedField < 0 || s.selectedField >= s.fields.size() || s.selectedField >= s.wfieldarray.size())
        return;
    ClearWhere(s);
    BuilderField &record = s.wfieldarray[s.selectedField];
    // Saved first because the assignment overwrites the whole record; only the name is put back,
    // so the counter starts over too.
    const QString fieldname = record.fieldname;
    record = BuilderField();
    record.fieldname = fieldname;
    s.inputs.conditionText.clear();
}

void b_cancelfeltClick(BuilderState &s)
{
    ClearWhere(s);
}

void ClearWhere(BuilderState &s)
{
    s.inputs.operatorIndex = -1;
    s.inputs.functionIndex = -1;
    s.inputs.conditionIndex = -1;
    s.inputs.value1.clear();
    s.inputs.value2.clear();
}

void cb_feltetelClick(BuilderState &s, int index)
{
    s.inputs.conditionIndex = index;
    s.inputs.value2Enabled = index == RangeConditionIndex;
    if (!s.inputs.value2Enabled)
        s.inputs.value2.clear();
}

void cb_operatorClick(BuilderState &s, int index)
{
    s.inputs.operatorIndex = index;
    // Positions 2 and 3 are " AND " and " OR " in logicalOperatorItems().
    if (index == 2 || index == 3)
        s.inputs.add = true;
}

void AddToWhere(QStringList &whereLines, const BuilderField &record)
{
    QString text = record.where;
    // A condition stored with "Add" into an empty record already begins with its operator and goes
    // in unchanged. Otherwise, after a first line, B='2' accepted once becomes " AND B='2'";
    // accepted twice or more it is put in parentheses, so that an OR inside it does not reach the
    // lines before it.
    if (!whereLines.isEmpty() && text.left(4) != QLatin1String(" AND") && text.left(3) != QLatin1String(" OR")) {
        if (record.counter < 2)
            text = QStringLiteral(" AND ") + text;
        else
            text = QStringLiteral(" AND (") + text + QLatin1Char(')');
    }
    if (FindInStrings(text, whereLines, false, true, 1) < 0)
        whereLines.append(text);
}

void AddToWhere(BuilderState &s, int index)
{
    if (index < 0 || index >= s.wfieldarray.size())
        return;
    AddToWhere(s.selectWhere, s.wfieldarray.at(index));
}

} // namespace builder
} // namespace kvarta
