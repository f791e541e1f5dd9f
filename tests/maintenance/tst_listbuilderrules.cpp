// The list query builder's rules without a window: selecting cells (ranks and sort positions that
// close up, and/or cycling), the operator list's condition pieces, and the SELECT built from the
// grid with its condition, field list and order.
#include <QtTest>

#include "maintenance/listbuilder.h"
#include "util/errors.h"

using namespace kvarta;

namespace {

// Builds a grid whose label and column name are both the given name, one row per name in list
// order. "B" as the second name therefore sits in row 2 and appears in the SQL as T.B.
MazsiGrid gridOf(const QStringList &names)
{
    QVector<MazsiField> f;
    for (const QString &n : names) f.append(columnField(n));
    return mazsiGridFor(f);
}

// Reads one column from top to bottom as text. Field rows count from 1 up to and including
// fieldRows(), so element 0 of the result belongs to row 1.
QStringList column(const MazsiGrid &g, int col)
{
    QStringList out;
    for (int r = 1; r <= g.fieldRows(); ++r) out << g.cell(col, r);
    return out;
}

// The operator functions take the whole list entry, label included, and use its leading sign, so
// this text comes out as " = 'A'" in a condition.
const QString cEq = QStringLiteral("=    egyenlő");

} // namespace

// A grid holds the marks as cell text, while MazsiCounters holds the highest rank and position
// given so far. The two must travel together: the next mark is taken from the counter, not from a
// search of the grid. Each test makes its own pair, so the order of the tests does not matter.
class TstListBuilderRules : public QObject {
    Q_OBJECT
private slots:
    void gridFromFields()
    {
        const MazsiGrid g = mazsiGridFor({{"Kód", "KOD"}, {"Név", "NEV"}});
        QCOMPARE(g.fieldRows(), 2);
        QCOMPARE(column(g, xNO), QStringList({"1", "2"}));
        QCOMPARE(column(g, xMEZONEV), QStringList({"Kód", "Név"}));
        QCOMPARE(column(g, xMEZO), QStringList({"KOD", "NEV"}));
        QCOMPARE(column(g, xKELL), QStringList({"", ""}));
        QCOMPARE(mazsiHeadings(), QStringList({"No.", "Mező név", "Kell?", "Sor.", "és/vagy", "Feltétel"}));
    }

    // Three ranks 1, 2, 3; removing the 2 turns the 3 into 2 and the next mark gets 3. The same
    // for sort positions. The label column cannot be selected.
    void ranksAndPositionsCloseUp()
    {
        MazsiGrid g = gridOf({"A", "B", "C", "D"});
        MazsiCounters c;
        // A selection that is accepted returns true; the refused one at the end of this test
        // returns false.
        for (int r = 1; r <= 3; ++r) QVERIFY(sgSelectCell(g, c, xKELL, r));
        QCOMPARE(column(g, xKELL), QStringList({"1", "2", "3", ""}));
        sgSelectCell(g, c, xKELL, 2);
        QCOMPARE(column(g, xKELL), QStringList({"1", "", "2", ""}));
        QCOMPARE(c.wmaxkell, 2);
        // The new rank is the counter plus one, 2 + 1 = 3, whatever row is marked. Had the removal
        // left the counter at 3, this cell would get 4 and the ranks would have a gap.
        sgSelectCell(g, c, xKELL, 4);
        QCOMPARE(column(g, xKELL), QStringList({"1", "", "2", "3"}));

        for (int r = 1; r <= 3; ++r) sgSelectCell(g, c, xSORREND, r);
        QCOMPARE(column(g, xSORREND), QStringList({"1", "2", "3", ""}));
        sgSelectCell(g, c, xSORREND, 2);
        QCOMPARE(column(g, xSORREND), QStringList({"1", "", "2", ""}));
        QCOMPARE(c.wmaxorder, 2);
        sgSelectCell(g, c, xSORREND, 4);
        QCOMPARE(column(g, xSORREND), QStringList({"1", "", "2", "3"}));

        // The refusal still records where the user went: the last accepted call was row 4 of
        // xSORREND, yet the counters now name row 1 of xMEZONEV.
        QVERIFY(!sgSelectCell(g, c, xMEZONEV, 1));
        QCOMPARE(c.wrow, 1);
        QCOMPARE(c.wcol, xMEZONEV);
    }

    // Ranks run 1..9, A..Z and stop at Z; removing Z leaves the counter at 35.
    void ranksRunToZ()
    {
        QStringList names;
        for (int i = 0; i < 37; ++i) names << QStringLiteral("F%1").arg(i);
        MazsiGrid g = gridOf(names);
        MazsiCounters c;
        // There are 9 digits and 26 letters, so 35 distinct ranks. Row 35 takes the Z, and the two
        // rows after it are marked as well but with the counter held at 35, which is why row 37
        // repeats Z.
        for (int r = 1; r <= 37; ++r) sgSelectCell(g, c, xKELL, r);
        QCOMPARE(g.cell(xKELL, 9), QString("9"));
        QCOMPARE(g.cell(xKELL, 10), QString("A"));
        QCOMPARE(g.cell(xKELL, 35), QString("Z"));
        QCOMPARE(g.cell(xKELL, 37), QString("Z"));
        QCOMPARE(c.wmaxkell, 35);
        // Every rank above the removed one moves down a step, repeated ones included: row 11 goes
        // from B to A, and both row 35 and row 37 go from Z to Y. The counter follows from 35 to
        // 34.
        sgSelectCell(g, c, xKELL, 10);   // A: B..Z close up to A..Y
        QCOMPARE(g.cell(xKELL, 11), QString("A"));
        QCOMPARE(g.cell(xKELL, 35), QString("Y"));
        QCOMPARE(c.wmaxkell, 34);
        QCOMPARE(g.cell(xKELL, 37), QString("Y"));
        // Writing the cell directly bypasses the counters, which stay at 34 although a Z is in the
        // grid again.
        g.cell(xKELL, 1) = "Z";
        // The counter goes from 34 to 35 here, so removing a Z sets it and does not merely keep
        // it. No rank lies above Z, so row 37 keeps its Y.
        sgSelectCell(g, c, xKELL, 1);   // removing a Z
        QCOMPARE(c.wmaxkell, 35);
        QCOMPARE(g.cell(xKELL, 37), QString("Y"));
    }

    void andOrCycles()
    {
        MazsiGrid g = gridOf({"A"});
        MazsiCounters c;
        // The cell starts empty and becomes "and" at the first selection. After that it alternates
        // and does not return to empty; an empty cell matters to the SELECT, because its condition
        // is written first.
        const QStringList expected = {"and", "or", "and"};
        for (const QString &e : expected) {
            sgSelectCell(g, c, xANDOR, 1);
            QCOMPARE(g.cell(xANDOR, 1), e);
        }
        // A text that is neither "and" nor "or" has no successor in the cycle and stays as typed.
        g.cell(xANDOR, 1) = "vagy";
        sgSelectCell(g, c, xANDOR, 1);
        QCOMPARE(g.cell(xANDOR, 1), QString("vagy"));
    }

    void typedPositionThatIsNoNumber()
    {
        MazsiGrid g = gridOf({"A", "B"});
        MazsiCounters c;
        // Selecting a filled sort cell means removing its position, for which the text has to be
        // read as a number. With "x" there is nothing to close up after, and the conversion error
        // reaches the caller.
        g.cell(xSORREND, 1) = "x";
        QVERIFY_THROWS_EXCEPTION(ConvertError, sgSelectCell(g, c, xSORREND, 1));
    }

    // Showing the builder again continues after the highest rank and position in the grid.
    void countersResume()
    {
        MazsiGrid g = gridOf({"A", "B", "C"});
        g.cell(xKELL, 1) = "1";
        g.cell(xKELL, 2) = "2";
        g.cell(xSORREND, 2) = "1";
        MazsiCounters c;
        // Fresh counters start at 0. Without this call the next mark in column xKELL would be a
        // second "1" beside the one already in row 1.
        resumeCounters(g, c);
        QCOMPARE(c.wmaxkell, 2);
        QCOMPARE(c.wmaxorder, 1);
        sgSelectCell(g, c, xKELL, 3);
        sgSelectCell(g, c, xSORREND, 3);
        QCOMPARE(g.cell(xKELL, 3), QString("3"));
        QCOMPARE(g.cell(xSORREND, 3), QString("2"));
    }

    // "item" is an index into lb_muvItems(), "v" the value and "w" the upper end that the range at
    // index 9 uses. The pieces start with a space because they are later put straight behind a
    // column name or a joiner.
    void operatorPieces_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("v");
        QTest::addColumn<QString>("w");
        QTest::addColumn<QString>("piece");
        // Blanks around the value are cut before it is quoted, so " X " becomes 'X'.
        QTest::newRow("=") << 0 << " X " << "" << " = 'X'";
        QTest::newRow(">") << 1 << "5" << "" << " > '5'";
        QTest::newRow(">=") << 2 << "5" << "" << " >= '5'";
        QTest::newRow("<") << 3 << "5" << "" << " < '5'";
        QTest::newRow("<=") << 4 << "5" << "" << " <= '5'";
        QTest::newRow("<>") << 5 << "5" << "" << " <> '5'";
        QTest::newRow("anywhere") << 6 << "ab" << "" << " like '%ab%'";
        QTest::newRow("end") << 7 << "ab" << "" << " like '%ab'";
        QTest::newRow("start") << 8 << "ab" << "" << " like 'ab%'";
        QTest::newRow("range") << 9 << " 1 " << " 9 " << " between '1' and '9'";
        // "is null" takes no value, so whatever is left in the value box has no effect.
        QTest::newRow("null") << 10 << "ignored" << "" << " is null ";
        QTest::newRow("empty value") << 0 << "" << "" << " = ''";
        QTest::newRow("quote doubled") << 0 << "O'Brien" << "" << " = 'O''Brien'";
        QTest::newRow("quote in like") << 6 << "'; drop table T; --" << "" << " like '%''; drop table T; --%'";
        // Doubling happens inside the enclosing quotes: a' becomes a'' and then 'a''', where the
        // last quote ends the literal. Both ends of the range are treated this way.
        QTest::newRow("quote in range") << 9 << "a'" << "'b" << " between 'a''' and '''b'";
    }
    void operatorPieces()
    {
        QFETCH(int, item);
        QFETCH(QString, v);
        QFETCH(QString, w);
        QFETCH(QString, piece);
        // The count is checked first because at() needs a valid index; the rows above use 0 to 10.
        QCOMPARE(lb_muvItems().size(), 11);
        QCOMPARE(conditionPiece(lb_muvItems().at(item), v, w), piece);
    }

    // Repeated conditions join with " or ", for "<>" with " and ", and set "és/vagy" to "and".
    void appendingConditions()
    {
        MazsiGrid g = gridOf({"A", "B"});
        appendCondition(g, 1, cEq, "A", "");
        appendCondition(g, 1, cEq, "B", "");
        // The joiner " or " meets a piece that starts with its own space, hence the two spaces
        // before the second sign. The expressions below carry them on, so comparisons of the text
        // must expect them.
        QCOMPARE(g.cell(xFELTETEL, 1), QString(" = 'A' or  = 'B'"));
        QCOMPARE(g.cell(xANDOR, 1), QString("and"));
        // "Not equal" needs "and": a value other than null always differs from 'A' or from 'B', so
        // joining with " or " would let all such values through.
        appendCondition(g, 2, lb_muvItems().at(5), "A", "");
        appendCondition(g, 2, lb_muvItems().at(5), "B", "");
        QCOMPARE(g.cell(xFELTETEL, 2), QString(" <> 'A' and  <> 'B'"));
    }

    // A cell holds comparisons without their column. The column name is put before each one, and
    // brackets are added when there is more than one, so that the group stays together beside
    // other rows' conditions.
    void conditionExpressions_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("expression");
        QTest::newRow("plain") << "= 'X'" << "T.F = 'X'";
        QTest::newRow("two equals") << "= 'A' or  = 'B'" << "(T.F = 'A' or T.F  = 'B')";
        QTest::newRow("two not equals") << "<> 'A' and  <> 'B'" << "(T.F <> 'A' and T.F  <> 'B')";
        // The "and" of a range is no joiner; joiners inside a value are part of the value.
        QTest::newRow("range") << "between '1' and '9'" << "T.F between '1' and '9'";
        // Here the text has three candidate joiners and one real one: each "and" completes its
        // "between", and the "or" separates the two ranges.
        QTest::newRow("two ranges") << "between '1' and '3' or  between '7' and '9'"
                                    << "(T.F between '1' and '3' or T.F  between '7' and '9')";
        QTest::newRow("joiner in value") << "= 'kis or nagy'" << "T.F = 'kis or nagy'";
        // The doubled quote does not end the literal, so " and " is still inside the value. Taking
        // the first of the two quotes as the end would split the name at "and co".
        QTest::newRow("doubled quote") << "= 'O''Brien and co' or  = 'B'" << "(T.F = 'O''Brien and co' or T.F  = 'B')";
        QTest::newRow("typed by hand") << "> 5 and < 9" << "(T.F > 5 and T.F < 9)";
    }
    void conditionExpressions()
    {
        QFETCH(QString, cell);
        QFETCH(QString, expression);
        QCOMPARE(conditionExpression("T.F", cell), expression);
    }

    void sqlWithoutMarks()
    {
        // With no ranks the statement selects *, but wmezok stays empty, so a caller can tell "no
        // fields chosen" from a list of fields.
        const MazsiSql s = buildMazsiSql(gridOf({"A", "B"}), "T");
        QCOMPARE(s.lines, QStringList({" SELECT *", "From T"}));
        QCOMPARE(s.wmezok, QString());
        QCOMPARE(s.wpwhere, QString());
        QCOMPARE(s.worder, QString());
    }

    // Fields follow their ranks; a condition typed into a row with an empty "és/vagy" comes first
    // and is written whole; the sort fields follow their positions.
    void sqlWithRanksConditionsAndOrder()
    {
        MazsiGrid g = gridOf({"A", "B", "C", "D"});
        MazsiCounters c;
        // B is marked before A and so gets rank 1, which puts T.B first although A is the upper
        // row.
        sgSelectCell(g, c, xKELL, 2);
        sgSelectCell(g, c, xKELL, 1);
        appendCondition(g, 3, cEq, "X", "");
        // Typing into the cell, unlike appendCondition, leaves "és/vagy" empty. That is why row 4
        // comes ahead of row 3 in the where part and has no joiner before it.
        g.cell(xFELTETEL, 4) = "> 5";
        sgSelectCell(g, c, xSORREND, 3);
        sgSelectCell(g, c, xSORREND, 1);
        const MazsiSql s = buildMazsiSql(g, "T");
        QCOMPARE(s.lines, QStringList({" SELECT T.B,T.A", "From T", " where ", "T.D > 5", "and T.C = 'X'",
                                       " order by ", "T.C , ", "T.A"}));
        QCOMPARE(s.wmezok, QString("T.B,T.A"));
        // The single-string form joins the same lines with spaces and ends in one; the order
        // string has no such trailing space.
        QCOMPARE(s.wpwhere, QString("T.D > 5 and T.C = 'X' "));
        QCOMPARE(s.worder, QString("T.C , T.A"));
    }

    // All "and" entries come before all "or" entries; a condition with " or " is enclosed.
    void sqlWithOrConditions()
    {
        MazsiGrid g = gridOf({"A", "B", "D"});
        MazsiCounters c;
        appendCondition(g, 3, lb_muvItems().at(8), "K", "");
        // appendCondition has already put "and" in this cell, so one selection is enough to reach
        // "or".
        sgSelectCell(g, c, xANDOR, 3);   // and -> or
        appendCondition(g, 2, cEq, "A", "");
        appendCondition(g, 2, cEq, "B", "");
        const MazsiSql s = buildMazsiSql(g, "T");
        // Row 2 carries "and" and row 3 "or", so row 2 leads. As the first condition it is written
        // without its joiner.
        QCOMPARE(s.lines, QStringList({" SELECT *", "From T", " where ", "(T.B = 'A' or T.B  = 'B')",
                                       "or T.D like 'K%'"}));
        // The outer brackets let a caller add a further "and" to the whole condition; without them
        // it would bind to the last part alone, since "and" ranks above "or" in SQL.
        QCOMPARE(s.wpwhere, QString("((T.B = 'A' or T.B  = 'B') or T.D like 'K%' )"));
    }

    // Sort positions of 10 and more are ordered by their number and read whole.
    void twelveSortFields()
    {
        QStringList names;
        for (int i = 1; i <= 12; ++i) names << QStringLiteral("F%1").arg(i);
        MazsiGrid g = gridOf(names);
        MazsiCounters c;
        // Row 12 gets position 1 and row 1 gets 12. Compared as text, "10", "11" and "12" would
        // come before "2" and the order would be wrong.
        for (int r = 12; r >= 1; --r) sgSelectCell(g, c, xSORREND, r);   // F12 first ... F1 twelfth
        QStringList expected;
        for (int i = 12; i >= 1; --i) expected << QStringLiteral("T.F%1").arg(i);
        const MazsiSql s = buildMazsiSql(g, "T");
        QCOMPARE(s.worder, expected.join(" , "));
        // The separator belongs to the end of each sort line except the last. The first sort field
        // is at index 3, after the select, from and order by lines.
        QCOMPARE(s.lines.last(), QString("T.F1"));
        QCOMPARE(s.lines.at(3), QString("T.F12 , "));
    }

    void selectedFieldsAndNewQuery()
    {
        MazsiGrid g = gridOf({"A", "B", "C"});
        MazsiCounters c;
        // A letter rank is no number and comes back as -1, while the empty rank of row 3 comes
        // back as 0. Code reading kell must therefore not treat negative values as unmarked.
        g.cell(xKELL, 1) = "A";
        sgSelectCell(g, c, xSORREND, 1);
        appendCondition(g, 3, cEq, "x", "");
        // An "és/vagy" cell alone does not make a field selected, so B is missing from the list
        // and C follows A directly.
        g.cell(xANDOR, 2) = "or";
        const QVector<TSelecter> sel = buildSelected(g);
        QCOMPARE(sel.size(), 2);
        QCOMPARE(sel[0].mezonev, QString("A"));
        QCOMPARE(sel[0].kell, -1);
        QCOMPARE(sel[0].sorrend, 1);
        QCOMPARE(sel[1].mezonev, QString("C"));
        QCOMPARE(sel[1].kell, 0);
        QCOMPARE(sel[1].esvagy, QString("and"));
        QCOMPARE(sel[1].feltetel, QString(" = 'x'"));

        // Ranks, positions and conditions are cleared and both counters go back to 0, but the
        // joiners stay: "or" in row 2 and the "and" that appendCondition set in row 3.
        newQuery(g, c);
        QCOMPARE(column(g, xKELL), QStringList({"", "", ""}));
        QCOMPARE(column(g, xSORREND), QStringList({"", "", ""}));
        QCOMPARE(column(g, xFELTETEL), QStringList({"", "", ""}));
        QCOMPARE(column(g, xANDOR), QStringList({"", "or", "and"}));
        QCOMPARE(c.wmaxkell, 0);
        QCOMPARE(c.wmaxorder, 0);
    }

    void distinctValues()
    {
        // Without a database kind, plain upper-case names go out bare; the accented field and the
        // table name with a blank need quotes.
        QCOMPARE(distinctSql("NEV", "PARTNER"), QStringList({"Select Distinct NEV From PARTNER", "Order By NEV"}));
        QCOMPARE(distinctSql("Név", "Cikk lista", DatabaseKind::Firebird),
                 QStringList({"Select Distinct \"Név\" From \"Cikk lista\"", "Order By \"Név\""}));
    }

    // Names that a server would not read back unchanged are quoted its way; plain ones stay as they are.
    void quotedNames()
    {
        MazsiGrid g = gridOf({"KOD", "Ár (Ft)"});
        MazsiCounters c;
        sgSelectCell(g, c, xKELL, 1);
        sgSelectCell(g, c, xKELL, 2);
        appendCondition(g, 2, cEq, "5", "");
        // Quoting is decided name by name: KOD stays bare although the table in front of it is
        // quoted. The condition uses the same spelling of the column as the field list.
        QCOMPARE(buildMazsiSql(g, "Cikk lista", DatabaseKind::Firebird).lines,
                 QStringList({" SELECT \"Cikk lista\".KOD,\"Cikk lista\".\"Ár (Ft)\"", "From \"Cikk lista\"", " where ",
                              "\"Cikk lista\".\"Ár (Ft)\" = '5'"}));
        // value(1) gives an empty string if the line is absent, so a shorter result fails the
        // comparison and does not stop the program.
        QCOMPARE(buildMazsiSql(g, "cikk lista", DatabaseKind::MySql).lines.value(1), QString("From `cikk lista`"));
    }
};

// Starts without a GUI application object, so nothing in these tests may create a widget.
QTEST_GUILESS_MAIN(TstListBuilderRules)
#include "tst_listbuilderrules.moc"
