// Awkward databases for the maintenance forms, on real Firebird files: no control table at all,
// table and column names that need quoting, a table without a primary key, a 30-character key.
#include <QtTest>

#include <QLineEdit>
#include <QScrollArea>

#include "catalogue/fieldinfo.h"
#include "catalogue/tda.h"
#include "maintenance/controltables.h"
#include "maintenance/formbinding.h"
#include "maintenance/recordbinding.h"
#include "maintenance/scrollboxbuilder.h"
#include "maintenance/sqlgen.h"
#include "testsupport.h"
#include "util/scriptedprompter.h"

using namespace kvarta;

// Runs the statement generator and the form save and delete calls against a real Firebird file
// built once at the start. Most tests open a select, let the generator fill the insert, update and
// delete queries, then hand typed values to SaveData and read the stored row back by file path.
// The connection, the tables and the recording prompter are shared by the tests, so the prompter's
// lists are emptied before each one. Each table's rows are changed by a single test, which keeps
// the tests independent of their order.
class TstBadInput : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_db;
    Connection *m_conn = nullptr;
    Tda *m_da = nullptr;
    ScriptedPrompter m_prompter;
    Prompter *m_oldPrompter = nullptr;

    // Reads by file path rather than through m_conn, so a check does not lean on the queries it is
    // checking.
    QString value(const QString &sql) { return testsupport::firebirdValue(m_db, sql).toString(); }

    // Opens the table (quoted name) at the rows of pwhere and generates its statements.
    struct Statements {
        // The queries have no parent and no connection yet. They live on the test's stack, so they
        // are gone when the test returns.
        Query sel{nullptr, "q_torzs"}, ins{nullptr, "qi_torzs"}, upd{nullptr, "qu_torzs"}, del{nullptr, "qd_torzs"};
    };
    // Takes the name twice: the bare one goes to the generator, which adds quotes itself, and the
    // quoted one is pasted straight into the select text.
    void prepare(Statements &s, const QString &table, const QString &quoted, const QString &where)
    {
        for (Query *q : {&s.sel, &s.ins, &s.upd, &s.del}) q->setConnection(m_conn);
        s.sel.setSql({"Select * From", quoted, where, "order by 1"});
        s.sel.open();
        int n = 0;
        SQLGen(table, &s.ins, &s.upd, &s.del, Kulcs(table, n));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_db = testsupport::newFirebirdFile(m_dir);
        // The first table has columns "a" and "A", which differ in case alone, and a reserved word
        // as a column name. Row 2 of NOKEY holds NULLs so that a condition on its values cannot
        // match.
        testsupport::runFirebird(m_db, {
            "CREATE TABLE \"Tétel lista\" (\"kód\" INTEGER NOT NULL PRIMARY KEY, \"Név és cím\" VARCHAR(40),"
            " \"ORDER\" INTEGER, \"a\" VARCHAR(5), \"A\" VARCHAR(5))",
            "CREATE TABLE NOKEY (A INTEGER, B VARCHAR(10), M BLOB SUB_TYPE TEXT)",
            "CREATE TABLE LONGKEY (AAAAAAAAAABBBBBBBBBBCCCCCCCCCC INTEGER NOT NULL PRIMARY KEY, V VARCHAR(5))",
            "INSERT INTO NOKEY VALUES (1, 'egy', 'hosszú szöveg')",
            "INSERT INTO NOKEY VALUES (2, NULL, NULL)",
            "INSERT INTO LONGKEY VALUES (7, 'régi')",
        });
        m_oldPrompter = setPrompter(&m_prompter);
        m_da = new Tda(this);
        MaintenanceModule::attach(*m_da);
        m_conn = new Connection(this);
        QVERIFY(FDKonnekt(*m_conn, m_db, "IB"));
    }

    // m_prompter is a member of this object, so the global pointer must be put back before the
    // object goes away.
    void cleanupTestCase() { setPrompter(m_oldPrompter); }

    // Runs before each test. Without it, a count such as the single zidCalls entry expected for
    // the failed update would include earlier tests' calls.
    void init()
    {
        m_prompter.messages.clear();
        m_prompter.zidCalls.clear();
    }

    // No VEZERLO table at all: the form of the table's columns, no error.
    void noControlTable()
    {
        Query q(this, "q_torzs");
        q.setConnection(m_conn);
        // The condition is false for every row: the form needs the columns of the result, not
        // data.
        q.setSql({"Select * From", "NOKEY", "where 1=2", "order by 1"});
        q.open();
        QScrollArea box;
        box.resize(780, 300);
        QStringList sormezo;
        QCOMPARE(ScrollBox_Epit(&box, "NOKEY", q, nullptr, &sormezo), 5);
        QCOMPARE(sormezo, QStringList());   // no grid given
        QVERIFY(findFormControl(box.widget(), "E_A") && findFormControl(box.widget(), "E_M"));
    }

    void quotedStatements()
    {
        QCOMPARE(sqlIdentifier("NEV", DatabaseKind::Firebird), QString("NEV"));
        // A plain upper-case name stays bare in Firebird, but a reserved word, a lower-case or
        // accented letter forces quotes. A closing quote character inside the name is doubled, so
        // x]y becomes [x]]y] for SQL Server.
        QCOMPARE(sqlIdentifier("ORDER", DatabaseKind::Firebird), QString("\"ORDER\""));
        QCOMPARE(sqlIdentifier("név", DatabaseKind::Firebird), QString("\"név\""));
        QCOMPARE(sqlIdentifier("a\"b", DatabaseKind::Firebird), QString("\"a\"\"b\""));
        QCOMPARE(sqlIdentifier("nev", DatabaseKind::SqlServer), QString("nev"));
        QCOMPARE(sqlIdentifier("Név és cím", DatabaseKind::SqlServer), QString("[Név és cím]"));
        QCOMPARE(sqlIdentifier("x]y", DatabaseKind::SqlServer), QString("[x]]y]"));
        QCOMPARE(sqlIdentifier("order", DatabaseKind::MySql), QString("`order`"));
        const GeneratedStatements g = sqlGenLines("Tétel lista", {"kód", "Név és cím", "a", "A"}, "kód");
        // A parameter name cannot hold spaces, and a and A would differ in case alone, so these
        // travel as Q__ plus the hex of their UTF-8 bytes: a is 61, A is 41. The name kód needs
        // quotes as a column but stays readable as a parameter.
        QCOMPARE(g.insert, QStringList({"INSERT INTO \"Tétel lista\" (", "\"kód\",", "\"Név és cím\",", "\"a\",", "A",
                                        ") VALUES (", ":kód,", ":Q__4EC3A97620C3A9732063C3AD6D,", ":Q__61,", ":Q__41", ")"}));
        // The update looks for the key under OLD_ because the same statement may be changing it;
        // the delete has no new value to confuse it with.
        QCOMPARE(g.update.last(), QString("WHERE \"kód\"= :OLD_kód"));
        QCOMPARE(g.del.last(), QString("WHERE \"kód\"= :kód"));
        QCOMPARE(paramColumn("Q__4EC3A97620C3A9732063C3AD6D"), QString("Név és cím"));
        // The OLD_ prefix is dropped before the hex is turned back into the column name.
        QCOMPARE(paramColumn("OLD_Q__61"), QString("a"));
    }

    // Insert, update and delete a row of a table whose names all need quoting.
    void quotedRoundTrip()
    {
        Statements s;
        prepare(s, "Tétel lista", "\"Tétel lista\"", "where 1=2");
        SetQueryEmpty(s.sel, s.ins);
        FormValues f;
        f["kód"].text = "1";
        f["Név és cím"].text = "Kis Pál, Pécs";
        f["ORDER"].text = "3";
        f["a"].text = "kis";
        f["A"].text = "NAGY";
        QVERIFY2(SaveData(s.sel, s.ins, f, FormState::Insert), qPrintable(m_prompter.messages.join('|')));
        // In SQL, joining with NULL gives NULL, so this one comparison also proves that all five
        // columns were filled.
        QCOMPARE(value("SELECT \"kód\" || '|' || \"Név és cím\" || '|' || \"ORDER\" || '|' || \"a\" || '|' || \"A\""
                       " FROM \"Tétel lista\""),
                 QString("1|Kis Pál, Pécs|3|kis|NAGY"));

        s.sel.close();
        s.sel.setSql({"Select * From", "\"Tétel lista\"", "where \"kód\" = 1", "order by 1"});
        s.sel.open();
        FormValues u;
        // The new text comes before the old one. The key goes from 1 to 2, so the row is found by
        // OLD_kód = 1 while 2 is written.
        u["kód"] = FieldState{false, "2", "1"};
        u["a"] = FieldState{false, "új", "kis"};
        u["A"] = FieldState{false, "NAGY", "NAGY"};   // untouched
        QVERIFY2(SaveData(s.sel, s.upd, u, FormState::Update), qPrintable(m_prompter.messages.join('|')));
        QCOMPARE(value("SELECT \"kód\" || '|' || \"a\" || '|' || \"A\" FROM \"Tétel lista\""), QString("2|új|NAGY"));

        s.sel.close();
        // The row now has key 2, so the select is reopened there to give DeleteRow its current
        // row.
        s.sel.setSql({"Select * From", "\"Tétel lista\"", "where \"kód\" = 2", "order by 1"});
        s.sel.open();
        QVERIFY(DeleteRow(s.sel, s.del));
        QCOMPARE(value("SELECT COUNT(*) FROM \"Tétel lista\""), QString("0"));
    }

    // Without a primary key every column is in the condition: a row is found by all its values,
    // a text blob included; a row holding NULL cannot be found and the update says so.
    void tableWithoutPrimaryKey()
    {
        Statements s;
        prepare(s, "NOKEY", "NOKEY", "where A = 1");
        // Skips the four lines ahead of the condition, leaving one comparison for each of the
        // three columns.
        QCOMPARE(s.upd.sql().mid(4), QStringList({"WHERE A= :OLD_A", "AND B= :OLD_B", "AND M= :OLD_M"}));
        FormValues u;
        // The form values name B alone, so the old A and M in the condition must come from
        // elsewhere; s.sel is standing on that row.
        u["B"] = FieldState{false, "kettő", "egy"};
        QVERIFY2(SaveData(s.sel, s.upd, u, FormState::Update), qPrintable(m_prompter.messages.join('|')));
        QCOMPARE(value("SELECT B || '|' || M FROM NOKEY WHERE A = 1"), QString("kettő|hosszú szöveg"));

        s.sel.close();
        s.sel.setSql({"Select * From", "NOKEY", "where A = 2", "order by 1"});
        s.sel.open();
        // B and M are NULL in this row, and a comparison with NULL is never true in SQL, so the
        // update touches no row. SaveData must report that as a failure, with one prompt.
        u["B"] = FieldState{false, "x", ""};
        QVERIFY(!SaveData(s.sel, s.upd, u, FormState::Update));
        QCOMPARE(m_prompter.zidCalls.size(), 1);
        QVERIFY(m_prompter.zidCalls.at(0).msg.startsWith("Nem sikerült a módosítás."));
        QVERIFY(!DeleteRow(s.sel, s.del));   // nothing removed is not a success either
        QCOMPARE(value("SELECT COUNT(*) FROM NOKEY"), QString("2"));
    }

    // A 30-character key column travels as "OLD_" + its full name.
    void thirtyCharacterKey()
    {
        Statements s;
        prepare(s, "LONGKEY", "LONGKEY", "where 1=1");
        // With the prefix the parameter is 34 characters long, and it must arrive uncut or the old
        // key 7 would not be bound.
        QCOMPARE(s.upd.sql().last(), QString("WHERE AAAAAAAAAABBBBBBBBBBCCCCCCCCCC= :OLD_AAAAAAAAAABBBBBBBBBBCCCCCCCCCC"));
        FormValues u;
        u["AAAAAAAAAABBBBBBBBBBCCCCCCCCCC"] = FieldState{false, "8", "7"};
        u["V"] = FieldState{false, "új", "régi"};
        QVERIFY2(SaveData(s.sel, s.upd, u, FormState::Update), qPrintable(m_prompter.messages.join('|')));
        QCOMPARE(value("SELECT AAAAAAAAAABBBBBBBBBBCCCCCCCCCC || V FROM LONGKEY"), QString("8új"));
    }
};

// The form test creates widgets, which need the application object this macro sets up. The moc
// file is included below because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TstBadInput)
#include "tst_badinput.moc"
