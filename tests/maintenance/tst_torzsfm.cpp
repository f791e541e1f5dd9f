// The master-data window, offscreen, on a real Firebird file: opening through Torzskezel (rights,
// reuse, condition), browsing, inserting, copying, editing and deleting with the record check,
// navigation refused while editing, closing while editing, picking, a dictionary button opening
// a second window, and the customisation hooks with their order.
#include <QtTest>

#include <QAction>
#include <QMenu>
#include <QPrintPreviewDialog>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTableView>
#include <QToolButton>
#include <QPushButton>

#include "catalogue/tda.h"
#include "db/query.h"
#include "maintenance/controltables.h"
#include "maintenance/formhandlers.h"
#include "maintenance/scrollboxbuilder.h"
#include "maintenance/torzsfm.h"
#include "testsupport.h"
#include "util/scriptedprompter.h"

using namespace kvarta;

namespace {
// Records every hook call as "name:table[:detail]"; the two vetoing hooks answer as told.
class RecordingHooks : public TorzsHooks {
public:
    QStringList calls;
    bool allowPost = true;
    bool allowDelete = true;
    bool Before_Edit(const QString &t, Query &) override { calls << "Before_Edit:" + t; return true; }
    bool Before_Post(const QString &t, Query &, FormState s, QWidget *) override
    {
        calls << "Before_Post:" + t + ":" + stateWord(s);
        return allowPost;
    }
    void After_Post(const QString &t, Query &st, Query &, FormState s) override
    {
        calls << "After_Post:" + t + ":" + stateWord(s) + ":" + st.objectName();
    }
    bool Before_Delete(const QString &t, const QString &k, Query &) override
    {
        calls << "Before_Delete:" + t + ":" + k;
        return allowDelete;
    }
    void After_Delete(const QString &t, const QString &k, Query &) override { calls << "After_Delete:" + t + ":" + k; }
    void After_Insert(const QString &t, QWidget *, const QString &m, const QString &d) override
    {
        calls << "After_Insert:" + t + ":" + m + "=" + d;
    }
    void Spec_Valid(const QString &t, TParaButton &b) override { calls << "Spec_Valid:" + t + ":" + b.objectName(); }
};
} // namespace

class TstTorzsfm : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_db;
    Connection *m_conn = nullptr;
    Tda *m_da = nullptr;
    ScriptedPrompter m_prompt;
    RecordingHooks m_hooks;
    // What each modal showing does with the window, in order.
    QList<std::function<void(TTorzsfm &)>> m_actions;
    int m_shown = 0;

    static QLineEdit *edit(TTorzsfm &w, const QString &name)
    {
        return w.sb_data->widget()->findChild<QLineEdit *>(name);
    }
    static QString text(TTorzsfm &w, const QString &name)
    {
        if (QLineEdit *e = edit(w, name)) return e->text().trimmed();
        return w.sb_data->widget()->findChild<QLabel *>(name)->text();
    }
    QVariant dbValue(const QString &sql) { return testsupport::firebirdValue(m_db, sql); }
    bool open(const QString &table, const QString &where = {}, bool editable = true, bool pick = false,
              TSelectedRow *row = nullptr)
    {
        TSelectedRow dummy;
        return Torzskezel(table, where, {}, "dv", "NEV", editable, pick, false, row ? *row : dummy);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_db = testsupport::newFirebirdFile(m_dir);
        testsupport::runFirebird(m_db, {
            "CREATE TABLE PARTNER (KOD INTEGER NOT NULL PRIMARY KEY, NEV VARCHAR(40) NOT NULL, VAROS VARCHAR(10))",
            "INSERT INTO PARTNER VALUES (1, 'Kiss', 'PE')",
            "INSERT INTO PARTNER VALUES (2, 'Nagy', 'BA')",
            "INSERT INTO PARTNER VALUES (3, 'Szabó', NULL)",
            "CREATE TABLE VAROSOK (KOD VARCHAR(10) NOT NULL PRIMARY KEY, NEV VARCHAR(20))",
            "INSERT INTO VAROSOK VALUES ('BA', 'Pécs')",
            "INSERT INTO VAROSOK VALUES ('PE', 'Budapest')",
            "CREATE TABLE TERMEK (KOD INTEGER NOT NULL PRIMARY KEY, NEV VARCHAR(20), AKTIV CHAR(1))",
            "INSERT INTO TERMEK VALUES (1, 'alma', 'I')",
            "INSERT INTO TERMEK VALUES (2, 'körte', 'N')",
            "INSERT INTO TERMEK VALUES (3, 'szilva', 'I')",
            "CREATE TABLE NAPLO (A INTEGER, B VARCHAR(10))",
            "INSERT INTO NAPLO VALUES (1, 'x')",
            "CREATE TABLE ARFOLYAM (KOD INTEGER NOT NULL PRIMARY KEY)",
            "CREATE TABLE TITKOS (KOD INTEGER NOT NULL PRIMARY KEY)",
            "CREATE TABLE TABLAK (TABLANEV VARCHAR(31), MEGNEVEZES VARCHAR(40), NEZHETI_JOG VARCHAR(2),"
            " IRHATJA_JOG VARCHAR(2))",
            "INSERT INTO TABLAK VALUES ('ARFOLYAM', 'Árfolyamok', NULL, 'X')",
            "INSERT INTO TABLAK VALUES ('TITKOS', 'Titkos adatok', 'X', NULL)",
            "INSERT INTO TABLAK VALUES ('VAROSOK', 'Városok', NULL, NULL)",
            "CREATE TABLE VEZERLO (MODUL VARCHAR(20), NEZHETI_JOG VARCHAR(2), SORREND INTEGER, MEZO VARCHAR(31),"
            " OSZLOPNEV VARCHAR(30), MEGNEVEZES VARCHAR(20), VALID INTEGER, VALT_MEZO VARCHAR(31), VALT_ VARCHAR(31),"
            " EDITMASK VARCHAR(20), BUTTON VARCHAR(10), FUNKCIO INTEGER, SZOT_ VARCHAR(31), KEYNUM INTEGER,"
            " SZOTMEZO VARCHAR(31), SZOTWHERE VARCHAR(100), PLUSFIELD1 VARCHAR(100), PLUSFIELD2 VARCHAR(100),"
            " PLUSFIELD3 VARCHAR(100), PLUSFIELD1H INTEGER, PLUSFIELD2H INTEGER, PVEZERLO VARCHAR(20))",
            "INSERT INTO VEZERLO (MODUL, SORREND, MEZO, MEGNEVEZES) VALUES ('PARTNER', 10, 'KOD', 'Kód')",
            "INSERT INTO VEZERLO (MODUL, SORREND, MEZO, MEGNEVEZES, OSZLOPNEV) VALUES ('PARTNER', 20, 'NEV', 'Név',"
            " 'Partner neve')",
            "INSERT INTO VEZERLO (MODUL, SORREND, MEZO, MEGNEVEZES, BUTTON, SZOT_, KEYNUM, PLUSFIELD1, PLUSFIELD2,"
            " PLUSFIELD2H) VALUES ('PARTNER', 30, 'VAROS', 'Város', 'SZOT', 'VAROSOK', 201, 'VAROSOK.NEV,KOD=',"
            " 'VAROSOK\\NEV/KOD=VAROS', 1)",
            "CREATE TABLE URES (KOD VARCHAR(5) NOT NULL PRIMARY KEY, NEV VARCHAR(20))",
            "CREATE TABLE SZEMELY (ID INTEGER NOT NULL PRIMARY KEY, FIRST_NAME VARCHAR(20), LAST_NAME VARCHAR(20),"
            " FULL_NAME COMPUTED BY (FIRST_NAME || ' ' || LAST_NAME))",
            "INSERT INTO SZEMELY (ID, FIRST_NAME, LAST_NAME) VALUES (1, 'Anna', 'Kis')",
            "CREATE TABLE MEGBIZAS (ID INTEGER NOT NULL PRIMARY KEY, SZEMELY_ID INTEGER REFERENCES SZEMELY (ID))",
            "INSERT INTO MEGBIZAS VALUES (1, 1)",
            "ALTER TABLE TABLAK ADD WINDOWSTATE VARCHAR(12)",
            "INSERT INTO TABLAK (TABLANEV, MEGNEVEZES, WINDOWSTATE) VALUES ('URES', 'Üres szótár', 'MAXIMIZED')",
            // A control row whose refill expression names a table that is not there.
            "INSERT INTO VEZERLO (MODUL, SORREND, MEZO, MEGNEVEZES) VALUES ('HIBAS', 10, 'KOD', 'Kód')",
            "INSERT INTO VEZERLO (MODUL, SORREND, MEZO, MEGNEVEZES) VALUES ('HIBAS', 20, 'NEV', 'Név')",
            "INSERT INTO VEZERLO (MODUL, SORREND, MEZO, MEGNEVEZES, PLUSFIELD2, PLUSFIELD2H) VALUES ('HIBAS', 30,"
            " 'VAROS', 'Város', 'NINCSTABLA\\NEV/KOD=VAROS', 1)",
        });
        m_da = new Tda(this);
        MaintenanceModule::attach(*m_da);
        m_conn = new Connection(this);
        QVERIFY(FDKonnekt(*m_conn, m_db, "IB"));
        SetAllConnection(*m_conn);
        setPrompter(&m_prompt);
        setTorzsHooks(&m_hooks);
        maintenanceHooks().showModal = [this](QWidget *w) {
            ++m_shown;
            auto *t = qobject_cast<TTorzsfm *>(w);
            QVERIFY(t);
            QVERIFY(!m_actions.isEmpty());
            t->show();
            m_actions.takeFirst()(*t);
            t->hide();
        };
    }

    void cleanupTestCase()
    {
        setTorzsHooks(nullptr);
        setPrompter(nullptr);
    }

    void init()
    {
        m_prompt.messages.clear();
        m_prompt.zidCalls.clear();
        m_hooks.calls.clear();
        m_hooks.allowPost = m_hooks.allowDelete = true;
        m_actions.clear();
        m_shown = 0;
    }
    void cleanup() { QVERIFY2(m_actions.isEmpty(), "an expected window was not shown"); }

    void tableArgument_data()
    {
        QTest::addColumn<QString>("arg");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("module");
        QTest::newRow("table") << "partner" << "PARTNER" << "PARTNER";
        QTest::newRow("module") << "partner,x" << "PARTNER" << "X";
        QTest::newRow("plus") << "partner+valami,x" << "PARTNER+VALAMI" << "X";
        QTest::newRow("plus only") << "partner+valami" << "PARTNER" << "PARTNER";
    }
    void tableArgument()
    {
        QFETCH(QString, arg);
        const TorzsTableName n = splitTorzsTable(arg);
        QTEST(n.table, "table");
        QTEST(n.module, "module");
    }

    void whereArgument_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << "  " << "";
        QTest::newRow("bare") << "KOD>0" << "WHERE KOD>0";
        QTest::newRow("has where") << "  where KOD>0 " << "where KOD>0";
        QTest::newRow("WHERE upper") << "WHERE KOD>0" << "WHERE KOD>0";
    }
    void whereArgument()
    {
        QFETCH(QString, where);
        QTEST(torzsWhere(where), "expected");
    }

    // The first opening builds the window; moving fills the form and follows the grid. A second
    // opening reuses the window and its form, and rereads the rows for a new condition.
    void openBrowseAndReuse()
    {
        QLineEdit *firstNev = nullptr;
        m_actions << [&](TTorzsfm &w) {
            QCOMPARE(w.objectName(), QString("PARTNER_PARTNER_Torzsfm"));
            QCOMPARE(w.windowTitle(), QString("Törzs karbantartás * Tábla neve: "));   // TABLAK has no row
            QCOMPARE(w.l_state->text(), QString("böngész"));
            QCOMPARE(w.l_tetel->text(), QString("3 tétel"));
            QVERIFY(!w.l_readonly->isVisible());
            QVERIFY(!w.b_kivalaszt->isVisible());
            QCOMPARE(w.b_first->toolTip(), QString("Első tétel"));
            QCOMPARE(w.cb_sorrend->count(), 2);
            QCOMPARE(w.cb_sorrend->itemText(1), QString("Partner neve"));
            QCOMPARE(w.grid->model()->headerData(1, Qt::Horizontal).toString(), QString("Partner neve"));
            QVERIFY(w.grid->isColumnHidden(2));   // VAROS is not a grid column
            QCOMPARE(w.session().key(), QString("KOD"));
            QVERIFY(!w.a_aktiv->isEnabled());   // PARTNER has no AKTIV
            QCOMPARE(text(w, "E_NEV"), QString("Kiss"));
            // The form is built while the window is still hidden: its fields get the box's real width.
            for (const char *name : {"E_KOD", "E_NEV", "E_VAROS"})
                QVERIFY2(edit(w, name)->width() >= 40, name);
            w.b_nextClick();
            QCOMPARE(text(w, "E_NEV"), QString("Nagy"));
            QCOMPARE(w.grid->currentIndex().row(), 1);
            QVERIFY(!w.b_next->isChecked());   // no visible button stays down
            w.grid->setCurrentIndex(w.grid->model()->index(2, 0));
            QCOMPARE(text(w, "E_NEV"), QString("Szabó"));
            QCOMPARE(text(w, "PF2_VAROS"), QString());
            w.b_firstClick();
            QCOMPARE(text(w, "PF2_VAROS").trimmed(), QString("Budapest"));   // extra text refilled after the move
            firstNev = edit(w, "E_NEV");

            // Ordering by name, then searching by the longest prefix that matches.
            w.cb_sorrend->setCurrentIndex(1);
            w.cb_sorrendChange(1);
            QCOMPARE(w.session().browse().sql().value(3), QString("order by NEV, KOD"));   // the key breaks ties
            w.b_lastClick();
            QCOMPARE(text(w, "E_NEV"), QString("Szabó"));
            w.b_firstClick();
            w.e_keres->setText("Sz" + QString(10000, u'x'));   // pasted: at most the column's width is kept
            w.keres();
            QCOMPARE(text(w, "E_NEV"), QString("Szabó"));
            QVERIFY(w.e_keres->text().size() <= 40);
            w.e_keres->setText("nagZZ");
            w.keres();
            QCOMPARE(text(w, "E_NEV"), QString("Nagy"));
            w.e_keres->clear();
            w.cb_sorrend->setCurrentIndex(0);
            w.cb_sorrendChange(0);
            w.VisszaClick();
        };
        QVERIFY(!open("PARTNER"));
        TTorzsfm *w = findTorzsfm("PARTNER", "PARTNER");
        QVERIFY(w);

        m_actions << [&](TTorzsfm &w2) {
            QCOMPARE(&w2, w);
            QCOMPARE(edit(w2, "E_NEV"), firstNev);   // the form was kept
            QCOMPARE(w2.session().browse().sql().value(2), QString("WHERE KOD>1"));
            QCOMPARE(w2.l_tetel->text(), QString("2 tétel"));
            QCOMPARE(text(w2, "E_NEV"), QString("Nagy"));
            w2.VisszaClick();
        };
        QVERIFY(!open("partner", "KOD>1"));
        QCOMPARE(m_shown, 2);
        QVERIFY(m_prompt.messages.isEmpty());
    }

    // A row looks the same after discarding an edit as after moving onto it: its values and its
    // extra texts, refilled the same way.
    void cancelShowsRowAsScrolling()
    {
        m_actions << [&](TTorzsfm &w) {
            auto shown = [&] {
                QStringList texts;
                for (const char *name : {"E_KOD", "E_NEV", "E_VAROS", "PF1_VAROS", "PF2_VAROS"}) {
                    QWidget *c = w.sb_data->widget()->findChild<QWidget *>(name);
                    if (auto *e = qobject_cast<QLineEdit *>(c)) texts << e->text();
                    else if (auto *l = qobject_cast<QLabel *>(c)) texts << l->text();
                    else texts << QString("no ") + name;
                }
                return texts;
            };
            w.b_lastClick();
            w.b_firstClick();   // moved onto the first row
            const QStringList scrolled = shown();
            QVERIFY2(scrolled.at(4).contains("Budapest"), qPrintable(scrolled.join('|')));
            w.b_editClick();
            edit(w, "E_NEV")->setText("Valaki más");
            edit(w, "E_VAROS")->setText("BA");
            w.b_cancelClick();
            QCOMPARE(shown(), scrolled);
            w.VisszaClick();
        };
        QVERIFY(!open("PARTNER"));
        QVERIFY(m_prompt.messages.isEmpty());
    }

    // A control row naming a missing table: the error is said once, the form still shows and
    // follows the rows.
    void brokenControlExpression()
    {
        m_actions << [&](TTorzsfm &w) {
            QCOMPARE(text(w, "E_NEV"), QString("Kiss"));
            w.b_nextClick();
            QCOMPARE(text(w, "E_NEV"), QString("Nagy"));
            QCOMPARE(w.grid->currentIndex().row(), 1);
            w.VisszaClick();
        };
        QVERIFY(!open("PARTNER,HIBAS"));
        QCOMPARE(m_prompt.messages.size(), 1);
        QVERIFY2(m_prompt.messages.first().contains("NINCSTABLA"), qPrintable(m_prompt.messages.first()));
    }

    // A table bigger than one page is read a stretch at a time: the last row, ordering, a search
    // that lands in the middle and an edit saved there all work on the right row, and the window
    // comes back to it.
    void bigTableByPages()
    {
        testsupport::runFirebird(m_db, {
            "CREATE TABLE SOK (KOD INTEGER NOT NULL PRIMARY KEY, NEV VARCHAR(20) NOT NULL)",
            "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 5000) DO BEGIN"
            " INSERT INTO SOK VALUES (:I, 'sor ' || LPAD(5001 - :I, 4, '0')); I = I + 1; END END",
        });
        m_actions << [&](TTorzsfm &w) {
            QVERIFY(w.session().browse().readByPages());
            QCOMPARE(w.l_tetel->text(), QString("5000 tétel"));
            QCOMPARE(w.grid->model()->rowCount(), 5000);   // every row has its place in the grid
            w.b_lastClick();
            QCOMPARE(text(w, "E_KOD"), QString("5000"));
            QVERIFY(w.session().browse().fetchedCount() - w.session().browse().firstHeldRow() < 5000);   // not read on the way
            w.b_priorClick();
            QCOMPARE(text(w, "E_KOD"), QString("4999"));
            // Another order is read aside, the grid letting go of the rows meanwhile; the count
            // after it goes through the same busy sign.
            QStringList seen;
            const BusyRunner busy = w.busyRunner;
            w.busyRunner = [&](const QString &what, Connection *c, const std::function<void()> &work) {
                seen << what + (w.grid->model()->rowCount() == 0 ? QString(" (grid let go)") : QString());
                busy(what, c, work);
            };
            w.cb_sorrend->setCurrentIndex(1);
            w.cb_sorrendChange(1);
            QCOMPARE(seen, QStringList({"Sorting… (grid let go)", "Counting…"}));
            QCOMPARE(w.l_tetel->text(), QString("5000 tétel"));
            QCOMPARE(w.grid->model()->rowCount(), 5000);
            QCOMPARE(text(w, "E_KOD"), QString("4999"));   // back on the row it was on
            QCOMPARE(w.grid->currentIndex().row(), 1);
            w.e_keres->setText("SOR 4000zz");
            w.keres();
            QCOMPARE(text(w, "E_NEV"), QString("sor 4000"));
            QCOMPARE(w.grid->currentIndex().row(), 3999);
            w.b_editClick();
            edit(w, "E_NEV")->setText("sor 4000 új");
            w.b_postClick();
            QCOMPARE(w.session().state(), FormState::Browse);
            QCOMPARE(text(w, "E_NEV"), QString("sor 4000 új"));
            QCOMPARE(text(w, "E_KOD"), QString("1001"));
            QCOMPARE(w.grid->currentIndex().row(), 3999);
            w.e_keres->setText("nincs ilyen");
            w.keres();
            QCOMPARE(text(w, "E_KOD"), QString("1001"));   // nothing found: stays
            // Stopped on the way (the rows left closed, as a cancelled reading leaves them): they
            // come back in the order they had.
            bool stop = true;
            w.busyRunner = [&](const QString &what, Connection *c, const std::function<void()> &work) {
                if (stop && what == QStringLiteral("Sorting…")) {
                    stop = false;
                    w.session().browse().close();
                    return;
                }
                busy(what, c, work);
            };
            w.cb_sorrend->setCurrentIndex(0);
            w.cb_sorrendChange(0);
            QCOMPARE(w.cb_sorrend->currentIndex(), 1);
            QVERIFY(w.session().browse().active());
            QCOMPARE(w.l_tetel->text(), QString("5000 tétel"));
            QCOMPARE(text(w, "E_NEV"), QString("sor 0001"));
            w.busyRunner = busy;
            w.cb_sorrend->setCurrentIndex(0);
            w.cb_sorrendChange(0);
            w.VisszaClick();
        };
        QVERIFY(!open("SOK"));
        QCOMPARE(dbValue("select NEV from SOK where KOD = 1001").toString(), QString("sor 4000 új"));
        QCOMPARE(dbValue("select count(*) from SOK where NEV like '%új'").toInt(), 1);
        QVERIFY2(m_prompt.messages.isEmpty(), qPrintable(m_prompt.messages.join(" | ")));
    }

    // Insert with the record check (mandatory field, duplicate key), edit with navigation refused
    // while a field is changed, delete with its question, and the hooks in the order called.
    void insertEditDelete()
    {
        m_actions << [&](TTorzsfm &w) {
            w.b_insertClick();
            QCOMPARE(w.session().state(), FormState::Insert);
            QCOMPARE(w.l_state->text(), QString("új tétel"));
            QVERIFY(w.b_post->isEnabled() && !w.b_insert->isEnabled() && !w.grid->isEnabled());
            QCOMPARE(text(w, "E_NEV"), QString());

            edit(w, "E_KOD")->setText("4");
            w.b_postClick();
            QCOMPARE(m_prompt.messages.takeFirst(),
                     QString("Nem tárolható az alábbi hiba miatt:\rKitöltendő mezőt üresen hagyott : NEV;\r"));
            QCOMPARE(w.session().state(), FormState::Insert);

            edit(w, "E_KOD")->setText("1");
            edit(w, "E_NEV")->setText("Új");
            w.b_postClick();
            QCOMPARE(m_prompt.messages.takeFirst(), QString("Nem tárolható az alábbi hiba miatt:\rMár van ilyen kódú tétel.\r"));

            w.b_nextClick();   // the new row counts as changed
            QCOMPARE(m_prompt.messages.takeFirst(), QString("Adatbevitel közben van. Tárolja le, vagy dobja el!"));
            QCOMPARE(w.session().state(), FormState::Insert);

            edit(w, "E_KOD")->setText("4");
            w.b_postClick();
            QVERIFY(m_prompt.messages.isEmpty());
            QCOMPARE(w.session().state(), FormState::Browse);
            QCOMPARE(text(w, "E_KOD"), QString("4"));   // back on the saved row
            QCOMPARE(w.l_tetel->text(), QString("4 tétel"));

            // Editing without changing the key saves without the duplicate check.
            w.b_editClick();
            QCOMPARE(w.l_state->text(), QString("módosítás"));
            w.b_priorClick();                               // nothing changed: allowed
            QCOMPARE(w.session().state(), FormState::Browse);
            QCOMPARE(text(w, "E_KOD"), QString("3"));
            w.b_editClick();
            edit(w, "E_NEV")->setText("Szabó Éva");
            w.b_nextClick();
            QCOMPARE(m_prompt.messages.takeFirst(), QString("Adatbevitel közben van. Tárolja le, vagy dobja el!"));
            QCOMPARE(text(w, "E_KOD"), QString("3"));
            w.b_postClick();
            QVERIFY(m_prompt.messages.isEmpty());
            QCOMPARE(text(w, "E_NEV"), QString("Szabó Éva"));

            // Changing the key onto another row's key is refused.
            w.b_editClick();
            edit(w, "E_KOD")->setText("2");
            w.b_postClick();
            QCOMPARE(m_prompt.messages.takeFirst(), QString("Nem tárolható az alábbi hiba miatt:\rMár van ilyen kódú tétel.\r"));
            w.b_cancelClick();
            QCOMPARE(w.session().state(), FormState::Browse);
            QCOMPARE(text(w, "E_KOD"), QString("3"));

            // Delete: vetoed by the hook (no question), answered "Nem", then "Igen".
            m_hooks.allowDelete = false;
            w.b_deleteClick();
            QVERIFY(m_prompt.zidCalls.isEmpty());
            m_hooks.allowDelete = true;
            m_prompt.pushAnswer(1);
            w.b_deleteClick();
            m_prompt.pushAnswer(0);
            w.b_deleteClick();
            QCOMPARE(m_prompt.zidCalls.size(), 2);
            QCOMPARE(m_prompt.zidCalls.at(1).msg, QString("Biztos, hogy törölni akarja ?"));
            QCOMPARE(w.l_tetel->text(), QString("3 tétel"));
            w.VisszaClick();
        };
        open("PARTNER");
        QCOMPARE(dbValue("select NEV from PARTNER where KOD=4").toString(), QString("Új"));
        QCOMPARE(dbValue("select NEV from PARTNER where KOD=3"), QVariant());   // deleted
        QCOMPARE(dbValue("select count(*) from PARTNER").toInt(), 3);
        const QStringList expected{
            "After_Insert:PARTNER:NEV=dv",
            "Before_Post:PARTNER:insert",   // refused: mandatory field
            "Before_Post:PARTNER:insert",   // refused: duplicate key
            "Before_Post:PARTNER:insert",
            "After_Post:PARTNER:insert:qi_torzs",
            "Before_Edit:PARTNER",
            "Before_Edit:PARTNER",
            "Before_Post:PARTNER:update",
            "After_Post:PARTNER:update:qu_torzs",
            "Before_Edit:PARTNER",
            "Before_Post:PARTNER:update",
            "Before_Delete:PARTNER:KOD",
            "Before_Delete:PARTNER:KOD",
            "Before_Delete:PARTNER:KOD",
            "After_Delete:PARTNER:KOD",
        };
        QStringList got = m_hooks.calls;
        got.removeAll("Spec_Valid:PARTNER:B_VAROS");   // every refill of the extra texts
        QCOMPARE(got, expected);
    }

    // "Browse all fields" of a table with a computed column: the column is shown, read-only (and
    // grey) in every state and never written, so new and changed rows save. A delete the database
    // refuses says why.
    void computedColumnAndRefusedDelete()
    {
        m_actions << [&](TTorzsfm &w) {
            QLineEdit *full = edit(w, "E_FULL_NAME");
            QVERIFY(full);
            QCOMPARE(full->text(), QString("Anna Kis"));
            QVERIFY(full->palette().color(QPalette::Base) != edit(w, "E_FIRST_NAME")->palette().color(QPalette::Base));
            w.b_insertClick();
            QVERIFY(full->isReadOnly() && !edit(w, "E_FIRST_NAME")->isReadOnly());
            edit(w, "E_ID")->setText("2");
            edit(w, "E_FIRST_NAME")->setText("Béla");
            edit(w, "E_LAST_NAME")->setText("Nagy");
            full->setText("ezt nem írjuk");
            w.b_postClick();
            QVERIFY2(m_prompt.messages.isEmpty(), qPrintable(m_prompt.messages.join('|')));
            QCOMPARE(w.session().state(), FormState::Browse);
            QCOMPARE(full->text(), QString("Béla Nagy"));

            w.b_editClick();
            QVERIFY(full->isReadOnly() && !edit(w, "E_FIRST_NAME")->isReadOnly());
            edit(w, "E_FIRST_NAME")->setText("Bence");
            w.b_postClick();
            QVERIFY2(m_prompt.messages.isEmpty(), qPrintable(m_prompt.messages.join('|')));
            QCOMPARE(full->text(), QString("Bence Nagy"));

            w.b_firstClick();
            m_prompt.pushAnswer(0);
            w.b_deleteClick();
            QCOMPARE(m_prompt.messages.size(), 1);
            QVERIFY2(m_prompt.messages.at(0).startsWith("Nem sikerült a törlés.\rAz adatbázis üzenete: ")
                         && m_prompt.messages.at(0).contains("FOREIGN KEY"),
                     qPrintable(m_prompt.messages.at(0)));
            m_prompt.messages.clear();
            w.VisszaClick();
        };
        open("SZEMELY,X");
        QCOMPARE(dbValue("select FULL_NAME from SZEMELY where ID=2").toString(), QString("Bence Nagy"));
        QCOMPARE(dbValue("select count(*) from SZEMELY").toInt(), 2);
    }

    // Before_Post can stop a save; copying starts from the current row's values.
    void copyAndVetoedSave()
    {
        m_actions << [&](TTorzsfm &w) {
            w.b_firstClick();
            w.b_aktujClick();
            QCOMPARE(w.session().state(), FormState::Insert);
            QCOMPARE(text(w, "E_NEV"), QString("Kiss"));
            edit(w, "E_KOD")->setText("7");
            m_hooks.allowPost = false;
            w.b_postClick();
            QCOMPARE(w.session().state(), FormState::Insert);
            m_hooks.allowPost = true;
            w.b_postClick();
            QCOMPARE(w.session().state(), FormState::Browse);
            QCOMPARE(text(w, "E_KOD"), QString("7"));

            // The window asking for its own table again (a dictionary button of its own form)
            // is refused instead of reusing the window that is on the stack.
            QVERIFY(!open("PARTNER"));
            QCOMPARE(m_prompt.messages.takeFirst(), QString("Ez a tábla már meg van nyitva: PARTNER"));

            // Someone else deleted the row meanwhile: the delete that removes nothing is reported.
            QCOMPARE(dbValue("select NEV from PARTNER where KOD=7").toString(), QString("Kiss"));
            testsupport::runFirebird(m_db, {"DELETE FROM PARTNER WHERE KOD=7"});
            m_prompt.pushAnswer(0);
            w.b_deleteClick();
            QCOMPARE(m_prompt.messages, QStringList({"A törlendő tétel már nincs meg az adatbázisban."}));
            m_prompt.messages.clear();
            w.VisszaClick();
        };
        open("PARTNER");
        QCOMPARE(m_shown, 1);
        QCOMPARE(m_hooks.calls.filter("After_Post").size(), 1);
    }

    // Closing during an edit asks; "Nem" keeps the window in its state, "Igen, mentéssel" with a
    // failing check keeps it open, "Igen, mentés nélkül" discards.
    void closeWhileEditing()
    {
        m_actions << [&](TTorzsfm &w) {
            w.b_insertClick();
            m_prompt.pushAnswer(0);
            QVERIFY(!w.close());
            QCOMPARE(w.session().state(), FormState::Insert);
            QCOMPARE(m_prompt.zidCalls.last().buttons,
                     QStringList({"Nem", "Igen, mentéssel", "Igen, mentés nélkül"}));
            QCOMPARE(m_prompt.zidCalls.last().msg, QString("Adatbevitel közben van. Biztosan bezárja az ablakot?"));
            m_prompt.pushAnswer(1);   // NEV is empty: the check refuses
            QVERIFY(!w.close());
            QVERIFY(m_prompt.messages.takeFirst().startsWith("Nem tárolható az alábbi hiba miatt:"));
            m_prompt.pushAnswer(2);
            QVERIFY(w.close());
            QCOMPARE(w.session().state(), FormState::Browse);
        };
        open("PARTNER");
        QCOMPARE(dbValue("select count(*) from PARTNER").toInt(), 3);   // nothing saved
    }

    // Picking hands back the row; clearing the pick hands back nulls; without a key no delete.
    void pickingAndNoKey()
    {
        TSelectedRow row;
        m_actions << [&](TTorzsfm &w) {
            QCOMPARE(w.windowTitle(), QString("Választás szótárból * Tábla neve: Városok"));
            QVERIFY(w.b_kivalaszt->isVisible());
            w.b_lastClick();
            w.b_kivalasztClick();
        };
        QVERIFY(open("VAROSOK", {}, true, true, &row));
        QCOMPARE(row.size(), 2);
        QCOMPARE(row.at(0).nev, QString("KOD"));
        QCOMPARE(row.at(0).tipus, QString("VARCHAR"));
        QCOMPARE(row.at(0).ertek.toString(), QString("PE"));

        // Saving in a picking window picks the saved row.
        m_actions << [&](TTorzsfm &w) {
            w.b_insertClick();
            edit(w, "E_KOD")->setText("SO");
            edit(w, "E_NEV")->setText("Sopron");
            w.b_postClick();
        };
        QVERIFY(open("VAROSOK", {}, true, true, &row));
        QCOMPARE(row.at(1).ertek.toString(), QString("Sopron"));

        m_actions << [&](TTorzsfm &w) { w.KivalasztasTorleseClick(); };
        QVERIFY(open("VAROSOK", {}, true, true, &row));
        QVERIFY(row.at(0).ertek.isNull() && row.at(1).ertek.isNull());

        m_actions << [&](TTorzsfm &w) {
            w.b_deleteClick();
            QCOMPARE(m_prompt.messages.value(0), QString("Nem törölhet elsődleges kulcs nélküli táblából"));
            w.b_editClick();   // editing is still possible
            QCOMPARE(w.session().state(), FormState::Update);
            w.b_cancelClick();
            w.VisszaClick();
        };
        QVERIFY(!open("NAPLO"));
    }

    // Newest first, a row added by someone else shown after "Frissít", picking by double-click;
    // an empty dictionary table with its window state from TABLAK.
    void newestFirstRefreshAndEmptyDictionary()
    {
        TSelectedRow row;
        m_actions << [&](TTorzsfm &w) {
            QCOMPARE(w.session().browse().sql().value(3), QString("order by 2 desc, KOD"));
            w.b_firstClick();
            QCOMPARE(text(w, "E_NEV"), dbValue("SELECT FIRST 1 NEV FROM PARTNER ORDER BY NEV DESC").toString());
            const int count = dbValue("SELECT COUNT(*) FROM PARTNER").toInt();
            testsupport::runFirebird(m_db, {"INSERT INTO PARTNER VALUES (99, 'Żaba', NULL)"});
            w.a_frissit->trigger();
            QCOMPARE(w.l_tetel->text(), QString::number(count + 1) + " tétel");
            w.b_firstClick();
            QCOMPARE(text(w, "E_NEV"), QString("Żaba"));
            w.grid->doubleClicked(w.grid->model()->index(1, 1));   // the row under the mouse is current already
        };
        QVERIFY(Torzskezel("PARTNER", {}, {}, {}, {}, true, true, true, row));
        QCOMPARE(row.at(1).ertek.toString(), QString("Żaba"));
        testsupport::runFirebird(m_db, {"DELETE FROM PARTNER WHERE KOD = 99"});

        m_actions << [&](TTorzsfm &w) {
            QCOMPARE(w.windowState() & Qt::WindowMaximized, Qt::WindowMaximized);
            QCOMPARE(w.l_tetel->text(), QString("0 tétel"));
            QVERIFY(!w.b_kivalaszt->isEnabled());
            QCOMPARE(text(w, "E_NEV"), QString());
            w.grid->doubleClicked(QModelIndex());   // nothing to pick
            QVERIFY(w.isVisible());
            w.KivalasztasTorleseClick();
        };
        QVERIFY(open("URES", {}, true, true, &row));
        QVERIFY(row.at(0).ertek.isNull());
        QVERIFY(m_prompt.messages.isEmpty());
    }

    // The menu's items, the only-active filter with a condition, searching only on Enter, the
    // key moves of the form's edits and the two full lists.
    void menuFilterAndLists()
    {
        m_actions << [&](TTorzsfm &w) {
            QStringList items;
            for (QAction *a : w.m_adatkezeles->actions()) items << a->text();
            QCOMPARE(items, QStringList({"Uj tétel", "Aktuálisból újat", "Módosítás", "Törlés", "OK, tárolás",
                                         "Nem tároljuk mégsem"}));
            QVERIFY(!w.a_post->isEnabled());
            QVERIFY(w.a_kivalaszt->isVisible() == false && w.a_vissza->isVisible());

            QCOMPARE(w.session().browse().sql().value(2), QString("WHERE KOD>1 and AKTIV='I'"));
            QCOMPARE(w.l_tetel->text(), QString("1 tétel"));
            w.a_aktiv->trigger();
            QCOMPARE(w.session().browse().sql().value(2), QString("WHERE KOD>1"));
            QCOMPARE(w.l_tetel->text(), QString("2 tétel"));

            w.cb_sorrend->setCurrentIndex(1);
            w.cb_sorrendChange(1);
            w.a_enter->trigger();
            QVERIFY(w.l_enter->isVisible());
            QCOMPARE(text(w, "E_NEV"), QString("szilva"));   // the reopenings kept the row
            w.b_firstClick();
            QTest::keyClicks(w.e_keres, "sz");
            QCOMPARE(text(w, "E_NEV"), QString("körte"));   // typing alone does not search now
            QTest::keyClick(w.e_keres, Qt::Key_Return);
            QCOMPARE(text(w, "E_NEV"), QString("szilva"));
            w.a_enter->trigger();
            QVERIFY(!w.l_enter->isVisible());

            QApplication::setActiveWindow(&w);
            QVERIFY(QTest::qWaitForWindowActive(&w));
            w.b_insertClick();
            edit(w, "E_KOD")->setFocus();
            QTest::keyClicks(edit(w, "E_KOD"), "1x2");   // a letter cannot stand in an integer
            QCOMPARE(edit(w, "E_KOD")->text(), QString("12"));
            QTest::keyClicks(edit(w, "E_NEV"), "x2");
            QCOMPARE(edit(w, "E_NEV")->text(), QString("x2"));
            QTest::keyClick(edit(w, "E_KOD"), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), edit(w, "E_NEV"));
            QTest::keyClick(edit(w, "E_NEV"), Qt::Key_Up);
            QCOMPARE(QApplication::focusWidget(), edit(w, "E_KOD"));
            w.b_cancelClick();

            const QString file = m_dir.filePath("termek.sql");
            m_prompt.pushSaveFile(file);
            w.a_tablazatba->trigger();
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QString script = QString::fromUtf8(f.readAll());
            QVERIFY2(script.contains("szilva") && script.contains("körte") && !script.contains("alma"), qPrintable(script));

            int previews = 0;
            w.previewRunner = [&previews](QPrintPreviewDialog &) { ++previews; };
            w.a_teljeslista->trigger();
            QCOMPARE(previews, 1);
            w.a_vissza->trigger();
        };
        open("TERMEK", "KOD>1");
        QCOMPARE(m_shown, 1);
        QVERIFY(m_prompt.messages.isEmpty());
    }

    void rights()
    {
        m_actions << [&](TTorzsfm &w) {
            QVERIFY(!w.session().editable());
            QVERIFY(w.l_readonly->isVisible());
            QVERIFY(w.b_insert->isHidden());
            w.b_insertClick();
            QCOMPARE(w.session().state(), FormState::Browse);
            w.VisszaClick();
        };
        QVERIFY(!open("ARFOLYAM"));
        QVERIFY(!open("TITKOS"));
        QVERIFY(!open("NINCS"));
        QCOMPARE(m_prompt.messages,
                 QStringList({"Önnek nincs joga az alábbi táblát megtekinteni:\rTitkos adatok", "Nincs ilyen tábla:NINCS"}));
        QVERIFY(!findTorzsfm("TITKOS", "TITKOS"));
        QCOMPARE(m_shown, 1);
    }

    // A dictionary button of the form opens the dictionary for picking; the pick fills the field
    // being edited, Spec_Valid runs for KEYNUM 201, and the saved row holds the code.
    void dictionaryButton()
    {
        m_actions << [&](TTorzsfm &w) {
            w.b_firstClick();
            w.b_editClick();
            m_hooks.calls.clear();
            w.sb_data->widget()->findChild<TParaButton *>("B_VAROS")->click();
            QCOMPARE(edit(w, "E_VAROS")->text().trimmed(), QString("BA"));
            QCOMPARE(text(w, "PF1_VAROS"), QString("Pécs"));
            QVERIFY(m_hooks.calls.contains("Spec_Valid:PARTNER:B_VAROS"));
            w.b_postClick();
            w.VisszaClick();
        };
        m_actions << [&](TTorzsfm &d) {
            QCOMPARE(d.objectName(), QString("VAROSOK_VAROSOK_Torzsfm"));
            QCOMPARE(d.session().opening().locate, QString("PE"));
            d.b_firstClick();
            d.b_kivalasztClick();
        };
        open("PARTNER");
        QCOMPARE(dbValue("select VAROS from PARTNER where KOD=1").toString(), QString("BA"));
    }
};

QTEST_MAIN(TstTorzsfm)
#include "tst_torzsfm.moc"
