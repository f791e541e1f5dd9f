// The statement builder without a window: field list from the CREATE TABLE text, the page rule,
// the quick statements, the SELECT builder and the joined statement; the built texts also run
// on a real embedded Firebird database.
#include <QtTest>
#include <memory>

#include "catalogue/tableclone.h"
#include "catalogue/tda.h"
#include "db/dataaccess.h"
#include "db/query.h"
#include "testsupport.h"
#include "workbench/conditionbuilder.h"
#include "workbench/scriptsplitter.h"
#include "workbench/statementbuilder.h"

using namespace kvarta;
using namespace kvarta::builder;

namespace {

// Drives the statement builder through its event functions on a plain BuilderState and compares
// the texts left in it. Choosing a table cuts its CREATE TABLE text into a field list and
// condition records; clicks then fill the parts of the "Select" page, and building joins them into
// the command area and returns to page 0. Everything passes through the one state, so a test may
// also set its members directly. The last test runs such texts on a database. This constant is the
// ORDERS text many tests start from: three columns and a key line.
const QStringList kOrdersClone = {"CREATE TABLE ORDERS (", " ID INTEGER NOT NULL ", ",PRICE FLOAT",
                                  ",CUSTOMER VARCHAR (40) CHARACTER SET UTF8",
                                  ",Constraint Pk_ORDERS Primary Key (ID)", ")"};

// Positions in functionItems(), with -1 for no selection. The list holds an empty text both at 0
// and at 8, so the two need separate names.
enum FunctionIndex { NoFunction = -1, EmptyFirst = 0, Count = 1, Sum = 2, Min = 3, Max = 4, Distinct = 5,
                     EmptyLast = 8 };

// Gives the position in the field list, which is sorted by name: in ORDERS, CUSTOMER is 0, ID 1
// and PRICE 2. The match is case-sensitive, and an unknown name gives -1, the value selectedField
// also has when nothing is selected.
int indexOf(const BuilderState &s, const QString &name)
{
    for (int i = 0; i < s.fields.size(); ++i)
        if (s.fields.at(i).name == name) return i;
    return -1;
}

// The names must be in the field list, because the result of indexOf is used as an index without a
// test for -1. Fields checked before stay checked.
void check(BuilderState &s, const QStringList &names)
{
    for (const QString &n : names) s.fields[indexOf(s, n)].checked = true;
}

// Names come in list order, whatever the order in which they were checked, so expected lists are
// alphabetical.
QStringList checkedNames(const BuilderState &s)
{
    QStringList r;
    for (const FieldListItem &f : s.fields)
        if (f.checked) r << f.name;
    return r;
}

// ORDERS chosen in "Tables": field list CUSTOMER, ID, PRICE.
BuilderState ordersState()
{
    BuilderState s;
    cb_tablakClick(s, QStringLiteral("ORDERS"), kOrdersClone);
    return s;
}

} // namespace

class TestStatementBuilder : public QObject {
    Q_OBJECT

private slots:
    void dropDownContents()
    {
        QCOMPARE(selectHeadItems(), QStringList({"SELECT *", "SELECT", "SELECT COUNT (*) DARAB", "SELECT MAX ( ) MAXIKA",
                                                 "SELECT MIN ( ) MINIKE", "SELECT DISTINCT"}));
        QCOMPARE(alterHeadItems(), QStringList({"ALTER TABLE akt_table ADD", "ALTER TABLE akt_table ALTER   TYPE",
                                                "ALTER TABLE akt_table ADD CONSTRAINT"}));
        QCOMPARE(functionItems(), QStringList({"", "COUNT(*)", "SUM", "MIN", "MAX", "DISTINCT", "SUBSTR", "LOWER", ""}));
        const BuilderState s;
        // The initial head is a text of its own and none of the six drop-down items: the nearest
        // one reads "SELECT COUNT (*) DARAB".
        QCOMPARE(s.selectHead, QStringLiteral("SELECT COUNT(*)"));
        QCOMPARE(s.alterHead, QStringLiteral("ALTER TABLE akt_table ADD CONSTRAINT"));
        QCOMPARE(s.activePage, int(PageCommand));
        QVERIFY(!s.fieldPanelVisible);
        QVERIFY(!s.qualified);
        QVERIFY(s.clearBefore);
    }

    void editorLinesLikeAMemo_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty editor has no line") << "" << QStringList();
        QTest::newRow("one line") << "A" << QStringList{"A"};
        // A line break ends a line and does not open a new one, so the final one adds nothing.
        // That is why a text of one break alone gives one empty line, while an empty text gives
        // none.
        QTest::newRow("final break starts no line") << "A\n" << QStringList{"A"};
        QTest::newRow("blank line kept") << "A\n\nB" << QStringList{"A", "", "B"};
        QTest::newRow("CR LF") << "A\r\nB\r\n" << QStringList{"A", "B"};
        QTest::newRow("a lone break is one empty line") << "\n" << QStringList{""};
    }
    void editorLinesLikeAMemo()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(editorLines(text), lines);
    }

    void fieldListFromCloneText_data()
    {
        QTest::addColumn<QStringList>("clone");
        QTest::addColumn<QStringList>("items");        // sorted, as the list shows them
        QTest::addColumn<QStringList>("fieldnames");   // the records, in table order
        QTest::newRow("key line is not a field") << kOrdersClone << QStringList{"CUSTOMER", "ID", "PRICE"}
                                                 << QStringList{"ID", "PRICE", "CUSTOMER"};
        QTest::newRow("no column lines") << QStringList{"CREATE TABLE T (", ")"} << QStringList() << QStringList();
        QTest::newRow("no text") << QStringList() << QStringList() << QStringList();
        // Only the letters a to z are upper-cased: név becomes NéV and Kod becomes KOD. In the
        // sorted list KOD moves to the front.
        QTest::newRow("lower case and accents: plain upper-casing")
            << QStringList{"CREATE TABLE T (", " név VARCHAR (10)", ",Kod INTEGER", ")"} << QStringList{"KOD", "NéV"}
            << QStringList{"NéV", "KOD"};
        const QString a39(39, QLatin1Char('A')), a40(40, QLatin1Char('A'));
        // The blank that ends a name must be among the first 40 characters. After 39 letters it is
        // the 40th and the name is taken; after 40 letters it is the 41st, so the name comes out
        // empty. The field is still listed, and the empty name sorts first.
        QTest::newRow("name must end within 40 characters")
            << QStringList{"CREATE TABLE T (", " " + a39 + " INTEGER", "," + a40 + " INTEGER", ")"}
            << QStringList{"", a39} << QStringList{a39, ""};
        QTest::newRow("cut at the first blank") << QStringList{"CREATE TABLE T (", " MY COL INTEGER", ")"}
                                                << QStringList{"MY"} << QStringList{"MY"};
        // The word must be matched whole: CONSTRAINTS only starts like it and is an ordinary
        // column. The first line after the head is tested as well, although it begins with a blank
        // and not with a comma.
        QTest::newRow("constraint in any case, any line")
            << QStringList{"CREATE TABLE T (", " constraint X", ",B INTEGER", ",CONSTRAINTS INTEGER", ")"}
            << QStringList{"B", "CONSTRAINTS"} << QStringList{"B", "CONSTRAINTS"};
    }
    void fieldListFromCloneText()
    {
        QFETCH(QStringList, clone);
        QFETCH(QStringList, items);
        QFETCH(QStringList, fieldnames);
        BuilderState s;
        cb_tablakClick(s, QStringLiteral("T"), clone);
        QStringList shown, recorded;
        for (const FieldListItem &f : s.fields) {
            shown << f.name;
            QVERIFY(!f.checked);
        }
        for (const BuilderField &r : s.wfieldarray) {
            recorded << r.fieldname;
            QVERIFY(r.where.isEmpty() && r.relation.isEmpty() && r.operator_.isEmpty() && r.counter == 0);
        }
        QCOMPARE(shown, items);
        QCOMPARE(recorded, fieldnames);
        QCOMPARE(s.tableInfo, clone);
        QCOMPARE(s.table, QStringLiteral("T"));
    }

    // A new connection: the table, its fields, stored conditions, expressions and condition inputs
    // are forgotten; the statement texts, the page and the options stay, and "Go" then builds
    // nothing from the old table.
    void newConnectionForgetsTables()
    {
        BuilderState s = ordersState();
        setActivePage(s, PageSelect);
        s.qualified = true;
        check(s, {"CUSTOMER"});
        cb_mezokClick(s, indexOf(s, "CUSTOMER"));
        // Index 1 is "=". The click only chooses the relation; b_okfeltClick then joins field,
        // relation and value1 into the record, and b_goClick writes the records' conditions into
        // the WHERE text.
        cb_feltetelClick(s, 1);
        s.inputs.value1 = "A";
        b_okfeltClick(s);
        b_goClick(s);
        s.expressionItems = {"COUNT(ID)"};
        s.expressionIndex = 0;
        s.command = {"SELECT 1 FROM RDB$DATABASE"};
        // A copy by value, taken before the call, so that the parts meant to survive can be
        // compared with what they were.
        const BuilderState before = s;

        forgetTables(s);
        const BuilderState fresh;
        QCOMPARE(s.table, QString());
        QCOMPARE(s.tableInfo, QStringList());
        QCOMPARE(s.fields.size(), 0);
        QCOMPARE(s.wfieldarray.size(), 0);
        QCOMPARE(s.selectedField, -1);
        QCOMPARE(s.expressionItems, QStringList());
        QCOMPARE(s.expressionIndex, -1);
        QCOMPARE(s.inputs.conditionIndex, fresh.inputs.conditionIndex);
        QCOMPARE(s.inputs.value1, QString());
        QCOMPARE(s.inputs.conditionText, QString());
        QCOMPARE(s.selectSelect, before.selectSelect);
        QCOMPARE(s.selectFrom, QStringList{"ORDERS"});
        QCOMPARE(s.selectWhere, before.selectWhere);
        QCOMPARE(s.command, before.command);
        QCOMPARE(s.activePage, int(PageSelect));
        QVERIFY(s.fieldPanelVisible && s.qualified);

        // With the table name and the records gone, "Go" can write no condition, and its FROM
        // becomes one empty line instead of ORDERS.
        b_goClick(s);
        QCOMPARE(s.selectWhere, QStringList());
        QCOMPARE(s.selectFrom, QStringList{QString()});
    }

    // Conditions and checks of the first table are gone, the "Select" page is kept, and "Go"
    // then writes no WHERE.
    void secondTableDiscardsConditions()
    {
        BuilderState s = ordersState();
        setActivePage(s, PageSelect);
        check(s, {"CUSTOMER"});
        cb_mezokClick(s, indexOf(s, "CUSTOMER"));
        cb_feltetelClick(s, 1);
        s.inputs.value1 = "A";
        b_okfeltClick(s);
        b_goClick(s);
        QCOMPARE(s.selectWhere, QStringList{"CUSTOMER='A'"});

        cb_tablakClick(s, "ITEMS", {"CREATE TABLE ITEMS (", " CUSTOMER INTEGER", ",QTY INTEGER", ")"});
        QCOMPARE(s.selectedField, -1);
        QCOMPARE(checkedNames(s), QStringList());
        for (const BuilderField &r : s.wfieldarray) QVERIFY(r.counter == 0 && r.where.isEmpty());
        QCOMPARE(s.selectWhere, QStringList{"CUSTOMER='A'"});   // untouched until "Go"
        QCOMPARE(s.selectFrom, QStringList{"ORDERS"});
        check(s, {"QTY"});
        b_goClick(s);
        QCOMPARE(s.selectWhere, QStringList());
        QCOMPARE(s.selectFrom, QStringList{"ITEMS"});
        QCOMPARE(s.selectSelect, QStringList{"QTY"});
    }

    void pageRule_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("from");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QStringList>("fromAfter");
        QTest::addColumn<QStringList>("selectAfter");
        // Two lines, so that a row can show that page 1 empties the first line only and leaves the
        // rest.
        const QStringList sel{"CUSTOMER,ID", "second"};
        for (int p : {0, 5, 6, 7})
            QTest::addRow("page %d hides", p) << p << QStringList() << false << QStringList() << sel;
        for (int p : {2, 3, 4})
            QTest::addRow("page %d shows", p) << p << QStringList() << true << QStringList() << sel;
        // The table name is written only where FROM has nothing in its first line, and the first
        // line of the select list is emptied in the same step. With a FROM already there both
        // stay, so returning to the page does not lose what was built.
        QTest::newRow("page 1 fills an editor without lines") << 1 << QStringList() << true << QStringList{"ORDERS"}
                                                               << QStringList{"", "second"};
        QTest::newRow("page 1 fills an empty first line") << 1 << QStringList{"", "x"} << true
                                                          << QStringList{"ORDERS", "x"} << QStringList{"", "second"};
        QTest::newRow("page 1 keeps a FROM") << 1 << QStringList{"OTHER"} << true << QStringList{"OTHER"} << sel;
        QTest::newRow("page 1: a blank is not empty") << 1 << QStringList{" "} << true << QStringList{" "} << sel;
    }
    void pageRule()
    {
        QFETCH(int, page);
        QFETCH(QStringList, from);
        QFETCH(bool, visible);
        QFETCH(QStringList, fromAfter);
        QFETCH(QStringList, selectAfter);
        BuilderState s = ordersState();
        s.fieldPanelVisible = !visible;
        s.selectFrom = from;
        s.selectSelect = {"CUSTOMER,ID", "second"};
        setActivePage(s, page);
        QCOMPARE(s.activePage, page);
        QCOMPARE(s.fieldPanelVisible, visible);
        QCOMPARE(s.selectFrom, fromAfter);
        QCOMPARE(s.selectSelect, selectAfter);
    }

    void quickStatements_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("clearBefore");
        QTest::addColumn<QString>("head");   // the drop-down's text where one is chosen
        QTest::addColumn<QStringList>("command");
        const QString before = QStringLiteral("old line");
        // clearBefore matters to the SELECT rows: when set, the statement replaces the old line,
        // and when unset, it is added below it.
        QTest::newRow("SELECT label") << "Label4" << "ORDERS" << true << "" << QStringList{"SELECT *", " FROM ORDERS"};
        QTest::newRow("SELECT label, not cleared") << "Label4" << "ORDERS" << false << ""
                                                   << QStringList{before, "SELECT *", " FROM ORDERS"};
        QTest::newRow("SELECT head") << "cbx_select" << "ORDERS" << true << "SELECT COUNT (*) DARAB"
                                     << QStringList{"SELECT COUNT (*) DARAB", " FROM ORDERS"};
        QTest::newRow("SELECT head appends without clear")
            << "cbx_select" << "ORDERS" << false << "SELECT DISTINCT"
            << QStringList{before, "SELECT DISTINCT", " FROM ORDERS"};
        QTest::newRow("SELECT head, initial text, no table")
            << "cbx_select" << "" << true << "SELECT COUNT(*)" << QStringList{"SELECT COUNT(*)", " FROM "};
        // ALTER replaces the old line although clearBefore is false, and akt_table in the head
        // gives way to the table name. The run of blanks must stay, as it is the place for the
        // column name.
        QTest::newRow("ALTER keeps three blanks") << "cbx_alter" << "ORDERS" << false
                                                  << "ALTER TABLE akt_table ALTER   TYPE"
                                                  << QStringList{"ALTER TABLE ORDERS ALTER   TYPE"};
        QTest::newRow("ALTER, every placeholder") << "cbx_alter" << "T" << true << "akt_table akt_table ADD"
                                                  << QStringList{"T T ADD"};
        // These two add to the statement being typed, so they keep the old line even with
        // clearBefore set.
        QTest::newRow("WHERE adds") << "LWhere" << "ORDERS" << true << "" << QStringList{before, "WHERE "};
        QTest::newRow("ORDER BY adds") << "LOrderBy" << "ORDERS" << true << "" << QStringList{before, "ORDER BY "};
        QTest::newRow("INSERT") << "LInsert" << "ORDERS" << false << ""
                                << QStringList{"INSERT INTO ORDERS ( ) ", "VALUES ( );"};
        // The lines have fixed places that can be completed afterwards: 1 is SET, 2 is WHERE and 3
        // the closing ";". The Firebird test below fills them by these indexes.
        QTest::newRow("UPDATE") << "LUpdate" << "ORDERS" << false << ""
                                << QStringList{"UPDATE ORDERS", "SET =", "WHERE ", ";"};
        QTest::newRow("DELETE") << "LDelete" << "ORDERS" << false << ""
                                << QStringList{"DELETE FROM ORDERS", "WHERE ", ";"};
        QTest::newRow("DELETE, no table") << "LDelete" << "" << false << ""
                                          << QStringList{"DELETE FROM ", "WHERE ", ";"};
    }
    void quickStatements()
    {
        QFETCH(QString, trigger);
        QFETCH(QString, table);
        QFETCH(bool, clearBefore);
        QFETCH(QString, head);
        QFETCH(QStringList, command);
        BuilderState s;
        s.table = table;
        s.clearBefore = clearBefore;
        s.command = {"old line"};
        s.selectHead = s.alterHead = head;
        setActivePage(s, PageSelect);     // starts elsewhere: the statement goes to page 0
        // Read after the page change, because that writes the table into an empty FROM; taken
        // earlier, the later comparison would fail for that reason alone.
        const QStringList selectPage = s.selectFrom;
        // A misspelt trigger name calls nothing, leaves "old line" and the "Select" page as they
        // are, and so fails in the comparisons.
        if (trigger == "Label4") Label4Click(s);
        else if (trigger == "cbx_select") cbx_selectClick(s);
        else if (trigger == "cbx_alter") cbx_alterClick(s);
        else if (trigger == "LWhere") LWhereClick(s);
        else if (trigger == "LOrderBy") LOrderByClick(s);
        else if (trigger == "LInsert") LInsertClick(s);
        else if (trigger == "LUpdate") LUpdateClick(s);
        else if (trigger == "LDelete") LDeleteClick(s);
        QCOMPARE(s.command, command);
        QCOMPARE(s.activePage, int(PageCommand));
        QVERIFY(!s.fieldPanelVisible);
        QCOMPARE(s.selectFrom, selectPage);   // "Clear" acted on page 0 only
        if (trigger == "Label4") QCOMPARE(s.selectHead, QStringLiteral("SELECT *"));
    }

    void addToSelectList_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("qualified");
        QTest::addColumn<int>("function");
        QTest::addColumn<QStringList>("expressionsBefore");
        QTest::addColumn<QString>("lineAfter");
        QTest::addColumn<QStringList>("expressions");
        const QStringList none;
        QTest::newRow("empty line") << "" << "PRICE" << false << int(NoFunction) << none << "PRICE" << none;
        // The star goes, as named fields take its place. Function index 0 acts like no selection:
        // no brackets, no alias and no expression item.
        QTest::newRow("star replaced") << "*" << "PRICE" << false << int(EmptyFirst) << none << "PRICE" << none;
        QTest::newRow("appended without blank") << "CUSTOMER" << "PRICE" << false << int(NoFunction) << none
                                                << "CUSTOMER,PRICE" << none;
        QTest::newRow("qualified") << "CUSTOMER" << "PRICE" << true << int(NoFunction) << none
                                   << "CUSTOMER,ORDERS.PRICE" << none;
        // A function wraps the field and adds an alias made of both names, SUM_PRICE; the
        // expression list gets the call without the alias.
        QTest::newRow("SUM with alias") << "CUSTOMER" << "PRICE" << false << int(Sum) << none
                                        << "CUSTOMER,SUM(PRICE) SUM_PRICE" << QStringList{"SUM(PRICE)"};
        // A dot would not be allowed in a plain alias, so the table prefix goes inside the
        // brackets only.
        QTest::newRow("qualified SUM: alias from the bare name")
            << "ORDERS.CUSTOMER" << "PRICE" << true << int(Sum) << none
            << "ORDERS.CUSTOMER,SUM(ORDERS.PRICE) SUM_PRICE" << QStringList{"SUM(ORDERS.PRICE)"};
        QTest::newRow("COUNT(*) with COUNT_ alias") << "CUSTOMER" << "PRICE" << false << int(Count) << none
                                                    << "CUSTOMER,COUNT(*) COUNT_PRICE" << QStringList{"COUNT(*)"};
        // DISTINCT is valid only right after SELECT, so it goes to the front of the line, where
        // the other functions are appended. The expression list gets the bare word.
        QTest::newRow("DISTINCT in front") << "CUSTOMER,ID" << "PRICE" << false << int(Distinct) << none
                                           << "DISTINCT PRICE, CUSTOMER,ID" << QStringList{"DISTINCT"};
        QTest::newRow("DISTINCT into an empty line") << "" << "PRICE" << false << int(Distinct) << none
                                                     << "DISTINCT PRICE" << QStringList{"DISTINCT"};
        QTest::newRow("function removes the plain name first")
            << "CUSTOMER,PRICE,ID" << "PRICE" << false << int(Max) << none << "CUSTOMER,,ID,MAX(PRICE) MAX_PRICE"
            << QStringList{"MAX(PRICE)"};
        // The plain PRICE is taken out first, which leaves the line empty, so the new entry is
        // written without a comma. The expression is added below the ones already there.
        QTest::newRow("function on a line holding only the name")
            << "PRICE" << "PRICE" << false << int(Min) << QStringList{"SUM(ID)"} << "MIN(PRICE) MIN_PRICE"
            << QStringList{"SUM(ID)", "MIN(PRICE)"};
        QTest::newRow("removal is case-sensitive") << "price" << "PRICE" << false << int(Min) << none
                                                   << "price,MIN(PRICE) MIN_PRICE" << QStringList{"MIN(PRICE)"};
        QTest::newRow("at the start and inside: not added")
            << "PRICE,ID,PRICE,CUSTOMER" << "PRICE" << false << int(NoFunction) << none << "PRICE,ID,PRICE,CUSTOMER"
            << none;
        QTest::newRow("only at the start: added again") << "PRICE,ID" << "PRICE" << false << int(NoFunction) << none
                                                        << "PRICE,ID,PRICE" << none;
        QTest::newRow("only inside: added again") << "ID,PRICE,CUSTOMER" << "PRICE" << false << int(NoFunction)
                                                  << none << "ID,PRICE,CUSTOMER,PRICE" << none;
        QTest::newRow("the empty last function item is a function")
            << "CUSTOMER" << "PRICE" << false << int(EmptyLast) << none << "CUSTOMER,(PRICE) _PRICE"
            << QStringList{"(PRICE)"};
    }
    void addToSelectList()
    {
        QFETCH(QString, line);
        QFETCH(QString, field);
        QFETCH(bool, qualified);
        QFETCH(int, function);
        QFETCH(QStringList, expressionsBefore);
        QFETCH(QString, lineAfter);
        QFETCH(QStringList, expressions);
        BuilderState s = ordersState();
        s.qualified = qualified;
        s.selectSelect = {line, "second line"};
        s.expressionItems = expressionsBefore;
        s.inputs.functionIndex = function;
        // Sets the selection directly instead of calling cb_mezokClick, which would also load the
        // field's record into the condition inputs.
        s.selectedField = indexOf(s, field);
        l_selectClick(s);
        QCOMPARE(s.selectSelect, QStringList({lineAfter, "second line"}));
        QCOMPARE(s.expressionItems, expressions);
        // The chosen function is used up by one click, so that the next field is added plain
        // unless a function is picked again.
        QCOMPARE(s.inputs.functionIndex, 0);
        QCOMPARE(checkedNames(s), QStringList{field});
    }

    void selectedFieldNeeded()
    {
        // Nothing is selected after a table has been chosen, so selectedField is -1 and the four
        // functions must return before they use it as an index. The chosen SUM also stays, whereas
        // a successful add would reset it.
        BuilderState s = ordersState();
        s.selectSelect = {"CUSTOMER"};
        s.selectOrderby = {"ID "};
        s.inputs.functionIndex = Sum;
        l_selectClick(s);
        l_orderbyClick(s);
        b_okfeltClick(s);
        b_nofeltClick(s);
        QCOMPARE(s.selectSelect, QStringList{"CUSTOMER"});
        QCOMPARE(s.selectOrderby, QStringList{"ID "});
        QCOMPARE(s.inputs.functionIndex, int(Sum));
        for (const BuilderField &r : s.wfieldarray) QCOMPARE(r.counter, qint8(0));
    }

    void addToOrderBy_data()
    {
        QTest::addColumn<QStringList>("orderBy");
        QTest::addColumn<QStringList>("groupBy");
        QTest::addColumn<bool>("qualified");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("orderByAfter");
        // An ORDER BY entry ends in a blank, and this blank is part of the comparison: the next
        // entry follows as ",PRICE " and GROUP BY is searched for "CUSTOMER " with its blank.
        QTest::newRow("first entry keeps its blank") << QStringList() << QStringList() << false << "PRICE"
                                                     << QStringList{"PRICE "};
        QTest::newRow("appended after a comma") << QStringList{"CUSTOMER "} << QStringList{""} << false << "PRICE"
                                                << QStringList{"CUSTOMER ,PRICE "};
        QTest::newRow("already there") << QStringList{"PRICE ,ID "} << QStringList() << false << "PRICE"
                                       << QStringList{"PRICE ,ID "};
        QTest::newRow("qualified") << QStringList() << QStringList() << true << "PRICE"
                                   << QStringList{"ORDERS.PRICE "};
        // When GROUP BY holds something, only a field found there is added, since a grouped SELECT
        // cannot sort by a plain column outside its groups. A GROUP BY of one empty line does not
        // count, as the second row shows.
        QTest::newRow("GROUP BY without the entry") << QStringList() << QStringList{"CUSTOMER,ID"} << false << "PRICE"
                                                    << QStringList();
        QTest::newRow("GROUP BY holds the name but not the blank")
            << QStringList() << QStringList{"CUSTOMER"} << false << "CUSTOMER" << QStringList();
        QTest::newRow("GROUP BY holds the entry") << QStringList() << QStringList{"CUSTOMER ,ID"} << false
                                                  << "CUSTOMER" << QStringList{"CUSTOMER "};
    }
    void addToOrderBy()
    {
        QFETCH(QStringList, orderBy);
        QFETCH(QStringList, groupBy);
        QFETCH(bool, qualified);
        QFETCH(QString, field);
        QFETCH(QStringList, orderByAfter);
        BuilderState s = ordersState();
        s.selectOrderby = orderBy;
        s.selectGroupby = groupBy;
        s.qualified = qualified;
        s.selectedField = indexOf(s, field);
        l_orderbyClick(s);
        QCOMPARE(s.selectOrderby, orderByAfter);
    }

    void deriveGroupBy_data()
    {
        QTest::addColumn<QString>("select");
        QTest::addColumn<QStringList>("groupBy");
        // The items with an aggregate call are dropped and the others go over in their order,
        // which is the list SQL demands in GROUP BY next to an aggregate.
        QTest::newRow("aggregate last") << "NAME,CITY,SUM(PRICE) SUM_PRICE" << QStringList{"NAME,CITY"};
        QTest::newRow("aggregate first") << "SUM(PRICE) SUM_PRICE,CUSTOMER" << QStringList{"CUSTOMER"};
        QTest::newRow("no aggregate: empty") << "CUSTOMER,ID" << QStringList();
        // Leaves one empty line, not no line as without any aggregate; building skips blank lines,
        // so neither gives a bare Group By.
        QTest::newRow("only aggregates") << "COUNT(*) COUNT_ID" << QStringList{""};
        QTest::newRow("qualified") << "ORDERS.CUSTOMER,SUM(ORDERS.PRICE) SUM_PRICE" << QStringList{"ORDERS.CUSTOMER"};
        QTest::newRow("items kept as they are") << "DISTINCT PRICE, CUSTOMER,MAX(ID) MAX_ID"
                                                << QStringList{"DISTINCT PRICE, CUSTOMER"};
    }
    void deriveGroupBy()
    {
        QFETCH(QString, select);
        QFETCH(QStringList, groupBy);
        BuilderState s = ordersState();
        s.selectSelect = {select};
        s.selectGroupby = {"OLD", "LINES"};
        l_groupbyClick(s);
        QCOMPARE(s.selectGroupby, groupBy);
    }

    void allAndNone()
    {
        BuilderState s = ordersState();
        check(s, {"ID"});
        b_allClick(s, true);
        QCOMPARE(checkedNames(s), QStringList({"CUSTOMER", "ID", "PRICE"}));
        b_allClick(s, false);
        QCOMPARE(checkedNames(s), QStringList());
    }

    void go_data()
    {
        QTest::addColumn<QStringList>("clone");
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<bool>("qualified");
        QTest::addColumn<int>("function");
        QTest::addColumn<QStringList>("select");
        QTest::newRow("all checked: star") << kOrdersClone << QStringList{"CUSTOMER", "ID", "PRICE"} << false
                                           << int(Sum) << QStringList{"*"};
        QTest::newRow("all checked, qualified") << kOrdersClone << QStringList{"CUSTOMER", "ID", "PRICE"} << true
                                                << int(NoFunction) << QStringList{"ORDERS.*"};
        QTest::newRow("empty field list counts as all checked")
            << QStringList{"CREATE TABLE ORDERS (", ")"} << QStringList() << false << int(NoFunction)
            << QStringList{"*"};
        QTest::newRow("checked fields in list order") << kOrdersClone << QStringList{"PRICE", "CUSTOMER"} << false
                                                      << int(NoFunction) << QStringList{"CUSTOMER,PRICE"};
        // The function is taken for CUSTOMER, the first in list order, although PRICE stands first
        // in the row; the fields after it go in plain.
        QTest::newRow("function applies to the first checked field only")
            << kOrdersClone << QStringList{"PRICE", "CUSTOMER"} << false << int(Sum)
            << QStringList{"SUM(CUSTOMER) SUM_CUSTOMER,PRICE"};
        QTest::newRow("qualified fields") << kOrdersClone << QStringList{"ID"} << true << int(NoFunction)
                                          << QStringList{"ORDERS.ID"};
        QTest::newRow("nothing checked") << kOrdersClone << QStringList() << false << int(NoFunction)
                                         << QStringList();
    }
    void go()
    {
        QFETCH(QStringList, clone);
        QFETCH(QStringList, checked);
        QFETCH(bool, qualified);
        QFETCH(int, function);
        QFETCH(QStringList, select);
        BuilderState s;
        cb_tablakClick(s, "ORDERS", clone);
        check(s, checked);
        s.qualified = qualified;
        s.inputs.functionIndex = function;
        // "Go" overwrites the first three parts and leaves the last three alone, so each gets a
        // recognisable old text.
        s.selectFrom = {"OTHER"};
        s.selectSelect = {"old select"};
        s.selectWhere = {"old where"};
        s.selectGroupby = {"G"};
        s.selectHaving = {"H"};
        s.selectOrderby = {"O "};
        b_goClick(s);
        QCOMPARE(s.selectSelect, select);
        QCOMPARE(s.selectFrom, QStringList{"ORDERS"});
        QCOMPARE(s.selectWhere, QStringList());
        QCOMPARE(s.selectGroupby, QStringList{"G"});
        QCOMPARE(s.selectHaving, QStringList{"H"});
        QCOMPARE(s.selectOrderby, QStringList{"O "});
    }

    void clickingAFieldShowsItsRecord()
    {
        BuilderState s = ordersState();
        const int price = indexOf(s, "PRICE");
        // Records go by the position in the sorted field list, not by their fieldname: PRICE is 2
        // there, while the records were created in table order and number 2 carries the fieldname
        // CUSTOMER. Code that needs the name has to take it from the field list.
        BuilderField &r = s.wfieldarray[price];
        r.operator_ = " OR ";
        // The record holds texts and the inputs hold positions, so the click has to turn them
        // back: " OR " gives 3 and this relation gives 6.
        r.relation = ">=  (nagyobb, vagy egyenlő)";
        r.value1 = "10";
        r.value2 = "";
        r.where = "PRICE>='5' OR PRICE>='10'";
        r.counter = 2;
        cb_mezokClick(s, price);
        QCOMPARE(s.selectedField, price);
        QCOMPARE(s.inputs.operatorIndex, 3);
        QCOMPARE(s.inputs.conditionIndex, 6);
        QCOMPARE(s.inputs.value1, QStringLiteral("10"));
        QCOMPARE(s.inputs.conditionText, r.where);
        QVERIFY(s.inputs.add);

        // An empty record shows no selection and leaves "Add" as it is.
        cb_mezokClick(s, indexOf(s, "ID"));
        QCOMPARE(s.inputs.operatorIndex, -1);
        QCOMPARE(s.inputs.conditionIndex, -1);
        QCOMPARE(s.inputs.value1, QString());
        QCOMPARE(s.inputs.conditionText, QString());
        QVERIFY(s.inputs.add);
        s.inputs.add = false;
        s.wfieldarray[price].operator_ = " NOT ";
        cb_mezokClick(s, price);
        QCOMPARE(s.inputs.operatorIndex, 1);
        QVERIFY(!s.inputs.add);
    }

    // ORDERS with CUSTOMER checked, then SUM chosen and PRICE added: the statement groups by
    // CUSTOMER.
    void sumOfPricePerCustomer()
    {
        BuilderState s = ordersState();
        s.command = {"anything"};
        setActivePage(s, PageSelect);
        QCOMPARE(s.selectFrom, QStringList{"ORDERS"});
        check(s, {"CUSTOMER"});
        b_goClick(s);
        QCOMPARE(s.selectSelect, QStringList{"CUSTOMER"});
        s.selectedField = indexOf(s, "PRICE");
        s.inputs.functionIndex = Sum;
        l_selectClick(s);
        QCOMPARE(firstLine(s.selectSelect), QStringLiteral("CUSTOMER,SUM(PRICE) SUM_PRICE"));
        QCOMPARE(s.expressionItems, QStringList{"SUM(PRICE)"});
        // True tells the caller that a statement was built from the page. The GROUP BY was empty
        // and the list holds SUM(PRICE), so CUSTOMER is derived, put into the command and written
        // back to the GROUP BY text.
        QVERIFY(BuildBeforeExec(s));
        QCOMPARE(s.command, QStringList({"Select CUSTOMER,SUM(PRICE) SUM_PRICE", "From ORDERS", "Group By CUSTOMER"}));
        QCOMPARE(s.selectGroupby, QStringList{"CUSTOMER"});
        QCOMPARE(s.activePage, int(PageCommand));
        QVERIFY(!s.fieldPanelVisible);
        // On page 0 "&Exec" leaves the command area as it is.
        s.command = {"typed"};
        QVERIFY(!BuildBeforeExec(s));
        QCOMPARE(s.command, QStringList{"typed"});
    }

    void buildSelect_data()
    {
        QTest::addColumn<QStringList>("select");
        QTest::addColumn<QStringList>("from");
        QTest::addColumn<QStringList>("where");
        QTest::addColumn<QStringList>("groupBy");
        QTest::addColumn<QStringList>("orderBy");
        QTest::addColumn<QStringList>("command");
        // The keyword is put before the first line of a part and the following lines go over
        // unchanged, which is why a second condition carries its own AND.
        QTest::newRow("every part") << QStringList{"ID,NAME"} << QStringList{"T"} << QStringList{"A='1'", " AND B='2'"}
                                    << QStringList() << QStringList{"NAME "}
                                    << QStringList{"Select ID,NAME", "From T", "Where A='1'", " AND B='2'",
                                                   "Order by NAME "};
        // The keyword waits for the first line that is not blank, and a part of blank lines only
        // gives no keyword; otherwise Group By and Order by would stand here without anything
        // after them.
        QTest::newRow("blank lines skipped, keyword on the first non-blank")
            << QStringList{"", "ID"} << QStringList{" ", "T"} << QStringList{"", " AND B='2'"} << QStringList{"  "}
            << QStringList{""} << QStringList{"Select ID", "From T", "Where  AND B='2'"};
        QTest::newRow("a GROUP BY given is kept") << QStringList{"A,SUM(B) SUM_B"} << QStringList{"T"} << QStringList()
                                                  << QStringList{"A,C"} << QStringList()
                                                  << QStringList{"Select A,SUM(B) SUM_B", "From T", "Group By A,C"};
        QTest::newRow("no aggregate, no GROUP BY") << QStringList{"A"} << QStringList{"T"} << QStringList()
                                                   << QStringList() << QStringList()
                                                   << QStringList{"Select A", "From T"};
        QTest::newRow("nothing at all") << QStringList{""} << QStringList{""} << QStringList() << QStringList{""}
                                        << QStringList{""} << QStringList();
    }
    void buildSelect()
    {
        QFETCH(QStringList, select);
        QFETCH(QStringList, from);
        QFETCH(QStringList, where);
        QFETCH(QStringList, groupBy);
        QFETCH(QStringList, orderBy);
        QFETCH(QStringList, command);
        BuilderState s;
        s.activePage = PageSelect;
        s.command = {"old"};
        s.selectSelect = select;
        s.selectFrom = from;
        s.selectWhere = where;
        s.selectGroupby = groupBy;
        s.selectHaving = {"SUM(B)>1"};
        s.selectOrderby = orderBy;
        BuildCommand(s);
        QCOMPARE(s.command, command);
    }

    // "Clear" on the "Select" page, then "Go" and "&Build": no bare keywords.
    void clearThenGoThenBuild()
    {
        BuilderState s = ordersState();
        setActivePage(s, PageSelect);
        check(s, {"CUSTOMER"});
        s.selectGroupby = {"CUSTOMER"};
        s.selectOrderby = {"CUSTOMER "};
        s.expressionItems = {"SUM(PRICE)"};
        s.inputs.value1 = "x";
        // Clears more than the page's texts: the checks, the expression list and the condition
        // inputs go too, so that no part of the old statement comes back through "Go".
        clearActivePage(s);
        QCOMPARE(s.selectGroupby, QStringList{""});
        QCOMPARE(s.selectWhere, QStringList());
        QCOMPARE(s.expressionItems, QStringList());
        QCOMPARE(checkedNames(s), QStringList());
        QCOMPARE(s.inputs.value1, QString());
        // Nothing is checked any more, so the select list gets no line, and FROM, filled again
        // with the table, is the only part left to build.
        b_goClick(s);
        BuildCommand(s);
        QCOMPARE(s.command, QStringList{"From ORDERS"});
    }

    void buildInsertAndOtherPages_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("command");
        // Lines go over as typed, the empty one included, because the commas are part of what the
        // user enters; the builder adds only the frame around the two lists.
        QTest::newRow("Insert page") << int(PageInsert)
                                     << QStringList{"Insert Into ORDERS (", "ID,", "", "PRICE", ") VALUES ( ", "1,",
                                                    "2.5", ")"};
        QTest::newRow("Update page: empty") << int(PageUpdate) << QStringList();
        QTest::newRow("Command page: empty") << int(PageCommand) << QStringList();
    }
    void buildInsertAndOtherPages()
    {
        QFETCH(int, page);
        QFETCH(QStringList, command);
        BuilderState s = ordersState();
        s.activePage = page;
        // True beforehand, so the change back to the command page has to hide the panel also for
        // pages that build nothing.
        s.fieldPanelVisible = true;
        s.command = {"old"};
        s.insertInto = "ORDERS";
        s.insertFields = {"ID,", "", "PRICE"};
        s.insertValues = {"1,", "2.5"};
        BuildCommand(s);
        QCOMPARE(s.command, command);
        QCOMPARE(s.activePage, int(PageCommand));
        QVERIFY(!s.fieldPanelVisible);
    }

    // The texts built for a table holding a value with a quote run on a real database.
    void builtStatementsRunOnFirebird()
    {
        // Locals are destroyed in reverse order, so the query and the connection are gone before
        // the directory with the database file is removed.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = testsupport::newFirebirdFile(dir);
        testsupport::runFirebird(path, {"CREATE TABLE KLIENS (ID INTEGER NOT NULL, NAME VARCHAR(40), "
                                        "CONSTRAINT PK_KLIENS PRIMARY KEY (ID))"});
        Connection conn;
        QVERIFY(FDKonnekt(conn, path, "IB"));
        Query q(nullptr, "q_sql1");
        q.setConnection(&conn);
        // Runs the command area statement by statement; returns the rows of the last SELECT or
        // the rows the last statement changed.
        auto run = [&](const QStringList &command) {
            // Stays -1 when the command area holds no statement, so an empty build cannot pass for
            // one that found 0 rows.
            int n = -1;
            // The splitter takes off the terminators, including the ";" that stands on a line of
            // its own in the UPDATE and DELETE texts.
            for (const QStringList &statement : splitScript(editorText(command))) {
                q.setSql(statement);
                // Upper-cased because the builder writes "Select" and the quick statements
                // "SELECT". Only a SELECT is opened for its rows here; it stays open, so its
                // columns can be read after run has returned.
                if (statement.first().trimmed().left(6).toUpper() == QLatin1String("SELECT")) {
                    q.open();
                    n = q.recordCount();
                } else {
                    q.execSql();
                    n = q.rowsAffected();
                }
            }
            return n;
        };

        // The field list from the CREATE TABLE text the table cloning builds for the table.
        Tda dataModule;
        SetAllConnection(conn);
        // The data module is not passed in here, yet the generated text turns up in its q_sql, so
        // it has to exist and be connected before this call.
        QVERIFY(TableClone("KLIENS", QString(), false, true));
        const QStringList clone = dataModule.q_sql->sql();
        // Makes sure that the generated text has the shape the builder reads, a key line and then
        // the closing bracket, as in the hand-written ORDERS text.
        QVERIFY(clone.last() == ")" && clone.at(clone.size() - 2).toUpper().startsWith(",CONSTRAINT"));
        BuilderState s;
        cb_tablakClick(s, "KLIENS", clone);
        QCOMPARE(s.tableInfo, clone);
        QCOMPARE(s.fields.size(), 2);
        QCOMPARE(s.fields.at(0).name, QStringLiteral("ID"));
        QCOMPARE(s.fields.at(1).name, QStringLiteral("NAME"));

        setActivePage(s, PageInsert);
        s.insertInto = "KLIENS";
        s.insertFields = {"ID, NAME"};
        // The Insert page sends values as they are typed, so the quote is already doubled here; a
        // condition value further down is given plain and doubled by the builder.
        for (const QString &values : {QStringLiteral("1, 'O''Brien'"), QStringLiteral("2, 'Smith'")}) {
            // Building goes back to the command page, so the page has to be set again in each
            // round, or the second build would start from page 0 and give nothing.
            s.activePage = PageInsert;
            s.insertValues = {values};
            BuildCommand(s);
            QCOMPARE(run(s.command), 1);
        }

        // SELECT builder: every field, a condition on NAME with a quote in the value.
        setActivePage(s, PageSelect);
        b_allClick(s, true);
        cb_mezokClick(s, indexOf(s, "NAME"));
        cb_feltetelClick(s, 1);
        s.inputs.value1 = "O'Brien";
        b_okfeltClick(s);
        b_goClick(s);
        QVERIFY(BuildBeforeExec(s));
        QCOMPARE(s.command, QStringList({"Select *", "From KLIENS", "Where NAME='O''Brien'"}));
        QCOMPARE(run(s.command), 1);
        QCOMPARE(q.asString("ID"), QStringLiteral("1"));

        // A second condition on the same field with OR, and a qualified one on ID.
        cb_operatorClick(s, 3);
        cb_feltetelClick(s, 1);
        s.inputs.value1 = "Smith";
        b_okfeltClick(s);
        cb_mezokClick(s, indexOf(s, "ID"));
        // The prefix is fixed when the condition is stored, so it is switched on for ID alone and
        // off again before "Go", which would otherwise write KLIENS.* as the select list.
        s.qualified = true;
        ClearWhere(s);
        cb_feltetelClick(s, 11);
        b_okfeltClick(s);   // KLIENS.ID IS NULL
        s.qualified = false;
        // Needed because BuildBeforeExec has moved to the command page; FROM already holds KLIENS,
        // so the page rule changes no text.
        setActivePage(s, PageSelect);
        b_goClick(s);
        BuildCommand(s);
        // Conditions follow the field list, ID before NAME, not the order of entry. The second
        // field's line gets AND in front, and the brackets keep the OR of the two names together,
        // as AND binds tighter.
        QCOMPARE(s.command, QStringList({"Select *", "From KLIENS", "Where KLIENS.ID IS NULL",
                                         " AND (NAME='O''Brien' OR NAME='Smith')"}));
        // ID is NOT NULL, so no row fits; with the ID condition taken out, both names match and 2
        // rows come back.
        QCOMPARE(run(s.command), 0);
        s.selectWhere.removeFirst();
        // mid(5) cuts the five characters of " AND ", since the line is now the first condition
        // and must not begin with AND.
        s.selectWhere[0] = s.selectWhere[0].mid(5);   // " AND (...)" -> "(...)"
        s.activePage = PageSelect;
        BuildCommand(s);
        QCOMPARE(run(s.command), 2);

        // Quick statements completed the way a user types into them.
        Label4Click(s);
        LWhereClick(s);
        // The last line is "WHERE ", to which the bare condition is added. Index 9 looks for the
        // value anywhere in the field: 'Bri becomes '%''Bri%' and finds O'Brien.
        s.command.last() += Feltetel("NAME", 9, "'Bri", "");
        QCOMPARE(s.command, QStringList({"SELECT *", " FROM KLIENS", "WHERE NAME like '%''Bri%'"}));
        QCOMPARE(run(s.command), 1);

        LUpdateClick(s);
        s.command[1] = "SET NAME = 'D''Arcy'";
        s.command[2] += Feltetel("NAME", 1, "O'Brien", "");
        QCOMPARE(run(s.command), 1);

        LDeleteClick(s);
        // Matches only if the UPDATE before it has turned O'Brien into D'Arcy, so these steps
        // depend on their order.
        s.command[1] += Feltetel("NAME", 1, "D'Arcy", "");
        QCOMPARE(s.command, QStringList({"DELETE FROM KLIENS", "WHERE NAME='D''Arcy'", ";"}));
        QCOMPARE(run(s.command), 1);

        // COUNT gives one row whatever is counted; the proof is in its value, 1, as two rows went
        // in and one was deleted.
        s.selectHead = "SELECT COUNT (*) DARAB";
        cbx_selectClick(s);
        QCOMPARE(run(s.command), 1);
        QCOMPARE(q.asString("DARAB"), QStringLiteral("1"));
        q.close();
    }
};

QTEST_GUILESS_MAIN(TestStatementBuilder)
#include "tst_statementbuilder.moc"
