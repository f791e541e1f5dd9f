// Dictionary look-ups on a generated form, offscreen, from a real Firebird file: a button's
// condition from the form's fields, picks written directly (KEYNUM 201 and 999) and through a
// PVEZERLO panel, the first extra text after a pick, and every extra text refilled from the
// browsed row.
#include <QtTest>

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>

#include "catalogue/tda.h"
#include "maintenance/controltables.h"
#include "maintenance/dictform.h"
#include "maintenance/scrollboxbuilder.h"
#include "testsupport.h"
#include "util/errors.h"

using namespace kvarta;

// Builds one PARTNER form from VEZERLO rows and drives its look-up functions directly, with rows
// from varosRow() or a fake opener in place of the master-data window. SzotMezoQuerybe puts a pick
// into the fields, PlusMezoIr refills the first extra text, and Szot covers the whole course of a
// button press; PlusmezoTolt works from the browsed row instead. The form, connection and module
// are made once in initTestCase, and field texts carry over from one test to the next, so a test
// has to set the fields it depends on.
class TstDictForm : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    Connection *m_conn = nullptr;
    Tda *m_da = nullptr;
    Query *m_torzs = nullptr;
    // Created without a parent, unlike the objects that get this as theirs, so cleanupTestCase has
    // to delete it.
    QScrollArea *m_box = nullptr;

    MaintenanceModule &mm() { return MaintenanceModule::attach(*m_da); }
    QWidget *content() { return m_box->widget(); }
    // Gives null when the form has no control of that type and name. Names are the column name
    // after E_ for a field, B_ for a button, and PF1_ or PF2_ for an extra text.
    template <class T> T *control(const QString &name) { return content()->findChild<T *>(name); }
    QString text(const QString &name)
    {
        // Fields are line edits and extra texts are labels, so one helper reads both. The name
        // must exist, since the label is used unchecked.
        if (auto *e = control<QLineEdit>(name)) return e->text();
        return control<QLabel>(name)->text();
    }
    TSelectedRow varosRow(const QVariant &kod, const QVariant &nev)
    {
        // MEGYE stays NULL, so a county that shows up on the form after a pick must have been
        // looked up in VAROSOK, not copied from the picked row.
        return {{"KOD", "VARCHAR", kod}, {"NEV", "VARCHAR", nev}, {"MEGYE", "VARCHAR", QVariant()}};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString db = testsupport::newFirebirdFile(m_dir);
        // VAROSOK has no unique key and holds PE twice, as Budapest and as Vác, both in Pest,
        // which shows how several matches are joined. The VEZERLO rows give three kinds of button:
        // VAROS with KEYNUM 201, CIMKE with 999 and VEVO with the panel P1.
        testsupport::runFirebird(db, {
            "CREATE TABLE PARTNER (KOD INTEGER NOT NULL PRIMARY KEY, NEV VARCHAR(40), VAROS VARCHAR(10),"
            " TIPUS VARCHAR(10), CIMKE VARCHAR(30), VEVO VARCHAR(10))",
            "INSERT INTO PARTNER VALUES (1, 'Kiss', 'PE', 'A', NULL, NULL)",
            "INSERT INTO PARTNER VALUES (2, 'Nagy', 'BA', 'B', NULL, NULL)",
            "CREATE TABLE VAROSOK (KOD VARCHAR(10), NEV VARCHAR(20), MEGYE VARCHAR(20), TIPUS VARCHAR(10))",
            "INSERT INTO VAROSOK VALUES ('PE', 'Budapest', 'Pest', 'A')",
            "INSERT INTO VAROSOK VALUES ('BA', 'Pécs', 'Baranya', 'B')",
            "INSERT INTO VAROSOK VALUES ('PE', 'Vác', 'Pest', 'A')",
            "CREATE TABLE VEZERLO (MODUL VARCHAR(20), NEZHETI_JOG VARCHAR(2), SORREND INTEGER, MEZO VARCHAR(31),"
            " OSZLOPNEV VARCHAR(30), MEGNEVEZES VARCHAR(20), VALID INTEGER, VALT_MEZO VARCHAR(31), VALT_ VARCHAR(31),"
            " EDITMASK VARCHAR(20), BUTTON VARCHAR(10), FUNKCIO INTEGER, SZOT_ VARCHAR(31), KEYNUM INTEGER,"
            " SZOTMEZO VARCHAR(31), SZOTWHERE VARCHAR(100), PLUSFIELD1 VARCHAR(100), PLUSFIELD2 VARCHAR(100),"
            " PLUSFIELD3 VARCHAR(100), PLUSFIELD1H INTEGER, PLUSFIELD2H INTEGER, PVEZERLO VARCHAR(20))",
            "INSERT INTO VEZERLO (MODUL, SORREND, MEZO, MEGNEVEZES) VALUES ('PARTNER', 10, 'KOD', 'Kód')",
            "INSERT INTO VEZERLO (MODUL, SORREND, MEZO, MEGNEVEZES, PLUSFIELD1) VALUES ('PARTNER', 20, 'NEV', 'Név', '#VAROS')",
            "INSERT INTO VEZERLO (MODUL, SORREND, MEZO, MEGNEVEZES, BUTTON, SZOT_, KEYNUM, SZOTWHERE, PLUSFIELD1,"
            " PLUSFIELD2, PLUSFIELD2H) VALUES ('PARTNER', 30, 'VAROS', 'Város', 'SZOT', 'VAROSOK', 201, 'TIPUS=#TIPUS',"
            " 'VAROSOK.NEV,KOD=', 'VAROSOK\\NEV,MEGYE/KOD=VAROS', 1)",
            "INSERT INTO VEZERLO (MODUL, SORREND, MEZO, MEGNEVEZES) VALUES ('PARTNER', 40, 'TIPUS', 'Típus')",
            "INSERT INTO VEZERLO (MODUL, SORREND, MEZO, MEGNEVEZES, BUTTON, SZOT_, KEYNUM, SZOTMEZO)"
            " VALUES ('PARTNER', 50, 'CIMKE', 'Címke', 'SZOT', 'VAROSOK', 999, 'KOD')",
            "INSERT INTO VEZERLO (MODUL, SORREND, MEZO, MEGNEVEZES, BUTTON, SZOT_, PVEZERLO)"
            " VALUES ('PARTNER', 60, 'VEVO', 'Vevő', 'SZOT', 'VAROSOK', 'P1')",
            "CREATE TABLE PVEZERLO (PANEL VARCHAR(20), SZOTMEZO VARCHAR(31), QMEZO VARCHAR(31), MUVELET VARCHAR(1),"
            " SZOTMEZO2 VARCHAR(62))",
            "INSERT INTO PVEZERLO VALUES ('P1', 'KOD', 'VEVO', NULL, NULL)",
            "INSERT INTO PVEZERLO VALUES ('P1', 'KOD', 'VAROS', '+', 'VAROSOK.MEGYE')",
            "INSERT INTO PVEZERLO VALUES ('P1', 'NEV', 'NEV', NULL, NULL)",
            // Rows naming a form field and a dictionary column that are not there change nothing.
            "INSERT INTO PVEZERLO VALUES ('P1', 'NEV', 'NINCSMEZO', NULL, NULL)",
            "INSERT INTO PVEZERLO VALUES ('P1', 'NINCSOSZLOP', 'VEVO', NULL, NULL)",
        });
        m_da = new Tda(this);
        // Attached before SetAllConnection below; the tests use the module's q_pvezerlo and
        // q_labels without giving them a connection themselves.
        mm();
        m_conn = new Connection(this);
        QVERIFY(FDKonnekt(*m_conn, db, "IB"));
        SetAllConnection(*m_conn);
        m_torzs = new Query(this, "q_torzs");
        m_torzs->setConnection(m_conn);
        // Sorted by the first column, KOD, so first() gives Kiss in PE and next() gives Nagy in
        // BA.
        m_torzs->setSql({"Select * From", "PARTNER", "order by 1"});
        m_torzs->open();
        m_box = new QScrollArea;
        m_box->resize(780, 350);
        ScrollBox_Epit(m_box, "PARTNER", *m_torzs, nullptr, nullptr);
        // Later tests dereference these controls unchecked. A failure in initTestCase stops the
        // run before they are reached.
        QVERIFY(control<QLabel>("PF1_VAROS"));
        QVERIFY(control<QLabel>("PF2_VAROS"));
        QVERIFY(control<TParaButton>("B_VAROS"));
    }

    // m_box is still null if initTestCase failed early, and deleting null does nothing.
    void cleanupTestCase() { delete m_box; }

    void buttonCondition()
    {
        control<QLineEdit>("E_TIPUS")->setText("A");
        // #TIPUS in the button's SZOTWHERE gives way to the text of E_TIPUS, written as a quoted
        // SQL literal.
        QCOMPARE(szotCondition(content(), *control<TParaButton>("B_VAROS"), *m_da->q_sql).condition, QString("TIPUS='A'"));
        control<QLineEdit>("E_TIPUS")->setText("x'y");
        // A quote in the text is doubled; otherwise x'y would end the literal after x and break
        // the statement.
        QCOMPARE(szotCondition(content(), *control<TParaButton>("B_VAROS"), *m_da->q_sql).condition, QString("TIPUS='x''y'"));
    }

    // KEYNUM 201: the code replaces the text, Spec_Valid is due, and the first extra text shows
    // the names of the towns of that code.
    void pickReplacesAndRefillsFirstText()
    {
        const TParaButton &b = *control<TParaButton>("B_VAROS");
        control<QLineEdit>("E_VAROS")->setText("BA");
        QVERIFY(SzotMezoQuerybe(content(), b, varosRow("PE", "Budapest"), "E_", *mm().q_pvezerlo, *mm().q_labels));
        QCOMPARE(text("E_VAROS"), QString("PE"));
        PlusMezoIr(content(), b, *mm().q_labels);
        // The picked row named only Budapest. The text is looked up by the code in the field, so
        // both towns with PE are listed.
        QCOMPARE(text("PF1_VAROS"), QString("Budapest, Vác"));

        // The cleared pick empties the field and its text.
        SzotMezoQuerybe(content(), b, varosRow(QVariant(), QVariant()), "E_", *mm().q_pvezerlo, *mm().q_labels);
        QCOMPARE(text("E_VAROS"), QString());
        PlusMezoIr(content(), b, *mm().q_labels);
        QCOMPARE(text("PF1_VAROS"), QString());
    }

    void pickAddsToList()
    {
        const TParaButton &b = *control<TParaButton>("B_CIMKE");
        control<QLineEdit>("E_CIMKE")->setText("A");
        // KEYNUM 999 adds the picked KOD after a comma and returns false, where 201 returned true.
        QVERIFY(!SzotMezoQuerybe(content(), b, varosRow("B", "x"), "E_", *mm().q_pvezerlo, *mm().q_labels));
        QCOMPARE(text("E_CIMKE"), QString("A,B"));
        SzotMezoQuerybe(content(), b, varosRow("A", "x"), "E_", *mm().q_pvezerlo, *mm().q_labels);
        // A is already in the list, so picking it again must not give A,B,A.
        QCOMPARE(text("E_CIMKE"), QString("A,B"));
    }

    // The panel spreads the pick over VEVO, VAROS (with the county in its first text) and NEV; a
    // read-only field keeps its text.
    void pickThroughPanel()
    {
        const TParaButton &b = *control<TParaButton>("B_VEVO");
        control<QLineEdit>("E_NEV")->setText("régi");
        control<QLineEdit>("E_NEV")->setReadOnly(true);
        SzotMezoQuerybe(content(), b, varosRow("BA", "Pécs"), "E_", *mm().q_pvezerlo, *mm().q_labels);
        // The panel row with the unknown column NINCSOSZLOP also targets VEVO, and BA has to
        // survive it.
        QCOMPARE(text("E_VEVO"), QString("BA"));
        QCOMPARE(text("E_VAROS"), QString("BA"));
        QCOMPARE(text("PF1_VAROS"), QString("Baranya"));
        QCOMPARE(text("E_NEV"), QString("régi"));
        control<QLineEdit>("E_NEV")->setReadOnly(false);
        SzotMezoQuerybe(content(), b, varosRow("PE", "Budapest"), "E_", *mm().q_pvezerlo, *mm().q_labels);
        QCOMPARE(text("E_NEV"), QString("Budapest"));
        // Two towns have the code PE, but both lie in Pest and the county appears once.
        QCOMPARE(text("PF1_VAROS"), QString("Pest"));
    }

    // The dictionary button: what it asks the master-data window for, and what a pick does while
    // editing and while browsing (only the first extra text follows).
    void dictionaryButton()
    {
        const TParaButton &b = *control<TParaButton>("B_VAROS");
        control<QLineEdit>("E_TIPUS")->setText("B");
        control<QLineEdit>("E_VAROS")->setText("PE");
        QList<TorzskezelArgs> calls;
        bool pick = true;
        // Plays the master-data window: it records the request, fills the row with BA whatever
        // happens, and answers whether something was picked. It captures pick by reference, so
        // changing pick later changes the answer.
        const TorzskezelFn open = [&](const TorzskezelArgs &a, TSelectedRow &row) {
            calls << a;
            row = varosRow("BA", "Pécs");
            return pick;
        };
        int specValid = 0;
        const auto hook = [&specValid](const TParaButton &) { ++specValid; };

        Szot(content(), b, false, open, *m_da->q_sql, *mm().q_pvezerlo, *mm().q_labels, hook);
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].ptable, QString("VAROSOK"));
        QCOMPARE(calls[0].pwhere, QString("TIPUS='B'"));
        // The window is asked to start at the code the field held before the pick, PE.
        QCOMPARE(calls[0].plocate, QString("PE"));
        QVERIFY(calls[0].pszotar);
        QVERIFY(!calls[0].pdesc);
        QVERIFY(calls[0].pdefaultmezo.isEmpty());
        QCOMPARE(text("E_VAROS"), QString("BA"));
        QCOMPARE(text("PF1_VAROS"), QString("Pécs"));
        QCOMPARE(specValid, 1);

        control<QLineEdit>("E_VAROS")->setText("PE");
        // True means browsing: the picked BA must not reach the field, the text is built from the
        // PE still standing there, and the hook count stays at 1.
        Szot(content(), b, true, open, *m_da->q_sql, *mm().q_pvezerlo, *mm().q_labels, hook);
        QCOMPARE(text("E_VAROS"), QString("PE"));
        QCOMPARE(text("PF1_VAROS"), QString("Budapest, Vác"));
        QCOMPARE(specValid, 1);

        // A cancelled pick: the row is still filled with BA, but the false answer decides. E_VAROS
        // shows BA only because the test typed it, and the text keeping the towns of PE shows that
        // no refill took place.
        pick = false;
        control<QLineEdit>("E_VAROS")->setText("BA");
        Szot(content(), b, false, open, *m_da->q_sql, *mm().q_pvezerlo, *mm().q_labels, hook);
        QCOMPARE(text("E_VAROS"), QString("BA"));
        QCOMPARE(text("PF1_VAROS"), QString("Budapest, Vác"));
        QCOMPARE(calls.size(), 3);

        // A "+" button: newest first, not for picking, with the "#" field and its text as defaults.
        TParaButton plus("+");
        plus.parameter1 = "TIPUS";
        plus.parameter2 = "varosok";
        plus.parameter5 = "TIPUS=#TIPUS";
        // E_TIPUS still holds B from the top of this test, hence B both as the default and as the
        // value to locate. The table name arrives in upper case. As pick is still false, nothing
        // is picked here either.
        Szot(content(), plus, false, open, *m_da->q_sql, *mm().q_pvezerlo, *mm().q_labels, hook);
        QCOMPARE(calls[3].ptable, QString("VAROSOK"));
        QVERIFY(calls[3].pdesc);
        QVERIFY(!calls[3].pszotar);
        QCOMPARE(calls[3].pdefaultmezo, QString("TIPUS"));
        QCOMPARE(calls[3].pdefault, QString("B"));
        QCOMPARE(calls[3].plocate, QString("B"));
    }

    // Every extra text from the browsed row; Spec_Valid runs for each button in the form's order.
    void refillFromBrowsedRow()
    {
        QStringList buttons;
        const auto hook = [&buttons](TParaButton &b) { buttons << b.objectName(); };
        m_torzs->first();   // KOD 1, VAROS PE
        PlusmezoTolt(content(), *m_torzs, false, *mm().q_labels, hook);
        // The order follows SORREND 30, 50 and 60. KOD, NEV and TIPUS have no button and bring no
        // call.
        QCOMPARE(buttons, QStringList({"B_VAROS", "B_CIMKE", "B_VEVO"}));
        // PLUSFIELD1 of NEV is #VAROS, which here stands for the VAROS value of the browsed row.
        QCOMPARE(text("PF1_NEV"), QString("PE"));
        // The code comes from the query's row, not from E_VAROS, which the previous test left at
        // BA. NEV and MEGYE are joined without a space and the matches with a comma: Budapest and
        // Pest, then Vác and Pest.
        QCOMPARE(text("PF2_VAROS"), QString("BudapestPest, VácPest"));
        // PF1_VAROS's own expression has no refill form: it is emptied.
        QCOMPARE(text("PF1_VAROS"), QString());

        PlusmezoTolt(content(), *m_torzs, true, *mm().q_labels, hook);
        // With the flag set, only one of the two matches remains, Vác, and a space goes before
        // each value.
        QCOMPARE(text("PF2_VAROS"), QString(" Vác Pest"));

        m_torzs->next();    // KOD 2, VAROS BA
        PlusmezoTolt(content(), *m_torzs, false, *mm().q_labels, hook);
        QCOMPARE(text("PF1_NEV"), QString("BA"));
        QCOMPARE(text("PF2_VAROS"), QString("PécsBaranya"));

        m_torzs->next();    // past the end: every text empty
        QVERIFY(m_torzs->eof());
        // There is no row to read at eof, so the texts of KOD 2 must be cleared instead of staying
        // on the form.
        PlusmezoTolt(content(), *m_torzs, false, *mm().q_labels, hook);
        QCOMPARE(text("PF1_NEV"), QString());
        QCOMPARE(text("PF2_VAROS"), QString());
    }
};

// The form is made of widgets, which need the QApplication that QTEST_MAIN creates; a guiless main
// would not do.
QTEST_MAIN(TstDictForm)
#include "tst_dictform.moc"
