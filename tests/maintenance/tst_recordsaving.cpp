// Control tables and saving rows on a real embedded Firebird file: the VEZERLO query's filter and
// order, the statements generated from the catalogue, and a row inserted, updated and deleted
// through them with every value a bound parameter - including the refusals and failures that a
// save must not report as success.
#include <QtTest>

#include "catalogue/fieldinfo.h"
#include "catalogue/tda.h"
#include "maintenance/controltables.h"
#include "maintenance/displayformat.h"
#include "maintenance/recordbinding.h"
#include "maintenance/sqlgen.h"
#include "testsupport.h"
#include "util/errors.h"
#include "util/scriptedprompter.h"

using namespace kvarta;

// Runs the record-saving code against a real Firebird file, and in one slot against MariaDB, then
// reads the rows back with separate queries. QtTest calls the slots in the order they are
// declared, and several build on earlier ones. generatedStatements fills m_qi, m_qu and m_qd,
// insertRow leaves the row that insertDuplicateKeyFails collides with, and the row KOD=3 from
// updateKeepsUntouched becomes KOD=4 in updateChangesKey and is removed in deleteRow. Running one
// of these slots alone or moving it breaks that chain. Questions and messages go to a scripted
// prompter, so a test can supply the answer and check the exact text.
class TstRecordSaving : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_db;
    Connection *m_conn = nullptr;
    Tda *m_da = nullptr;
    // Not created here: it points to the module that attach ties to m_da.
    MaintenanceModule *m_m = nullptr;
    ScriptedPrompter m_prompter;
    // What setPrompter returned when m_prompter was installed, kept so that cleanupTestCase can
    // put it back.
    Prompter *m_oldPrompter = nullptr;
    // The select query and the insert, update and delete queries, shared by all slots. The SQL
    // text set in one slot is still there in the next.
    Query *m_torzs = nullptr, *m_qi = nullptr, *m_qu = nullptr, *m_qd = nullptr;

    // A plain read of one row, not through the code under test.
    QVariantList readRow(const QString &sql)
    {
        QVariantList out;
        Query q(nullptr, "check");
        q.setConnection(m_conn);
        q.setSqlText(sql);
        q.open();
        // No row gives an empty list, while a row holding NULL gives a list with a null value in
        // it. The tests rely on the difference: isEmpty() means the row does not exist,
        // at(0).isNull() means it exists with a NULL.
        if (q.eof()) return out;
        for (int i = 0; i < q.fieldCount(); ++i) out << q.value(i);
        return out;
    }

    int partnerCount() { return readRow("SELECT COUNT(*) FROM PARTNER").value(0).toInt(); }

    // The form as the window would hold it after showing the current row of pq (m_torzs).
    FormValues shownForm(Query *pq = nullptr)
    {
        Query &q = pq ? *pq : *m_torzs;
        FormValues f;
        for (int i = 0; i < q.fieldCount(); ++i) {
            const FieldDef &d = q.fields().at(i);
            FieldState s;
            s.isMemo = d.dataType == FieldType::ftMemo;
            // Both texts start out equal, which marks the field as untouched. A test edits a field
            // by assigning only text, so that it differs from shownText. NULL is passed as an
            // invalid QVariant, not as whatever value the query would return for it.
            s.text = s.shownText = fieldDisplayText(valueKind(d.dataType), q.isNull(i) ? QVariant() : q.value(i),
                                                    QString(), 13, d.scale);
            f.set(d.name, s);
        }
        return f;
    }

    void openRow(const QString &where)
    {
        // The condition is a line of its own, so callers pass it with the word where. "where 1=2"
        // opens the query with no rows but with its column definitions, which is what a new row
        // needs.
        m_torzs->setSql({"Select * From", "PARTNER", where, "order by 1"});
        m_torzs->open();
    }

private slots:
    void initTestCase()
    {
        // The typed amounts in these tests, such as "1,5", use the Hungarian decimal comma.
        QLocale::setDefault(QLocale(QLocale::Hungarian, QLocale::Hungary));
        QVERIFY(m_dir.isValid());
        m_db = testsupport::newFirebirdFile(m_dir);
        // The tables exist before m_conn connects. Their shape is part of the tests: PARTNER has a
        // two-column key, so the generated conditions have two parts; VEZERLO leaves out some
        // optional columns, such as CHARCASE; VEVO has a foreign key, a default and a computed
        // column.
        testsupport::runFirebird(m_db, {
            "CREATE TABLE PARTNER (KOD INTEGER NOT NULL, AG SMALLINT NOT NULL, NEV VARCHAR(40) NOT NULL,"
            " VAROS VARCHAR(30), OSSZEG NUMERIC(15,2), SZULDAT DATE, MEGJ BLOB SUB_TYPE TEXT,"
            " ARANY DOUBLE PRECISION, PRIMARY KEY (KOD, AG))",
            "CREATE TABLE VEZERLO (MODUL VARCHAR(20), NEZHETI_JOG VARCHAR(2), SORREND INTEGER, MEZO VARCHAR(31),"
            " OSZLOPNEV VARCHAR(30), MEGNEVEZES VARCHAR(25), VALID INTEGER, VALT_MEZO VARCHAR(31), VALT_ VARCHAR(31),"
            " EDITMASK VARCHAR(20), BUTTON VARCHAR(10), FUNKCIO INTEGER, SZOT_ VARCHAR(31), KEYNUM INTEGER,"
            " SZOTMEZO VARCHAR(31), SZOTWHERE VARCHAR(100), PLUSFIELD1 VARCHAR(100), PLUSFIELD2 VARCHAR(100),"
            " PLUSFIELD3 VARCHAR(100), PLUSFIELD1H INTEGER, PLUSFIELD2H INTEGER, NOTNULL VARCHAR(1))",
            "INSERT INTO VEZERLO (MODUL, NEZHETI_JOG, SORREND, MEZO, MEGNEVEZES) VALUES ('PARTNER', NULL, 30, 'NEV', 'Név')",
            "INSERT INTO VEZERLO (MODUL, NEZHETI_JOG, SORREND, MEZO, MEGNEVEZES) VALUES ('PARTNER', 'x', 20, 'VAROS', 'Város')",
            "INSERT INTO VEZERLO (MODUL, NEZHETI_JOG, SORREND, MEZO, MEGNEVEZES) VALUES ('PARTNER', ' X', 10, 'KOD', 'Kód')",
            "INSERT INTO VEZERLO (MODUL, NEZHETI_JOG, SORREND, MEZO, MEGNEVEZES) VALUES ('MASIK', NULL, 10, 'KOD', 'Kód')",
            "CREATE TABLE TELEP (KOD VARCHAR(10) NOT NULL PRIMARY KEY)",
            "INSERT INTO TELEP VALUES ('PE')",
            "CREATE TABLE VEVO (KOD INTEGER NOT NULL PRIMARY KEY, NEV VARCHAR(40), TELEP VARCHAR(10) REFERENCES TELEP (KOD),"
            " KERET NUMERIC(15,2), DARAB INTEGER, NAP DATE, MEGJ BLOB SUB_TYPE TEXT, AKTIV CHAR(1) DEFAULT 'I',"
            " CIMKE COMPUTED BY (NEV || '/' || KOD))",
        });
        m_oldPrompter = setPrompter(&m_prompter);
        m_da = new Tda(this);
        m_m = &MaintenanceModule::attach(*m_da);
        // Attaching a second time must return the module already there, not a new one.
        QCOMPARE(&MaintenanceModule::attach(*m_da), m_m);
        m_conn = new Connection(this);
        // The module is attached before connecting: the next check expects q_vezerlo to have this
        // connection, though no line here sets it.
        QVERIFY(FDKonnekt(*m_conn, m_db, "IB"));
        QCOMPARE(m_m->q_vezerlo->connection(), m_conn);   // bound with the data module's queries
        m_torzs = new Query(this, "q_torzs");
        m_qi = new Query(this, "qi_torzs");
        m_qu = new Query(this, "qu_torzs");
        m_qd = new Query(this, "qd_torzs");
        // These four queries are the test's own and are created after connecting, so they are
        // given the connection by hand.
        for (Query *q : {m_torzs, m_qi, m_qu, m_qd}) q->setConnection(m_conn);
    }

    // m_prompter is a member of this object, so it must not stay installed once the object is
    // gone.
    void cleanupTestCase() { setPrompter(m_oldPrompter); }

    // QtTest calls this before each test function and each of its data rows, so a check such as
    // "exactly one message" counts only the current run. Answers given with pushAnswer are not
    // cleared here, so a test should push only those its own calls will use up.
    void init()
    {
        m_prompter.messages.clear();
        m_prompter.zidCalls.clear();
    }

    // Lower-case x hides a row; " X" does not; rows come in SORREND order; only the module's rows.
    void vezerloRows()
    {
        // PARTNER has three control rows, inserted with SORREND 30, 20 and 10. The one with 20
        // (VAROS) has 'x' and drops out, leaving KOD (10) before NEV (30), the reverse of the
        // order they were inserted in.
        const ControlTable t = readVezerlo(*m_m->q_vezerlo, "PARTNER");
        QCOMPARE(t.rows.size(), 2);
        QCOMPARE(t.rows.at(0).text("MEZO"), QString("KOD"));
        QCOMPARE(t.rows.at(1).text("MEZO"), QString("NEV"));
        // This is the declared width, VARCHAR(25), not the length of a stored value.
        QCOMPARE(t.lengthOf("MEGNEVEZES"), 25);
        QVERIFY(!t.hasColumn("CHARCASE"));
        QVERIFY(t.hasColumn("NOTNULL"));
        const VezerloOptionalColumns o = VezerloOptionalColumns::of(t);
        QVERIFY(o.notnull && !o.charcase && !o.ecolor && !o.pwdchar && !o.irhatjaJog && !o.pvezerlo && o.editmask);
        QVERIFY(readVezerlo(*m_m->q_vezerlo, "NINCS").rows.isEmpty());
        // Asking for a column the table does not have throws; it does not give an empty text that
        // could pass for an unset value.
        QVERIFY_THROWS_EXCEPTION(ProgramError, t.rows.at(0).text("CHARCASE"));
    }

    void generatedStatements()
    {
        int keys = 0;
        // The key columns come in the order of PRIMARY KEY (KOD, AG), and the conditions of the
        // generated statements follow the same order.
        const QString key = Kulcs("PARTNER", keys);
        QCOMPARE(key, QString("KOD,AG"));
        // Besides being checked here, the statements stay in the three queries, and the later
        // PARTNER slots run them.
        SQLGen("PARTNER", m_qi, m_qu, m_qd, key);
        // One list item per line of SQL. The last column and the last parameter have no comma
        // after them.
        QCOMPARE(m_qi->sql(), QStringList({"INSERT INTO PARTNER (", "KOD,", "AG,", "NEV,", "VAROS,", "OSSZEG,", "SZULDAT,",
                                            "MEGJ,", "ARANY", ") VALUES (", ":KOD,", ":AG,", ":NEV,", ":VAROS,",
                                            ":OSSZEG,", ":SZULDAT,", ":MEGJ,", ":ARANY", ")"}));
        // The update needs two sets of key parameters: :KOD can carry a new key while :OLD_KOD
        // finds the row under its old one. The delete has no new values, so it uses the plain
        // names.
        QCOMPARE(m_qu->sql().mid(m_qu->sql().size() - 2), QStringList({"WHERE KOD= :OLD_KOD", "AND AG= :OLD_AG"}));
        QCOMPARE(m_qd->sql(), QStringList({"DELETE FROM PARTNER", "WHERE KOD= :KOD", "AND AG= :AG"}));
        QCOMPARE(m_m->winsert, m_qi->sql());
        QCOMPARE(m_m->walues.first(), QString(") VALUES ("));
        // The stored values part ends with the last parameter; the closing parenthesis is a
        // separate last line that only the whole insert has.
        QCOMPARE(m_m->walues.last(), QString(":ARANY"));
        QCOMPARE(m_m->wupdate, m_qu->sql());
        QCOMPARE(m_m->wdelete, m_qd->sql());
    }

    // A new row: text with quotes and a statement-like tail stays data, decimals exact, the date
    // typed as yyyy.mm.dd stored as a date, the memo's lines, an emptied optional text as NULL.
    void insertRow()
    {
        openRow("where 1=2");
        SetQueryEmpty(*m_torzs, *m_qi);
        QVERIFY2(m_prompter.messages.isEmpty(), qPrintable(m_prompter.messages.join(" | ")));
        FormValues f;
        f["KOD"].text = "1";
        f["AG"].text = "2";
        f["NEV"].text = "O'Brien'); DELETE FROM PARTNER; --";
        f["VAROS"].text = "";
        f["OSSZEG"].text = "12345678901,29";
        f["SZULDAT"].text = "1980.01.15";
        f["MEGJ"].isMemo = true;
        f["MEGJ"].text = "első sor\nmásodik sor";
        f["ARANY"].text = "1,5";
        // The row KOD=1, AG=2 is left in the table on purpose: insertDuplicateKeyFails needs it.
        QVERIFY(SaveData(*m_torzs, *m_qi, f, FormState::Insert));
        QVERIFY2(m_prompter.messages.isEmpty(), qPrintable(m_prompter.messages.join(" | ")));
        // OSSZEG is turned into text by the database, so the check compares the stored decimal
        // digits and no conversion to double can blur a difference.
        const QVariantList row = readRow("SELECT NEV, VAROS, CAST(OSSZEG AS VARCHAR(30)), SZULDAT, MEGJ, ARANY"
                                         " FROM PARTNER WHERE KOD=1 AND AG=2");
        QCOMPARE(row.size(), 6);
        QCOMPARE(row.at(0).toString(), QString("O'Brien'); DELETE FROM PARTNER; --"));
        QVERIFY(row.at(1).isNull());
        QCOMPARE(row.at(2).toString(), QString("12345678901.29"));
        QCOMPARE(row.at(3).toDate(), QDate(1980, 1, 15));
        QCOMPARE(row.at(4).toString(), QString("első sor\nmásodik sor"));
        QCOMPARE(row.at(5).toDouble(), 1.5);
    }

    // Refused values: nothing is written and the message names the field.
    void insertRefusals_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::newRow("integer abc") << "KOD" << "abc";
        // The form of the date is right but the day does not exist, so checking the pattern of
        // digits and dots alone would let it through.
        QTest::newRow("invalid date") << "SZULDAT" << "2023.02.30";
        QTest::newRow("decimal abc") << "OSSZEG" << "12a";
    }
    void insertRefusals()
    {
        QFETCH(QString, column);
        QFETCH(QString, text);
        const int before = partnerCount();
        openRow("where 1=2");
        SetQueryEmpty(*m_torzs, *m_qi);
        FormValues f;
        f["KOD"].text = "5";
        f["AG"].text = "1";
        f["NEV"].text = "Új";
        // The form is complete and valid up to here, and one field is then overwritten with the
        // bad text. A refusal can therefore only come from that field.
        f[column].text = text;
        QVERIFY(!SaveData(*m_torzs, *m_qi, f, FormState::Insert));
        QCOMPARE(m_prompter.messages.size(), 1);
        QVERIFY2(m_prompter.messages.at(0).contains(column) && m_prompter.messages.at(0).contains(text),
                 qPrintable(m_prompter.messages.at(0)));
        // The count is compared with the one taken at the start, not with a fixed number, so rows
        // left by other slots do not matter.
        QCOMPARE(partnerCount(), before);
    }

    // Uses the key 1, 2 that insertRow stored. The values themselves are valid, so the refusal
    // comes from the database and not from the checks on the form.
    void insertDuplicateKeyFails()
    {
        const int before = partnerCount();
        openRow("where 1=2");
        SetQueryEmpty(*m_torzs, *m_qi);
        FormValues f;
        f["KOD"].text = "1";
        f["AG"].text = "2";
        f["NEV"].text = "Másik";
        QVERIFY(!SaveData(*m_torzs, *m_qi, f, FormState::Insert));
        // Ours, then the database's reason.
        QCOMPARE(m_prompter.messages.size(), 1);
        QVERIFY2(m_prompter.messages.at(0).startsWith("Nem sikerült az új adat felvitel.\rAz adatbázis üzenete: ")
                     && m_prompter.messages.at(0).contains("PRIMARY or UNIQUE KEY"),
                 qPrintable(m_prompter.messages.at(0)));
        QCOMPARE(partnerCount(), before);
    }

    // Only changed fields take the form's text; a NULL nobody touched stays NULL, and the decimal
    // keeps its exact value.
    void updateKeepsUntouched()
    {
        // 0.29 is chosen because it has no exact binary form: as a double, 0.29 * 100 is
        // 28.999999999999996, so a path that cut off the fraction would store 0.28.
        testsupport::runFirebird(m_db, {"INSERT INTO PARTNER (KOD, AG, NEV, VAROS, OSSZEG, ARANY) VALUES (3, 1, 'Régi', NULL, 0.29, NULL)"});
        openRow("where KOD=3");
        QVERIFY(!m_torzs->eof());
        FormValues f = shownForm();
        f["NEV"].text = "Kovács Éva";
        // A date typed without separators is accepted as well; insertRow covers the form with
        // dots.
        f["SZULDAT"].text = "19991231";
        QVERIFY(SaveData(*m_torzs, *m_qu, f, FormState::Update));
        QVERIFY2(m_prompter.zidCalls.isEmpty() && m_prompter.messages.isEmpty(), qPrintable(m_prompter.messages.join(" | ")));
        const QVariantList row = readRow("SELECT NEV, VAROS, CAST(OSSZEG AS VARCHAR(30)), SZULDAT, ARANY, MEGJ"
                                         " FROM PARTNER WHERE KOD=3 AND AG=1");
        QCOMPARE(row.at(0).toString(), QString("Kovács Éva"));
        QVERIFY(row.at(1).isNull());
        QCOMPARE(row.at(2).toString(), QString("0.29"));
        QCOMPARE(row.at(3).toDate(), QDate(1999, 12, 31));
        QVERIFY(row.at(4).isNull());
        QVERIFY(row.at(5).isNull());
    }

    // The key may change: the condition uses the row's old values.
    void updateChangesKey()
    {
        // Works on the row that updateKeepsUntouched left behind.
        openRow("where KOD=3");
        FormValues f = shownForm();
        f["KOD"].text = "4";
        // Here :KOD is 4 and :OLD_KOD is 3. With the new value in the condition the update would
        // look for a row KOD=4, which does not exist yet.
        QVERIFY(SaveData(*m_torzs, *m_qu, f, FormState::Update));
        QVERIFY(readRow("SELECT KOD FROM PARTNER WHERE KOD=3").isEmpty());
        QCOMPARE(readRow("SELECT NEV FROM PARTNER WHERE KOD=4 AND AG=1").value(0).toString(), QString("Kovács Éva"));
    }

    // Someone deleted the row meanwhile: the update changes nothing and that is a failure.
    void updateOfVanishedRowFails_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("messages");
        // The answer is 0 for Igen and 1 for Nem. Both end in failure; Igen only adds the message
        // asking the user to correct the data.
        QTest::newRow("Igen") << 0 << QStringList{"Javítsa a hibás adatokat!"};
        QTest::newRow("Nem") << 1 << QStringList{};
    }
    void updateOfVanishedRowFails()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, messages);
        testsupport::runFirebird(m_db, {"INSERT INTO PARTNER (KOD, AG, NEV) VALUES (7, 1, 'Eltűnő')"});
        openRow("where KOD=7");
        FormValues f = shownForm();
        f["NEV"].text = "Módosított";
        // The order matters: the row is read into m_torzs first and deleted afterwards from
        // outside, so the form looks valid but the update finds no row to change.
        testsupport::runFirebird(m_db, {"DELETE FROM PARTNER WHERE KOD=7"});
        // The answer has to be waiting before SaveData is called, because the question is asked
        // inside that call.
        m_prompter.pushAnswer(answer);
        QVERIFY(!SaveData(*m_torzs, *m_qu, f, FormState::Update));
        QCOMPARE(m_prompter.zidCalls.size(), 1);
        QCOMPARE(m_prompter.zidCalls.at(0).msg,
                 QString("Nem sikerült a módosítás.\rValaki törölte a tételt, vagy átírta a kulcsot vagy egyéb hiba "
                         "történt.\rMindenképpen tárolni akarja a módosításait?"));
        QCOMPARE(m_prompter.zidCalls.at(0).dlgType, 0);
        QCOMPARE(m_prompter.messages, messages);
        // Even after Igen the row is not inserted again.
        QVERIFY(readRow("SELECT KOD FROM PARTNER WHERE KOD=7").isEmpty());
    }

    // Removes the row that updateChangesKey moved to KOD=4. m_torzs must stand on a row, as the
    // delete statement needs that row's KOD and AG. Between the two calls the test does not reopen
    // m_torzs, so the second one tries to delete a row that is already gone, and must return
    // false.
    void deleteRow()
    {
        openRow("where KOD=4");
        QVERIFY(!m_torzs->eof());
        QVERIFY(DeleteRow(*m_torzs, *m_qd));
        QVERIFY(readRow("SELECT KOD FROM PARTNER WHERE KOD=4").isEmpty());
        // The same row again: nothing to delete.
        QVERIFY(!DeleteRow(*m_torzs, *m_qd));
    }

    // A new row whose optional fields were left empty: NULL for texts, numbers, dates and the memo
    // (an empty text would break the foreign key), the column's default where it declares one; the
    // computed column is neither inserted nor set.
    void newRowEmptyFieldsAreNull()
    {
        int keys = 0;
        // Replaces the PARTNER statements in m_qi and m_qu with those for VEVO, so slots after
        // this one cannot use them to write to PARTNER. No delete query is passed, and m_qd keeps
        // its PARTNER statement.
        SQLGen("VEVO", m_qi, m_qu, nullptr, Kulcs("VEVO", keys));
        QVERIFY2(!m_qi->sqlText().contains("CIMKE") && !m_qu->sqlText().contains("CIMKE"), qPrintable(m_qu->sqlText()));
        Query sel(nullptr, "q_torzs");
        sel.setConnection(m_conn);
        sel.setSql({"Select * From", "VEVO", "where 1=2", "order by 1"});
        sel.open();
        SetQueryEmpty(sel, *m_qi);
        FormValues f;
        f["KOD"].text = "1";
        f["NEV"].text = "Kis";
        // CIMKE is in the form although the insert has no parameter for it; such a field must not
        // disturb the save. AKTIV is not in the form at all and must get its default.
        for (const char *c : {"TELEP", "KERET", "NAP", "CIMKE"}) f[c].text = "";
        // Text made up only of spaces counts as empty in a number field, so DARAB is expected to
        // be NULL and not refused as a bad number.
        f["DARAB"].text = "  ";
        f["MEGJ"].isMemo = true;
        QVERIFY(SaveData(sel, *m_qi, f, FormState::Insert));
        QVERIFY2(m_prompter.messages.isEmpty(), qPrintable(m_prompter.messages.join(" | ")));
        const QVariantList row = readRow("SELECT TELEP, KERET, DARAB, NAP, MEGJ, AKTIV, CIMKE FROM VEVO WHERE KOD=1");
        QCOMPARE(row.size(), 7);
        // The first five columns of the select, TELEP to MEGJ, are those left empty.
        for (int i = 0; i < 5; ++i) QVERIFY2(row.at(i).isNull(), qPrintable(QString::number(i) + ": " + row.at(i).toString()));
        QCOMPARE(row.at(5).toString(), QString("I"));
        QCOMPARE(row.at(6).toString(), QString("Kis/1"));

        // An update the database refuses: the question carries the database's reason.
        sel.close();
        sel.setSql({"Select * From", "VEVO", "where KOD=1", "order by 1"});
        sel.open();
        FormValues u;
        // The shown text is empty because the stored TELEP is NULL, so this counts as an edit.
        // TELEP holds only 'PE', so the foreign key refuses 'XX'.
        u["TELEP"] = FieldState{false, "XX", ""};
        // 1 is Nem, so no further message follows the question.
        m_prompter.pushAnswer(1);
        QVERIFY(!SaveData(sel, *m_qu, u, FormState::Update));
        QCOMPARE(m_prompter.zidCalls.size(), 1);
        QVERIFY2(m_prompter.zidCalls.at(0).msg.startsWith("Nem sikerült a módosítás.\rAz adatbázis üzenete: ")
                     && m_prompter.zidCalls.at(0).msg.contains("FOREIGN KEY"),
                 qPrintable(m_prompter.zidCalls.at(0).msg));
        QVERIFY(readRow("SELECT TELEP FROM VEVO WHERE KOD=1").at(0).isNull());
    }

    // The same on MariaDB, through statements generated for it: a new row's empty fields are NULL
    // or the column's default and its generated column is not written; an edit keeps another
    // connection's change to another field, and one to the same field is asked about before the
    // update (which checks the field still holds that value) overwrites it.
    void mariaDbNewRowAndEdit()
    {
        KVARTA_REQUIRE_SERVER(testsupport::mysqlVars());
        // my does the saving. other plays a second user who changes the row in between, and it
        // also reads the results, so the checks see what another connection sees.
        Connection my, other;
        for (Connection *c : {&my, &other}) {
            c->setParams(testsupport::mysqlParams());
            c->open();
        }
        // A failed check leaves the function before the DROP at its end, so a table from an
        // earlier run may still be there.
        my.execute("DROP TABLE IF EXISTS kv_forms_vevo");
        my.execute("CREATE TABLE kv_forms_vevo (kod INT NOT NULL PRIMARY KEY, cim VARCHAR(40), keret DECIMAL(15,2),"
                   " megj VARCHAR(10) DEFAULT 'x', teljes VARCHAR(60) AS (CONCAT(kod, '/', cim)) VIRTUAL)");
        // The generated column teljes is in the column list and again in the last argument, which
        // keeps it out of the statements.
        const GeneratedStatements g = sqlGenLines("kv_forms_vevo", {"kod", "cim", "keret", "megj", "teljes"}, "kod",
                                                  DatabaseKind::MySql, {"teljes"});
        Query sel(nullptr, "q_torzs"), qi(nullptr, "qi_torzs"), qu(nullptr, "qu_torzs");
        for (Query *q : {&sel, &qi, &qu}) q->setConnection(&my);
        qi.setSql(g.insert);
        qu.setSql(g.update);
        // Returns the first column of the first row as text. A missing row gives "no row", so a
        // comparison fails with a readable message.
        auto value = [&](const QString &sql) {
            Execution e = other.execute(sql);
            QVector<QVariant> row;
            return e.cursor && e.cursor->fetch(row) ? row.value(0).toString() : QString("no row");
        };
        sel.setSql({"Select * From", "kv_forms_vevo", "where 1=2", "order by 1"});
        sel.open();
        SetQueryEmpty(sel, qi);
        FormValues f;
        f["kod"].text = "1";
        f["cim"].text = "Fő utca";
        f["keret"].text = "";
        f["megj"].text = "";
        QVERIFY2(SaveData(sel, qi, f, FormState::Insert), qPrintable(m_prompter.messages.join('|')));
        // CONCAT_WS leaves out NULL arguments, so without COALESCE a NULL keret would simply
        // vanish from the text. The emptied megj comes back as its default 'x'.
        QCOMPARE(value("SELECT CONCAT_WS('|', kod, cim, COALESCE(keret, 'null'), megj, teljes) FROM kv_forms_vevo"),
                 QString("1|Fő utca|null|x|1/Fő utca"));

        sel.close();
        sel.setSql({"Select * From", "kv_forms_vevo", "where kod = 1", "order by 1"});
        sel.open();
        FormValues u = shownForm(&sel);
        // The form was filled before this change and still holds 'Fő utca' as an untouched field.
        // An update that wrote back every field would undo the other user's 'Másik utca'.
        other.execute("UPDATE kv_forms_vevo SET cim = 'Másik utca' WHERE kod = 1");
        u["keret"].text = "12,5";
        QVERIFY2(SaveData(sel, qu, u, FormState::Update), qPrintable(m_prompter.messages.join('|')));
        QVERIFY(m_prompter.zidCalls.isEmpty());
        QCOMPARE(value("SELECT CONCAT_WS('|', cim, keret) FROM kv_forms_vevo"), QString("Másik utca|12.50"));

        sel.close();
        // Reads the row again, so the form now starts from keret 12.50 and the change below is the
        // only one it does not know of.
        sel.open();
        u = shownForm(&sel);
        other.execute("UPDATE kv_forms_vevo SET keret = 1 WHERE kod = 1");
        u["keret"].text = "7";
        // Answer 0 agrees to overwrite. The question quotes the value now in the table, 1, and
        // after the save keret is 7.00 while cim is unchanged.
        m_prompter.pushAnswer(0);
        QVERIFY2(SaveData(sel, qu, u, FormState::Update), qPrintable(m_prompter.messages.join('|')));
        QCOMPARE(m_prompter.zidCalls.size(), 1);
        QVERIFY2(m_prompter.zidCalls.at(0).msg.contains("keret (most: 1"), qPrintable(m_prompter.zidCalls.at(0).msg));
        QCOMPARE(value("SELECT CONCAT_WS('|', cim, keret) FROM kv_forms_vevo"), QString("Másik utca|7.00"));
        my.execute("DROP TABLE kv_forms_vevo");
    }

    void otherStatesDoNothing()
    {
        openRow("where 1=2");
        // SaveData returns false here without any message, so false alone does not mean that the
        // user has been told something.
        QVERIFY(!SaveData(*m_torzs, *m_qi, FormValues(), FormState::Browse));
        QVERIFY(m_prompter.messages.isEmpty());
    }

    // An insert statement naming a column the select query lacks is told at the start.
    void setQueryEmptyMessages()
    {
        Query qi(nullptr, "qi");
        qi.setConnection(m_conn);
        // The column list is valid; only the parameter name is wrong. The field is looked up by
        // the name of the parameter, so the message says NINCS and not NEV.
        qi.setSql({"INSERT INTO PARTNER (KOD, NEV) VALUES (:KOD, :NINCS)"});
        openRow("where 1=2");
        SetQueryEmpty(*m_torzs, qi);
        QCOMPARE(m_prompter.messages, QStringList({"wx=1 nincs ilyen mező az alap táblában: NINCS"}));
        QVERIFY(qi.findParam("KOD")->isNull);   // a new row's field starts as NULL
        // KOD is INTEGER in the table, yet its parameter gets the wider ftLargeint type. The
        // unknown name next to it does not stop KOD from being prepared.
        QCOMPARE(qi.findParam("KOD")->dataType, FieldType::ftLargeint);
    }
};

// Starts only a QCoreApplication, without a GUI, which is enough because the scripted prompter
// answers in place of dialogs.
QTEST_GUILESS_MAIN(TstRecordSaving)
#include "tst_recordsaving.moc"
