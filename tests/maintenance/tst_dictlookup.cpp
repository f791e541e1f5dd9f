// Dictionary look-ups: the SZOTWHERE markers, the first extra text's expression, the refill
// expression and the distribution of a picked row, as plain functions and run on a real Firebird
// file holding the worked examples' tables.
#include <QtTest>

#include "db/dataaccess.h"
#include "maintenance/controltables.h"
#include "maintenance/dictlookup.h"
#include "testsupport.h"
#include "util/errors.h"

using namespace kvarta;

namespace {

using FormTexts = QHash<QString, QString>;

// The returned function holds its own copy of texts, so a temporary such as formOf({}) may be gone
// by the time it is called. A missing field gives nullopt and a field that is present but empty
// gives an empty text, and the "no such field" case depends on that difference.
std::function<std::optional<QString>(const QString &)> formOf(const FormTexts &texts)
{
    return [texts](const QString &field) -> std::optional<QString> {
        const auto it = texts.constFind(field);
        if (it == texts.cend()) return std::nullopt;
        return *it;
    };
}

// The columns come out in the key order of the map, not in the order written at the call: {NEV,
// KOD} would still give KOD first. The type is VARCHAR whatever the value holds, also for a null
// one.
TSelectedRow pickedRow(const QVariantMap &values)
{
    TSelectedRow row;
    for (auto it = values.cbegin(); it != values.cend(); ++it) row.append({it.key(), QStringLiteral("VARCHAR"), it.value()});
    return row;
}

} // namespace

// The slots share one database file, one connection and one query, set up once before the first of
// them. They only read the tables, so they can run singly or in another order; a slot that changed
// a row would alter the expected texts of the others.
class TstDictLookup : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    Connection *m_conn = nullptr;
    Query *m_q = nullptr;

private slots:
    void initTestCase()
    {
        // A failed check in initTestCase keeps Qt Test from running the test slots, so none of
        // them has to test m_conn or m_q again.
        QVERIFY(m_dir.isValid());
        const QString db = testsupport::newFirebirdFile(m_dir);
        // The rows are chosen for their edge cases. URES stays empty, KOD 12 occurs twice and one
        // of its names holds a quote, the three V rows of A repeat x1 at L 1 and 3, and the key
        // 'W,1' holds a comma. In PVEZERLO the row NINCS names a column that the pick in
        // pickThroughPanel does not have. Adding a V row to A or B changes the joined texts
        // expected in refillOnDatabase.
        testsupport::runFirebird(db, {
            "CREATE TABLE PARAM (AKTEV VARCHAR(4))",
            "INSERT INTO PARAM VALUES ('2024')",
            "CREATE TABLE URES (AKTEV VARCHAR(4))",
            "CREATE TABLE PARTNER (KOD INTEGER, NEV VARCHAR(30))",
            "INSERT INTO PARTNER VALUES (12, 'Kiss Kft.')",
            "INSERT INTO PARTNER VALUES (12, 'O''Neil Bt.')",
            "INSERT INTO PARTNER VALUES (13, 'Tóth')",
            "CREATE TABLE A (K VARCHAR(10), X VARCHAR(10), L INTEGER)",
            "CREATE TABLE B (K VARCHAR(10), Y VARCHAR(10))",
            "INSERT INTO A VALUES ('V', 'x1', 1)",
            "INSERT INTO A VALUES ('V', 'x2', 2)",
            "INSERT INTO A VALUES ('V', 'x1', 3)",
            "INSERT INTO A VALUES ('W,1', 'w', 1)",
            "INSERT INTO B VALUES ('V', 'y1')",
            "CREATE TABLE VAROSOK (KOD VARCHAR(10), MEGYE VARCHAR(20))",
            "INSERT INTO VAROSOK VALUES ('PE', 'Pest')",
            "CREATE TABLE PVEZERLO (PANEL VARCHAR(20), SZOTMEZO VARCHAR(31), QMEZO VARCHAR(31), MUVELET VARCHAR(1),"
            " SZOTMEZO2 VARCHAR(62))",
            "INSERT INTO PVEZERLO VALUES ('P1', 'NEV', 'PNEV', NULL, NULL)",
            "INSERT INTO PVEZERLO VALUES ('P1', 'VAROS', 'VAROS', '+', 'VAROSOK.MEGYE')",
            "INSERT INTO PVEZERLO VALUES ('P1', 'KOD', 'ZART', '+', 'VAROSOK.MEGYE')",
            "INSERT INTO PVEZERLO VALUES ('P1', 'NINCS', 'MEGJ', NULL, NULL)",
        });
        // The tables are made through the file name before this connection is opened, so it sees
        // them from the start.
        m_conn = new Connection(this);
        QVERIFY(FDKonnekt(*m_conn, db, "IB"));
        m_q = new Query(this, "q_sql");
        m_q->setConnection(m_conn);
    }

    void szotWhere_data()
    {
        QTest::addColumn<QString>("expr");
        QTest::addColumn<FormTexts>("form");
        QTest::addColumn<QString>("condition");
        const FormTexts tipusA = {{"TIPUS", "A"}};
        // The marker is replaced by the field's text in quotes: #TIPUS with the text A becomes
        // 'A'.
        QTest::newRow("field") << "TIPUS=#TIPUS" << tipusA << "TIPUS='A'";
        // A field missing from the form empties the whole condition, not just the marker's place.
        QTest::newRow("no such field") << "TIPUS=#TIPUS" << FormTexts{} << "";
        // Blanks at both ends of the expression are dropped, and the text after the marker is kept
        // as it stands.
        QTest::newRow("field then more") << " TIPUS=#TIPUS and AKTIV='I' " << tipusA << "TIPUS='A' and AKTIV='I'";
        QTest::newRow("quote doubled") << "NEV=#NEV" << FormTexts{{"NEV", "O'Neil"}} << "NEV='O''Neil'";
        // One "#" marker is replaced for each expression; the second #TIPUS stays in the result as
        // typed.
        QTest::newRow("first only") << "A=#TIPUS or B=#TIPUS" << tipusA << "A='A' or B=#TIPUS";
        // The first "$" is removed and the second is kept, so 'A$' becomes 'A' while 'B$' is
        // untouched.
        QTest::newRow("first dollar") << "KOD like 'A$' or KOD like 'B$'" << FormTexts{} << "KOD like 'A' or KOD like 'B$'";
        QTest::newRow("at") << "EV=@PARAM.AKTEV" << FormTexts{} << "EV='2024'";
        // URES has no row, and the marker then becomes an empty quoted text. This differs from a
        // missing form field, which empties the condition.
        QTest::newRow("at, no row") << "EV=@URES.AKTEV" << FormTexts{} << "EV=''";
        // Without a point there is no table to read, so the marker stays in the text unchanged.
        QTest::newRow("at without point") << "EV=@AKTEV" << FormTexts{} << "EV=@AKTEV";
        QTest::newRow("field and at") << "T=#TIPUS and EV=@PARAM.AKTEV" << tipusA << "T='A' and EV='2024'";
    }
    void szotWhere()
    {
        QFETCH(QString, expr);
        QFETCH(FormTexts, form);
        QFETCH(QString, condition);
        // The third argument is false here, the opposite of szotWhereOfPlusButton. The last
        // argument runs the "@" statement on the shared query, so these cases go through the real
        // database.
        const SzotWhereResult r = expandSzotWhere(expr, false, formOf(form),
                                                  [this](const QStringList &l) { return firstValueAsText(*m_q, l); });
        QCOMPARE(r.condition, condition);
        QVERIFY(r.defaultField.isEmpty());
    }

    void szotWhereOfPlusButton()
    {
        // PARAM.AKTEV is cut at the point: the part after it becomes the selected column, the part
        // before it the table.
        QCOMPARE(szotWhereAtSql("EV=@PARAM.AKTEV"), QStringList({"SELECT AKTEV", "FROM", "PARAM"}));
        // With true, the result also reports which field the marker named and its raw text, TIPUS
        // and B, beside the usual condition. The expression has no "@", so the look-up passed here
        // can simply return nothing.
        const SzotWhereResult r = expandSzotWhere("TIPUS=#TIPUS", true, formOf({{"TIPUS", "B"}}),
                                                  [](const QStringList &) { return std::nullopt; });
        QCOMPARE(r.condition, QString("TIPUS='B'"));
        QCOMPARE(r.defaultField, QString("TIPUS"));
        QCOMPARE(r.defaultValue, QString("B"));
        // A missing table in the "@" part is the database's error.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, expandSzotWhere("EV=@NINCS.AKTEV", false, formOf({}),
                                                                [this](const QStringList &l) { return firstValueAsText(*m_q, l); }));
    }

    void plusField1()
    {
        // The expression reads as table, point, column, comma, key column and a closing "=". The
        // value itself is not part of it and comes in later.
        const std::optional<PlusField1> e = parsePlusField1("PARTNER.NEV,KOD=");
        QVERIFY(e);
        const LookupStatement s = plusField1Statement(*e, "12");
        // The value travels as the parameter ERTEK and not inside the statement's text, which is
        // why the quote in the name further down needs no doubling.
        QCOMPARE(s.lines, QStringList({"Select NEV", " from PARTNER", "Where KOD=:ERTEK"}));
        // Both partners with KOD 12 are joined with a comma and a blank.
        QCOMPARE(plusField1Text(*m_q, *e, "12"), QString("Kiss Kft., O'Neil Bt."));
        // No partner has KOD 99; no row gives an empty text, not an error.
        QCOMPARE(plusField1Text(*m_q, *e, "99"), QString());

        // "@N" after the column turns into an SQL alias, so the value must then be read from the
        // result under N instead of NEV.
        const std::optional<PlusField1> alias = parsePlusField1("PARTNER.NEV@N,KOD=");
        QVERIFY(alias);
        QCOMPARE(alias->selection, QString("NEV N"));
        QCOMPARE(alias->valueColumn, QString("N"));
        QCOMPARE(plusField1Text(*m_q, *alias, "13"), QString("Tóth"));

        // A value with a quote stays a value.
        const std::optional<PlusField1> byName = parsePlusField1("PARTNER.KOD,NEV=");
        QCOMPARE(plusField1Text(*m_q, *byName, "O'Neil Bt."), QString("12"));

        // In turn: no point between table and column, no comma, no closing "=", and an "="
        // standing before the comma.
        for (const QString &bad : {"PARTNER NEV,KOD=", "PARTNER.NEV KOD=", "PARTNER.NEV,KOD", "A=1,B.C"})
            QVERIFY2(!parsePlusField1(bad), qPrintable(bad));
    }

    void refillParsing()
    {
        // In the C++ text "\\" is one backslash. The tables stand before it, the columns between
        // it and "/", the conditions after "/". The condition ending in =PK becomes the bound key
        // KULCS, while A.K=B.K, which links the two tables, moves into the outer join.
        const RefillExpr j = parseRefill("A+B\\A.X,B.Y/A.K=PK,A.K=B.K");
        QCOMPARE(j.kind, RefillExpr::Lookup);
        LookupStatement s = refillStatement(j, "V", 0, true);
        QCOMPARE(s.lines, QStringList({"Select A.X,B.Y", " from A  left outer join B on A.K=B.K", "Where A.K=:KULCS",
                                       "Order by 1 desc"}));
        QCOMPARE(s.params.value("KULCS").toString(), QString("V"));

        const RefillExpr plain = parseRefill("A\\X/K=PK,L=1,X<>'q'");
        // One table needs no join, and the remaining conditions are put together with AND,
        // operators and quoted texts unchanged. The 2 becomes the number in the ORDER BY; above, 0
        // together with true gave "1 desc".
        s = refillStatement(plain, "V", 2, false);
        QCOMPARE(s.lines, QStringList({"Select X", " from A", "Where K=:KULCS AND L=1 AND X<>'q'", "Order by 2"}));
        // A null key is bound as an empty text, so the parameter is set even when the row has no
        // key.
        QCOMPARE(refillStatement(plain, QVariant(), 0, false).params.value("KULCS"), QVariant(QString()));

        // "#" names a column of the row itself; such an expression carries a column name instead
        // of tables.
        QCOMPARE(parseRefill("#NEV").kind, RefillExpr::Column);
        QCOMPARE(parseRefill("#NEV").column, QString("NEV"));
        // In turn: neither separator, no "/", the separators in the wrong order, and a condition
        // without a comparison. They yield the kind None and no exception.
        for (const QString &bad : {"VAROSOK.MEGYE", "A\\X K=PK", "A/X\\K=PK", "A\\X/K"})
            QCOMPARE(parseRefill(bad).kind, RefillExpr::None);
    }

    void refillTexts_data()
    {
        QTest::addColumn<QVector<QStringList>>("rows");
        QTest::addColumn<bool>("newest");
        QTest::addColumn<QString>("text");
        // The blanks around x1 differ between the first and the third row, which shows that values
        // are trimmed.
        const QVector<QStringList> rows = {{"x1 ", "y1"}, {"x2", ""}, {" x1", "y1"}};
        // Just the first row is used here, with a blank before each column, hence the blank at the
        // start.
        QTest::newRow("newest first") << rows << true << " x1 y1";
        // Items already in the text are left out; the columns of a row follow one another.
        QTest::newRow("one column") << QVector<QStringList>{{"x1"}, {" x2 "}, {""}, {"x1"}} << false << "x1, x2, , ";
        // The third row equals the first and is still written in full, unlike in the one-column
        // case. There the four rows give "x1, x2, , ": the empty third row and the repeated fourth
        // add no text but keep their separators, three in all.
        QTest::newRow("two columns") << rows << false << "x1y1, x2, x1y1";
        QTest::newRow("no row") << QVector<QStringList>{} << true << "";
    }
    void refillTexts()
    {
        QFETCH(QVector<QStringList>, rows);
        QFETCH(bool, newest);
        QFETCH(QString, text);
        QCOMPARE(refillText(rows, newest), text);
    }

    // The worked example on the database: the row's PK is V.
    void refillOnDatabase()
    {
        const QVariantMap row = {{"PK", "V"}, {"NEV", "Kiss"}};
        // An unknown column throws, so a look-up asking for a wrong name fails the test instead of
        // passing with an empty text.
        const auto value = [row](const QString &c) {
            if (!row.contains(c)) throw ProgramError("Field '" + c + "' not found");
            return row.value(c);
        };
        const QString join = "A+B\\A.X,B.Y/A.K=PK,A.K=B.K";
        // Ordered by X descending: x2 first.
        QCOMPARE(refillExtraText(*m_q, join, 0, true, false, value), QString(" x2 y1"));
        // The V rows of A each meet the one V row of B. Sorted by X that is x1, x1, x2, and the
        // repeated x1y1 stays because the rows have two columns.
        QCOMPARE(refillExtraText(*m_q, join, 0, false, false, value), QString("x1y1, x1y1, x2y1"));
        // L>1 leaves x2 (L 2) and x1 (L 3); sorting by column 1 puts x1 in front.
        QCOMPARE(refillExtraText(*m_q, "A\\X/K=PK,L>1", 1, false, false, value), QString("x1, x2"));
        QCOMPARE(refillExtraText(*m_q, "#NEV", 0, false, false, value), QString("Kiss"));
        // With the fifth argument true, the same "#" expression gives an empty text although the
        // row has a NEV.
        QCOMPARE(refillExtraText(*m_q, "#NEV", 0, false, true, value), QString());
        // A first-extra-text expression is not a refill expression: parseRefill gives None, and
        // the result is empty.
        QCOMPARE(refillExtraText(*m_q, "VAROSOK.MEGYE", 0, false, false, value), QString());
        // A key holding a comma is one value.
        const auto comma = [](const QString &) { return QVariant("W,1"); };
        // Commas separate conditions in the expression, but the key is bound after the parsing, so
        // "W,1" is not cut in two.
        QCOMPARE(refillExtraText(*m_q, "A\\X/K=PK,L=1", 0, false, false, comma), QString("w"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, refillExtraText(*m_q, "NINCS\\X/K=PK", 0, false, false, value));
    }

    void keynumTexts_data()
    {
        QTest::addColumn<int>("keynum");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        // 999 collects values into a comma list. A value already listed is not added again, and a
        // field holding blanks counts as empty, so no comma is put in front of the first value.
        QTest::newRow("999 adds") << 999 << "A" << "B" << "A,B";
        QTest::newRow("999 again") << 999 << "A,B" << "A" << "A,B";
        QTest::newRow("999 into empty") << 999 << "  " << "B" << "B";
        QTest::newRow("201 replaces") << 201 << "A" << "B" << "B";
        QTest::newRow("other replaces") << 0 << "A" << "B" << "B";
    }
    void keynumTexts()
    {
        QFETCH(int, keynum);
        QFETCH(QString, current);
        QFETCH(QString, value);
        QFETCH(QString, text);
        QCOMPARE(keynumText(keynum, current, value), text);
    }

    void pickWithoutPanel()
    {
        // parameter1 names the target field without the "E_" prefix, parameter3 is the KEYNUM, and
        // parameter4 the column to take. The empty last argument means that no panel takes part.
        DictButton b;
        b.parameter1 = "TIPUS";
        b.parameter3 = 201;
        const DictForm form = {{"E_TIPUS", {"A"}}};
        // parameter4 is not set yet, and the value written comes from KOD.
        PickResult r = szotMezoQuerybe(b, pickedRow({{"KOD", "X"}, {"NEV", "Iksz"}}), "E_", form, {});
        QCOMPARE(r.writes.size(), 1);
        QCOMPARE(r.writes[0].control, QString("E_TIPUS"));
        QCOMPARE(r.writes[0].text, QString("X"));
        QVERIFY(r.specValid);

        // 999 adds NEV to the "A" already in the field. The pick itself works, yet specValid is
        // false, so the two results must be read separately.
        b.parameter3 = 999;
        b.parameter4 = "NEV";
        r = szotMezoQuerybe(b, pickedRow({{"KOD", "X"}, {"NEV", "Iksz"}}), "E_", form, {});
        QCOMPARE(r.writes[0].text, QString("A,Iksz"));
        QVERIFY(!r.specValid);

        // The cleared pick: every value null, the field becomes empty.
        b.parameter3 = 0;
        r = szotMezoQuerybe(b, pickedRow({{"KOD", QVariant()}, {"NEV", QVariant()}}), "E_", form, {});
        QCOMPARE(r.writes[0].text, QString());

        // The form has no E_NINCS, and a missing target gives an empty list of writes, not an
        // error.
        b.parameter1 = "NINCS";
        QVERIFY(szotMezoQuerybe(b, pickedRow({{"KOD", "X"}}), "E_", form, {}).writes.isEmpty());
    }

    // The panel: NEV -> PNEV; VAROS -> VAROS with its county; KOD -> a read-only field, whose
    // county look-up runs with an empty value; a column the pick lacks writes nothing.
    void pickThroughPanel()
    {
        Query q_pvezerlo(nullptr, "q_pvezerlo");
        q_pvezerlo.setConnection(m_conn);
        q_pvezerlo.setSql(pvezerloSql());
        const ControlTable panel = readPvezerlo(q_pvezerlo, "P1");
        // All four rows of P1 are read, also NINCS; the row is dropped later, when the pick turns
        // out to have no such column.
        QCOMPARE(panel.rows.size(), 4);

        // parameter6 names the panel. The form has no E_PKOD, so whatever is written below comes
        // from the panel's rows and not from parameter1.
        DictButton b;
        b.parameter1 = "PKOD";
        b.parameter6 = "P1";
        DictForm form = {{"E_PNEV", {"régi"}}, {"E_VAROS", {""}}, {"E_ZART", {"z", true, true}}, {"E_MEGJ", {"m"}},
                         {"PF1_VAROS", {"", false}}};
        const PickResult r = szotMezoQuerybe(b, pickedRow({{"KOD", "K1"}, {"NEV", "Kiss"}, {"VAROS", "PE"}}), "E_", form, panel);
        // Four panel rows give two writes: E_ZART is read-only and E_MEGJ belongs to the column
        // the pick lacks.
        QCOMPARE(r.writes.size(), 2);
        QCOMPARE(r.writes[0].control, QString("E_PNEV"));
        QCOMPARE(r.writes[0].text, QString("Kiss"));
        QCOMPARE(r.writes[1].control, QString("E_VAROS"));
        QCOMPARE(r.writes[1].text, QString("PE"));
        QCOMPARE(r.infos.size(), 2);
        QCOMPARE(r.infos[0].control, QString("PF1_VAROS"));
        // VAROSOK.MEGYE is cut at the point, the county is selected under the alias INFO, and the
        // key goes in as a parameter: PE finds Pest.
        QCOMPARE(r.infos[0].statement.lines, QStringList({"Select MEGYE INFO", " from VAROSOK", "Where KOD=:KOD"}));
        QCOMPARE(infoText(*m_q, r.infos[0].statement), QString("Pest"));
        QCOMPARE(r.infos[1].control, QString("PF1_ZART"));
        // The picked K1 does not reach the statement. The read-only field still gets its info
        // entry, with an empty key that matches no row, so the old county text would be replaced
        // by an empty one.
        QCOMPARE(r.infos[1].statement.params.value("KOD").toString(), QString());
        QCOMPARE(infoText(*m_q, r.infos[1].statement), QString());
    }
};

// This main makes no GUI application, so a slot added here must not create widgets.
QTEST_GUILESS_MAIN(TstDictLookup)
#include "tst_dictlookup.moc"
