// The condition builder without a window: the condition of every "Condition" item, accepting,
// removing and cancelling conditions, and how "Go" puts them into the WHERE editor.
#include <QtTest>

#include "workbench/conditionbuilder.h"
#include "workbench/statementbuilder.h"

using namespace kvarta;
using namespace kvarta::builder;

namespace {

// The values are positions in logicalOperatorItems(), so Or = 3 stands for " OR ". NoOp is the
// combo box with no selection, which differs from choosing the empty item at position 0.
enum Op { NoOp = -1, EmptyOp = 0, Not = 1, And = 2, Or = 3 };

// Table T with the fields AGE, CITY, NAME (in list order).
BuilderState tState()
{
    BuilderState s;
    // The columns are declared as NAME, AGE, CITY, while the field list comes out as AGE, CITY,
    // NAME. Tests therefore look positions up by name instead of counting columns in the
    // statement.
    cb_tablakClick(s, "T", {"CREATE TABLE T (", " NAME VARCHAR (40)", ",AGE INTEGER", ",CITY VARCHAR (20)", ")"});
    return s;
}

// The result is also the position of the field's record, because fields and wfieldarray run in
// parallel. An unknown name gives -1, which the callers do not check, so tests must use field
// names of table T.
int indexOf(const BuilderState &s, const QString &name)
{
    for (int i = 0; i < s.fields.size(); ++i)
        if (s.fields.at(i).name == name) return i;
    return -1;
}

// Picks the field, chooses the inputs the way the user does and presses "OK".
void accept(BuilderState &s, const QString &field, int condition, const QString &v1, const QString &v2 = {},
            int op = NoOp)
{
    // The field comes first because the later clicks and "OK" work on the selected field. The
    // condition has to be chosen before the values are typed: cb_feltetelClick enables or disables
    // the second value and empties it for everything but the range.
    cb_mezokClick(s, indexOf(s, field));
    // Without an operator the click is left out altogether, so the operator and "Add" keep
    // whatever the state held before. Clicking AND or OR would also tick "Add".
    if (op != NoOp) cb_operatorClick(s, op);
    cb_feltetelClick(s, condition);
    s.inputs.value1 = v1;
    // A disabled input cannot be typed into, so v2 is dropped unless the range condition has just
    // enabled it.
    if (s.inputs.value2Enabled) s.inputs.value2 = v2;
    b_okfeltClick(s);
}

// The reference points into the state's own array. Fetch it after the click under test, and do not
// hold it across code that may change or replace the array.
const BuilderField &record(const BuilderState &s, const QString &field)
{
    return s.wfieldarray.at(indexOf(s, field));
}

} // namespace

// The window's handlers are plain functions on a BuilderState, so a test sets inputs, calls the
// handlers in the order of the user's clicks and compares the state. Tests build their own state
// and share nothing, so they can run in any order.
class TestConditionBuilder : public QObject {
    Q_OBJECT

private slots:
    void items()
    {
        // The blanks around the operators are part of the contract: the chosen item is joined as
        // it is between two conditions, so "NAME='A'" and "NAME='B'" become "NAME='A' OR
        // NAME='B'".
        QCOMPARE(logicalOperatorItems(), QStringList({"", " NOT ", " AND ", " OR "}));
        // The order matters as much as the wording. Conditions are chosen by position, from 0 for
        // "(nincs)" to 12 for "NOT NULL", and the text of the chosen item is stored in the
        // record's relation.
        QCOMPARE(conditionItems(),
                 QStringList({"    (nincs)", "=   (egyenlő)", "<>  (nem egyenlő)", "<   (kisebb)",
                              "<=  (kisebb, vagy egyenlő)", ">   (nagyobb)", ">=  (nagyobb, vagy egyenlő)",
                              "()  (tól - ig)", "x%  (szöveg kezdete egyezik)", "%x% (szöveget tartalmaz)",
                              "%x  (szöveg vége egyezik)", "NULL (nincs értéke)", "NOT NULL (van értéke)"}));
    }

    // The columns are the arguments of Feltetel in order: field name, position in
    // conditionItems(), first and second value. The last column is the SQL text expected from
    // them.
    void conditionText_data()
    {
        QTest::addColumn<QString>("n");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("condition");
        // No selection (-1) and the item "(nincs)" (0) are different cases: the first gives no
        // text at all, the second gives the bare field name.
        QTest::newRow("none selected") << "NAME" << -1 << "A" << "" << "";
        QTest::newRow("(nincs)") << "NAME" << 0 << "A" << "" << "NAME";
        QTest::newRow("=") << "NAME" << 1 << "A" << "" << "NAME='A'";
        QTest::newRow("<>") << "NAME" << 2 << "A" << "" << "NAME<>'A'";
        // Values are quoted whatever the field's type, so a number typed for AGE also arrives as a
        // string literal.
        QTest::newRow("<") << "AGE" << 3 << "5" << "" << "AGE<'5'";
        QTest::newRow("<=") << "AGE" << 4 << "5" << "" << "AGE<='5'";
        QTest::newRow(">") << "AGE" << 5 << "5" << "" << "AGE>'5'";
        // The second value "x" must leave no trace here, because only the range at position 7 uses
        // it.
        QTest::newRow(">=") << "AGE" << 6 << "5" << "x" << "AGE>='5'";
        QTest::newRow("range") << "AGE" << 7 << "1" << "5" << "AGE Between '1' And '5'";
        QTest::newRow("starts with") << "NAME" << 8 << "Ki" << "" << "NAME like 'Ki%'";
        QTest::newRow("contains") << "NAME" << 9 << "Ki" << "" << "NAME like '%Ki%'";
        QTest::newRow("ends with") << "NAME" << 10 << "Ki" << "" << "NAME like '%Ki'";
        // The value itself consists of the letter that marks the place in the pattern. Putting it
        // in must not replace letters of the value again, so "xx" ends up once between the two
        // percent signs.
        QTest::newRow("only the symbol's x is replaced") << "NAME" << 9 << "xx" << "" << "NAME like '%xx%'";
        QTest::newRow("NULL") << "NAME" << 11 << "A" << "" << "NAME IS NULL";
        // The negation stands before the field name and the text begins with a blank. That blank
        // shows up again as a double blank when a prefix is put before the condition.
        QTest::newRow("NOT NULL") << "NAME" << 12 << "A" << "" << " not NAME IS NULL";
        QTest::newRow("qualified NOT NULL") << "T.NAME" << 12 << "" << "" << " not T.NAME IS NULL";
        QTest::newRow("empty value") << "NAME" << 1 << "" << "" << "NAME=''";
        QTest::newRow("value as typed, blanks kept") << "NAME" << 1 << " a b " << "" << "NAME=' a b '";
        // An empty field name wins over the position: neither a comparison nor "(nincs)" produces
        // any text without a field.
        QTest::newRow("empty field name") << "" << 1 << "A" << "" << "";
        QTest::newRow("empty field name, (nincs)") << "" << 0 << "A" << "" << "";
        // A quote inside a value is doubled, so the statement stays well quoted.
        QTest::newRow("quote doubled") << "NAME" << 1 << "O'Brien" << "" << "NAME='O''Brien'";
        // The value has four quotes and each is doubled, which makes eight; the two enclosing
        // quotes bring the literal to ten.
        QTest::newRow("every quote doubled") << "NAME" << 2 << "'a''b'" << "" << "NAME<>'''a''''b'''";
        QTest::newRow("quotes in both range values") << "NAME" << 7 << "A'" << "'Z" << "NAME Between 'A''' And '''Z'";
        QTest::newRow("quote in a pattern") << "NAME" << 10 << "'s" << "" << "NAME like '%''s'";
        // One quote doubled makes two, and the enclosing pair makes the four quotes expected here.
        QTest::newRow("lone quote") << "NAME" << 1 << "'" << "" << "NAME=''''";
    }
    void conditionText()
    {
        QFETCH(QString, n);
        QFETCH(int, position);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, condition);
        QCOMPARE(Feltetel(n, position, a, b), condition);
    }

    // One or more acceptances on one field: the stored condition, inputs and counter.
    void accepting_data()
    {
        QTest::addColumn<bool>("qualified");
        QTest::addColumn<QVariantList>("steps");   // each: {condition, value1, value2, operator, add}
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("counter");
        // The second value is the last parameter because most steps have none, but in the list it
        // stands third. accepting() reads the list by position: 0 condition, 1 and 2 the values, 3
        // operator, 4 "Add".
        auto step = [](int c, const QString &v1, int op, bool add, const QString &v2 = {}) {
            return QVariant(QVariantList{c, v1, v2, op, add});
        };
        // Text is appended only when "Add" is ticked and a non-empty operator is chosen; otherwise
        // the new condition replaces the stored one. The counter goes up either way, since it
        // counts acceptances and not the conditions in the text.
        QTest::newRow("NAME='A' OR NAME='B'") << false
                                              << QVariantList{step(1, "A", NoOp, false), step(1, "B", Or, true)}
                                              << "NAME='A' OR NAME='B'" << 2;
        QTest::newRow("AND appends") << false << QVariantList{step(1, "A", NoOp, false), step(2, "B", And, true)}
                                     << "NAME='A' AND NAME<>'B'" << 2;
        QTest::newRow("NOT with Add appends too") << false
                                                  << QVariantList{step(1, "A", NoOp, false), step(1, "B", Not, true)}
                                                  << "NAME='A' NOT NAME='B'" << 2;
        // The stored text holds one condition while the counter is 2. A change that derives the
        // counter from the text would break this row.
        QTest::newRow("Add without an operator replaces")
            << false << QVariantList{step(1, "A", NoOp, false), step(1, "B", EmptyOp, true)} << "NAME='B'" << 2;
        QTest::newRow("operator without Add replaces")
            << false << QVariantList{step(1, "A", NoOp, false), step(1, "B", Not, false)} << "NAME='B'" << 2;
        QTest::newRow("no Condition: empty, still counted") << false << QVariantList{step(-1, "A", NoOp, false)} << ""
                                                            << 1;
        QTest::newRow("(nincs): the bare name") << false << QVariantList{step(0, "A", NoOp, false)} << "NAME" << 1;
        QTest::newRow("NOT NULL") << false << QVariantList{step(12, "", NoOp, false)} << " not NAME IS NULL" << 1;
        QTest::newRow("qualified NOT NULL") << true << QVariantList{step(12, "", NoOp, false)}
                                            << " not T.NAME IS NULL" << 1;
        QTest::newRow("qualified range") << true << QVariantList{step(7, "1", NoOp, false, "5")}
                                         << "T.NAME Between '1' And '5'" << 1;
        // Appending does not check whether there is anything to append to, so the operator is put
        // after an empty text and the condition begins with " AND ".
        QTest::newRow("empty first, then AND") << false
                                               << QVariantList{step(-1, "", NoOp, false), step(1, "B", And, true)}
                                               << " AND NAME='B'" << 2;
        QTest::newRow("quote in the value") << false << QVariantList{step(1, "O'Brien", NoOp, false)}
                                            << "NAME='O''Brien'" << 1;
    }
    void accepting()
    {
        QFETCH(bool, qualified);
        QFETCH(QVariantList, steps);
        QFETCH(QString, where);
        QFETCH(int, counter);
        BuilderState s = tState();
        s.qualified = qualified;
        QVariantList last;
        for (const QVariant &v : steps) {
            last = v.toList();
            // The inputs are written directly instead of through cb_operatorClick, which would
            // tick "Add" for AND and OR by itself. In this way each step decides on the operator
            // and "Add" separately.
            cb_mezokClick(s, indexOf(s, "NAME"));
            s.inputs.add = last.at(4).toBool();
            s.inputs.operatorIndex = last.at(3).toInt();
            cb_feltetelClick(s, last.at(0).toInt());
            // The values are set after cb_feltetelClick because that call empties the second value
            // for conditions other than the range.
            s.inputs.value1 = last.at(1).toString();
            s.inputs.value2 = last.at(2).toString();
            b_okfeltClick(s);
        }
        const BuilderField &r = record(s, "NAME");
        QCOMPARE(r.where, where);
        // The counter is a qint8; the cast gives QCOMPARE two operands of the same type and makes
        // a failure print a number.
        QCOMPARE(int(r.counter), counter);
        // The text shown in the inputs must follow the whole stored condition, including parts
        // accepted earlier, and not just the last step.
        QCOMPARE(s.inputs.conditionText, where);
        const int op = last.at(3).toInt();
        // The record keeps the item's text and not its position. No selection is stored as an
        // empty string, the same as the empty item.
        QCOMPARE(r.operator_, op < 0 ? QString() : logicalOperatorItems().at(op));
        const int c = last.at(0).toInt();
        QCOMPARE(r.relation, c < 0 ? QString() : conditionItems().at(c));
        QCOMPARE(r.value1, last.at(1).toString());   // as typed, quotes not doubled
        QCOMPARE(r.value2, last.at(2).toString());
        // Accepting on NAME must not touch the records of the other fields: a counter of 0 means
        // that nothing was accepted there.
        for (const char *other : {"AGE", "CITY"}) QCOMPARE(record(s, other).counter, qint8(0));
    }

    void removingACondition()
    {
        BuilderState s = tState();
        accept(s, "AGE", 7, "1", "5");
        accept(s, "NAME", 1, "A");
        // Accepting NAME left that field selected, so AGE has to be picked again before its
        // condition can be removed.
        cb_mezokClick(s, indexOf(s, "AGE"));
        // This is a copy taken before the removal, because the record itself is about to be reset
        // and its field name is the part that must survive.
        const QString fieldname = record(s, "AGE").fieldname;
        // The function and "Add" get values that differ from a fresh state, so the checks below
        // can tell a reset input from one that was never set.
        s.inputs.functionIndex = 2;
        s.inputs.add = true;
        b_nofeltClick(s);
        const BuilderField &r = record(s, "AGE");
        QVERIFY(r.where.isEmpty() && r.operator_.isEmpty() && r.relation.isEmpty() && r.value1.isEmpty()
                && r.value2.isEmpty());
        QCOMPARE(r.counter, qint8(0));
        QCOMPARE(r.fieldname, fieldname);
        QCOMPARE(s.inputs.conditionText, QString());
        QCOMPARE(s.inputs.conditionIndex, -1);
        QCOMPARE(s.inputs.functionIndex, -1);
        QCOMPARE(s.inputs.value1, QString());
        QVERIFY(s.inputs.add);   // "Add" is not an input that is reset
        QCOMPARE(record(s, "NAME").where, QStringLiteral("NAME='A'"));
        b_goClick(s);
        // With AGE removed, NAME supplies the first line and so gets no AND before it.
        QCOMPARE(s.selectWhere, QStringList{"NAME='A'"});
    }

    void cancelResetsOnlyTheInputs()
    {
        BuilderState s = tState();
        // The OR click ticks "Add", which is why "Add" is still set after the cancel and why the
        // stored text begins with the operator.
        accept(s, "AGE", 7, "1", "5", Or);
        s.inputs.functionIndex = 3;
        // The marker text is one that no condition could produce, so finding it afterwards proves
        // that cancelling leaves the shown text alone.
        s.inputs.conditionText = "shown";
        b_cancelfeltClick(s);
        QCOMPARE(s.inputs.operatorIndex, -1);
        QCOMPARE(s.inputs.functionIndex, -1);
        QCOMPARE(s.inputs.conditionIndex, -1);
        QCOMPARE(s.inputs.value1, QString());
        QCOMPARE(s.inputs.value2, QString());
        QVERIFY(s.inputs.add);
        QCOMPARE(s.inputs.conditionText, QStringLiteral("shown"));
        // The first acceptance already had "Add" and an operator: the text begins with it.
        QCOMPARE(record(s, "AGE").where, QStringLiteral(" OR AGE Between '1' And '5'"));
        // Cancelling works on the inputs only; the accepted condition and its counter stay as they
        // were.
        QCOMPARE(record(s, "AGE").counter, qint8(1));
    }

    void secondValueOnlyForTheRange_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("enabled");
        // The loop starts at -1 to include the combo box without a selection, and it follows the
        // size of the list, so a new condition is covered without a new row.
        for (int p = -1; p < conditionItems().size(); ++p)
            QTest::addRow("position %d", p) << p << (p == RangeConditionIndex);
    }
    void secondValueOnlyForTheRange()
    {
        QFETCH(int, position);
        QFETCH(bool, enabled);
        BuilderState s;
        s.inputs.value1 = "1";
        s.inputs.value2 = "5";
        // The flag starts as the opposite of the expected result. A handler that did nothing would
        // therefore fail for every position.
        s.inputs.value2Enabled = !enabled;
        cb_feltetelClick(s, position);
        QCOMPARE(s.inputs.conditionIndex, position);
        QCOMPARE(s.inputs.value2Enabled, enabled);
        // Leaving the range empties the second value as well as disabling it, so a stale "5"
        // cannot be carried into another condition. The first value is kept.
        QCOMPARE(s.inputs.value2, enabled ? QStringLiteral("5") : QString());
        QCOMPARE(s.inputs.value1, QStringLiteral("1"));
    }

    void operatorTicksAdd_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<bool>("addBefore");
        QTest::addColumn<bool>("addAfter");
        // Both starting values are needed to show that the empty item and NOT leave "Add" alone,
        // while AND and OR set it. No operator ever clears it.
        for (bool before : {false, true}) {
            QTest::addRow("empty item, Add %d", before) << int(EmptyOp) << before << before;
            QTest::addRow("NOT, Add %d", before) << int(Not) << before << before;
            QTest::addRow("AND, Add %d", before) << int(And) << before << true;
            QTest::addRow("OR, Add %d", before) << int(Or) << before << true;
        }
    }
    void operatorTicksAdd()
    {
        QFETCH(int, op);
        QFETCH(bool, addBefore);
        QFETCH(bool, addAfter);
        BuilderState s;
        s.inputs.add = addBefore;
        cb_operatorClick(s, op);
        QCOMPARE(s.inputs.operatorIndex, op);
        QCOMPARE(s.inputs.add, addAfter);
    }

    void addToWhere_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("counter");
        QTest::addColumn<QStringList>("linesAfter");
        // The first line is taken over unchanged, even when the counter is above 1, because there
        // is nothing to join it to and no neighbour that could change its meaning.
        QTest::newRow("first line: no prefix") << QStringList() << "A='1'" << 1 << QStringList{"A='1'"};
        QTest::newRow("first line: no parentheses either")
            << QStringList() << "A='1' OR A='2'" << 2 << QStringList{"A='1' OR A='2'"};
        QTest::newRow("after a line: AND") << QStringList{"A='1'"} << "B='2'" << 1
                                           << QStringList{"A='1'", " AND B='2'"};
        // A counter above 1 means the text may hold several conditions. Without the parentheses
        // AND would bind tighter than the OR inside, giving (A='1' AND B='2') OR B='3'.
        QTest::newRow("counter 2: AND (...)") << QStringList{"A='1'"} << "B='2' OR B='3'" << 2
                                              << QStringList{"A='1'", " AND (B='2' OR B='3')"};
        // Text that already begins with " AND " or " OR " brings its own link, so it gets neither
        // prefix nor parentheses, even with a counter of 2.
        QTest::newRow("begins with AND: unchanged") << QStringList{"A='1'"} << " AND B='2'" << 2
                                                    << QStringList{"A='1'", " AND B='2'"};
        QTest::newRow("begins with AND, first line: unchanged") << QStringList() << " AND B='2'" << 2
                                                                << QStringList{" AND B='2'"};
        QTest::newRow("begins with OR: unchanged") << QStringList{"A='1'"} << " OR B='2'" << 1
                                                   << QStringList{"A='1'", " OR B='2'"};
        // The test for an existing operator respects case, so the lower-case text gets a prefix.
        // Its own leading blank follows the blank of the prefix, hence the double blank.
        QTest::newRow("begins with a lower-case and: prefixed") << QStringList{"A='1'"} << " and B='2'" << 1
                                                                << QStringList{"A='1'", " AND  and B='2'"};
        QTest::newRow("NOT NULL after a line") << QStringList{"A='1'"} << " not B IS NULL" << 1
                                               << QStringList{"A='1'", " AND  not B IS NULL"};
        // The comparison is made with the finished line: "B='2'" first becomes " AND B='2'" and
        // that matches the existing line when case is ignored.
        QTest::newRow("same line ignoring case: not added")
            << QStringList{"A='1'", " and b='2'"} << "B='2'" << 1 << QStringList{"A='1'", " and b='2'"};
        QTest::newRow("unprefixed text, same line") << QStringList{" and a='1'"} << " AND A='1'" << 1
                                                   << QStringList{" and a='1'"};
        // Only a whole line counts as a duplicate; a longer line that merely contains the
        // condition does not stop it from being added.
        QTest::newRow("a line that only contains it: added") << QStringList{"A='1'", " AND B='2' OR C=1"} << "B='2'"
                                                             << 1
                                                             << QStringList{"A='1'", " AND B='2' OR C=1", " AND B='2'"};
        // An empty condition is still written as a line, and as the next rows show, that line
        // counts when the prefix of the following one is decided.
        QTest::newRow("empty condition first") << QStringList() << "" << 1 << QStringList{""};
        QTest::newRow("empty condition after a line") << QStringList{"A='1'"} << "" << 1
                                                      << QStringList{"A='1'", " AND "};
        QTest::newRow("an empty first line counts as a line") << QStringList{""} << "B='2'" << 1
                                                              << QStringList{"", " AND B='2'"};
    }
    void addToWhere()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, where);
        QFETCH(int, counter);
        QFETCH(QStringList, linesAfter);
        BuilderField r;
        r.where = where;
        r.counter = qint8(counter);
        // The list is changed in place. It is the test's own copy of the fetched column, so
        // comparing it with the expected lines is enough.
        AddToWhere(lines, r);
        QCOMPARE(lines, linesAfter);
    }

    // "Go" turns the stored conditions into WHERE lines, in list order.
    void goWritesTheConditions_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QStringList>("where");
        // NAME is accepted before AGE in this scenario, yet AGE comes first: the order of the
        // field list decides and not the order of the clicks.
        QTest::newRow("two fields, one condition each") << "two" << QStringList{"AGE>'30'", " AND NAME like 'K%'"};
        QTest::newRow("second field accepted twice") << "twice"
                                                     << QStringList{"AGE>'30'", " AND (NAME='A' OR NAME='B')"};
        QTest::newRow("first field accepted twice") << "firstTwice" << QStringList{"AGE>'30' OR AGE<'5'"};
        QTest::newRow("after X the field adds nothing") << "removed" << QStringList{"NAME like 'K%'"};
        QTest::newRow("empty condition first") << "emptyFirst" << QStringList{"", " AND NAME like 'K%'"};
        // CITY with "(nincs)" gives " AND CITY". The NAME record then holds "city", whose finished
        // line " AND city" matches it and is dropped.
        QTest::newRow("same line twice, ignoring case") << "same" << QStringList{"AGE>'30'", " AND CITY"};
        QTest::newRow("qualified names") << "qualified"
                                         << QStringList{"T.AGE Between '1' And '5'", " AND  not T.NAME IS NULL"};
    }
    void goWritesTheConditions()
    {
        QFETCH(QString, scenario);
        QFETCH(QStringList, where);
        BuilderState s = tState();
        // The old line must be gone afterwards in every scenario: "Go" rebuilds the list and does
        // not append to it.
        s.selectWhere = {"old"};
        if (scenario == "two") {
            accept(s, "NAME", 8, "K");
            accept(s, "AGE", 5, "30");
        } else if (scenario == "twice") {
            accept(s, "AGE", 5, "30");
            accept(s, "NAME", 1, "A");
            accept(s, "NAME", 1, "B", {}, Or);
        } else if (scenario == "firstTwice") {
            accept(s, "AGE", 5, "30");
            accept(s, "AGE", 3, "5", {}, Or);
        } else if (scenario == "removed") {
            accept(s, "NAME", 8, "K");
            accept(s, "AGE", 5, "30");
            // AGE is still the selected field from the acceptance just above, so this removes its
            // condition and not the one on NAME.
            b_nofeltClick(s);
        } else if (scenario == "emptyFirst") {
            accept(s, "NAME", 8, "K");
            accept(s, "AGE", -1, "30");
        } else if (scenario == "same") {
            accept(s, "AGE", 5, "30");
            accept(s, "CITY", 0, "");
            // A later position whose condition reads the same but for case.
            s.wfieldarray[indexOf(s, "NAME")].where = "city";
            // The record is filled by hand, so the counter has to be raised too; at 0 it would
            // look like a field without an accepted condition.
            s.wfieldarray[indexOf(s, "NAME")].counter = 1;
        } else if (scenario == "qualified") {
            // The switch is set before any field is picked, so that both conditions are built with
            // the table name in front.
            s.qualified = true;
            accept(s, "NAME", 12, "");
            accept(s, "AGE", 7, "1", "5");
        }
        b_goClick(s);
        QCOMPARE(s.selectWhere, where);
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The class is declared in a
// source file with Q_OBJECT, which is why its generated moc code is included below.
QTEST_GUILESS_MAIN(TestConditionBuilder)
#include "tst_conditionbuilder.moc"
