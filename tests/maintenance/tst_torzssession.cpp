// The master-data window's rules without a window (and without a display): the browse statement
// from the caller's condition, the only-active filter and the order; searching by the longest
// matching prefix; the record check, saving and coming back to the saved row; deleting with its
// question; the picked row. On the demo database's customers (a real embedded Firebird file).
#include <QtTest>

#include "catalogue/tda.h"
#include "db/dataaccess.h"
#include "db/query.h"
#include "maintenance/controltables.h"
#include "maintenance/torzsfm.h"
#include "maintenance/torzssession.h"
#include "demodatabase.h"
#include "testsupport.h"
#include "util/scriptedprompter.h"

using namespace kvarta;

class TstTorzsSession : public QObject {
    Q_OBJECT
    testsupport::DemoDatabase m_demo;
    ScriptedPrompter m_prompt;
    Prompter *m_old = nullptr;

    QVariant dbValue(const QString &sql) { return testsupport::firebirdValue(m_demo.path, sql); }

    // A session on the customers, built as the window builds it, with KOD and NEV as the order
    // items (NEV chosen), rows read.
    std::unique_ptr<TorzsSession> customers(const QString &pwhere = {})
    {
        auto s = std::make_unique<TorzsSession>();
        TorzsOpening o;
        o.table = o.module = "UGYFEL";
        o.where = pwhere;
        o.editable = true;
        s->open(o);
        SetFormConnections(s.get(), *m_demo.conn);
        s->readHasAktiv();
        s->beginBuild();
        s->finishBuild({"KOD", "NEV"});
        s->setOrderIndex(1);
        s->openRows();
        return s;
    }
    // The form as the customer form holds it: KOD and NEV mandatory (yellow), as shown.
    static FormValues form(const QString &kod, const QString &nev, const QString &shownKod = {},
                           const QString &shownNev = {})
    {
        FormValues f;
        f.set("KOD", FieldState{false, kod, shownKod, false, true});
        f.set("NEV", FieldState{false, nev, shownNev, false, true});
        return f;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(!qobject_cast<QGuiApplication *>(QCoreApplication::instance()));   // no display at all
        m_old = setPrompter(&m_prompt);
        m_demo.create(this);
        if (QTest::currentTestFailed()) return;
        SetAllConnection(*m_demo.conn);
    }
    void cleanupTestCase() { setPrompter(m_old); }
    void init()
    {
        m_prompt.messages.clear();
        m_prompt.zidCalls.clear();
    }

    // The statement's parts from the caller's condition, the only-active filter and the order;
    // the count is the server's.
    void statement_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("onlyActive");
        QTest::addColumn<int>("order");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("orderBy");
        QTest::newRow("no condition, active") << "" << true << 1 << "Where AKTIV='I'" << "order by NEV, KOD";
        QTest::newRow("bare condition") << "KOD > 'U0050'" << true << 0 << "WHERE KOD > 'U0050' and AKTIV='I'"
                                        << "order by KOD";
        QTest::newRow("where, every row") << " where NEV starting 'K' " << false << 1 << "where NEV starting 'K'"
                                          << "order by NEV, KOD";
        QTest::newRow("no order item") << "" << false << -1 << "" << "order by 1";
    }
    void statement()
    {
        QFETCH(QString, where);
        QFETCH(bool, onlyActive);
        QFETCH(int, order);
        auto s = customers(where);
        s->setOnlyActive(onlyActive);
        s->setOrderIndex(order);
        s->openRows();
        QCOMPARE(s->statement().table, QString("UGYFEL"));
        QTEST(s->statement().condition, "condition");
        QTEST(s->statement().order, "orderBy");
        QCOMPARE(s->browse().sql(), s->statement().lines());
        QCOMPARE(s->rowCount(),
                 dbValue("select count(*) from UGYFEL " + s->statement().condition).toInt());
        QVERIFY(m_prompt.messages.isEmpty());
    }

    // The longest prefix some row starts with, letter case not minded; an empty text goes to the
    // first row; a text no row starts with leaves the row.
    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kod");
        QTest::newRow("prefix, other case") << "kiss i" << "U0031";
        QTest::newRow("accented, upper case") << "KOVÁCS I" << "U0017";   // U0040 is not active
        QTest::newRow("longest prefix") << "Farkas Jx" << "U0007";
        QTest::newRow("duplicate name: first by key") << "Farkas Ildikó" << "U0030";
        QTest::newRow("nothing matches") << "Zzz" << "U0060";
        QTest::newRow("empty") << "  " << "FIRST";
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QString, kod);
        auto s = customers();
        QVERIFY(s->browse().locate({"KOD"}, {"U0060"}));
        s->search(text, 0);
        if (kod == "FIRST")
            kod = dbValue("select first 1 KOD from UGYFEL where AKTIV='I' order by NEV, KOD").toString();
        QCOMPARE(s->currentValue("KOD").toString(), kod);
    }

    // The record check lists every problem; a new row is saved and becomes the current one; an
    // edit that keeps the key is not checked for duplicates, one that takes another's key is.
    void saving()
    {
        auto s = customers();
        s->beginInsert();
        QCOMPARE(s->state(), FormState::Insert);
        QVERIFY(s->dataChanged(form("", "")));
        QCOMPARE(s->post(form("", "")), TorzsSession::PostResult::Refused);
        QCOMPARE(m_prompt.messages.takeFirst(),
                 QString("Nem tárolható az alábbi hiba miatt:\rKitöltendő mezőt üresen hagyott : KOD;NEV;\r"));
        QCOMPARE(s->post(form("U0001", "Új Ügyfél")), TorzsSession::PostResult::Refused);
        QCOMPARE(m_prompt.messages.takeFirst(), QString("Nem tárolható az alábbi hiba miatt:\rMár van ilyen kódú tétel.\r"));
        QCOMPARE(s->state(), FormState::Insert);

        QCOMPARE(s->post(form("U0100", "Új Ügyfél")), TorzsSession::PostResult::Saved);
        QVERIFY2(m_prompt.messages.isEmpty(), qPrintable(m_prompt.messages.join('|')));
        QCOMPARE(s->state(), FormState::Browse);
        QCOMPARE(s->currentValue("KOD").toString(), QString("U0100"));
        QCOMPARE(dbValue("select NEV from UGYFEL where KOD='U0100'").toString(), QString("Új Ügyfél"));

        s->beginUpdate();
        QVERIFY(!s->dataChanged(form("U0100", "Új Ügyfél", "U0100", "Új Ügyfél")));
        QVERIFY(s->recordProblems(form("U0100", "Új Ügyfél", "U0100", "Új Ügyfél")).isEmpty());
        QVERIFY(s->dataChanged(form("U0100", "Régi Ügyfél", "U0100", "Új Ügyfél")));
        QCOMPARE(s->post(form("U0001", "Új Ügyfél", "U0100", "Új Ügyfél")), TorzsSession::PostResult::Refused);
        QCOMPARE(m_prompt.messages.takeFirst(), QString("Nem tárolható az alábbi hiba miatt:\rMár van ilyen kódú tétel.\r"));
        QCOMPARE(s->post(form("U0100", "Régi Ügyfél", "U0100", "Új Ügyfél")), TorzsSession::PostResult::Saved);
        QCOMPARE(dbValue("select NEV from UGYFEL where KOD='U0100'").toString(), QString("Régi Ügyfél"));
        QCOMPARE(s->currentValue("NEV").toString(), QString("Régi Ügyfél"));
    }

    // Deleting asks; "Nem" keeps the row, "Igen" deletes it and the rows are read again; a view
    // without a key cannot be deleted from; the picked row, and the cleared one.
    void deletingAndPicking()
    {
        testsupport::runFirebird(m_demo.path, {"INSERT INTO UGYFEL (KOD, NEV, AKTIV) VALUES ('U0200', 'Törlendő', 'I')"});
        auto s = customers();
        const int before = s->rowCount();
        QVERIFY(s->browse().locate({"KOD"}, {"U0200"}));
        m_prompt.pushAnswer(1);
        QVERIFY(!s->deleteCurrent());
        QCOMPARE(m_prompt.zidCalls.takeFirst().msg, QString("Biztos, hogy törölni akarja ?"));
        m_prompt.pushAnswer(0);
        QVERIFY(s->deleteCurrent());
        QCOMPARE(m_prompt.zidCalls.size(), 1);
        m_prompt.zidCalls.clear();
        QCOMPARE(dbValue("select count(*) from UGYFEL where KOD='U0200'").toInt(), 0);
        QCOMPARE(s->rowCount(), before - 1);

        const TSelectedRow picked = s->pickedRow(false);
        QCOMPARE(picked.value(0).nev, QString("KOD"));
        QCOMPARE(picked.value(0).ertek, s->currentValue("KOD"));
        for (const TSelectedRecord &r : s->pickedRow(true)) QVERIFY(r.ertek.isNull());

        TorzsSession view;
        TorzsOpening o;
        o.table = o.module = "V_RENDELES_OSSZESITO";
        o.editable = true;
        view.open(o);
        SetFormConnections(&view, *m_demo.conn);
        view.beginBuild();
        view.finishBuild({"ID"});
        view.openRows();
        QVERIFY(!view.deleteCurrent());
        QCOMPARE(m_prompt.messages, QStringList({"Nem törölhet elsődleges kulcs nélküli táblából"}));
        QVERIFY(m_prompt.zidCalls.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstTorzsSession)
#include "tst_torzssession.moc"
