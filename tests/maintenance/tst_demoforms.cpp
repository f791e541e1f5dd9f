// The demo database's forms, built from its VEZERLO rows on a file made by the bundled script:
// the employee form with every button kind, the hidden, password, coloured and memo fields, the
// two-column key, a row shown and saved back unchanged; the customer form saving a new customer
// without a city, and an edit while another program changes the same customer.
#include <QtTest>

#include <functional>
#include <utility>

#include <QAction>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>

#include "catalogue/fieldinfo.h"
#include "catalogue/tda.h"
#include "maintenance/controltables.h"
#include "maintenance/formbinding.h"
#include "maintenance/formhandlers.h"
#include "maintenance/listbuilderwindow.h"
#include "maintenance/recordbinding.h"
#include "maintenance/torzsfm.h"
#include "maintenance/scrollboxbuilder.h"
#include "maintenance/sqlgen.h"
#include "demodatabase.h"
#include "testsupport.h"
#include "util/scriptedprompter.h"

using namespace kvarta;

namespace {
// Answers from its queue; before answering the next question it runs what the test gave it, as
// another program working while the question is open.
class BusyPrompter : public ScriptedPrompter {
public:
    std::function<void()> whileAsked;
    int messageZID(const QString &msg, int dlgType, const QStringList &buttons) override
    {
        if (whileAsked) std::exchange(whileAsked, nullptr)();
        return ScriptedPrompter::messageZID(msg, dlgType, buttons);
    }
};
} // namespace

class TstDemoForms : public QObject {
    Q_OBJECT
    testsupport::DemoDatabase m_demo;
    BusyPrompter prompter;
    Prompter *m_old = nullptr;

    // The customer form (module UGYFEL) over the rows of pwhere, showing the first when there is
    // one, with the window's insert and update statements.
    struct CustomerForm {
        Query q{nullptr, "q_torzs"}, qi{nullptr, "qi_torzs"}, qu{nullptr, "qu_torzs"};
        QScrollArea box;
        CustomerForm(Connection *pconn, const QString &pwhere)
        {
            for (Query *x : {&q, &qi, &qu}) x->setConnection(pconn);
            q.setSql({"Select * From", "UGYFEL", pwhere, "order by 1"});
            q.open();
            box.resize(780, 400);
            ScrollBox_Epit(&box, "UGYFEL", q, nullptr, nullptr);
            if (q.eof()) PutEmptyToEdit(&box);
            else PutDataToEdit(q, &box);
            int n = 0;
            SQLGen("UGYFEL", &qi, &qu, nullptr, Kulcs("UGYFEL", n));
        }
        void type(const QString &name, const QString &text)
        {
            qobject_cast<QLineEdit *>(findFormControl(box.widget(), name))->setText(text);
        }
        bool save(FormState state) { return SaveData(q, state == FormState::Insert ? qi : qu, readFormValues(&box), state); }
    };
    QString value(const QString &sql) { return testsupport::firebirdValue(m_demo.path, sql).toString(); }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Hungarian, QLocale::Hungary));
        m_old = setPrompter(&prompter);
        m_demo.create(this);
    }
    void cleanupTestCase() { setPrompter(m_old); }
    void init()
    {
        prompter.messages.clear();
        prompter.zidCalls.clear();
    }

    void employeeForm()
    {
        Connection &conn = *m_demo.conn;
        Query q(nullptr, "q_torzs");
        q.setConnection(&conn);
        q.setSql({"Select * From", "DOLGOZO", "where 1=2", "order by 1"});
        q.open();
        QScrollArea box;
        box.resize(780, 400);
        QVector<GridColumn> grid;
        QStringList sormezo;
        QVERIFY(ScrollBox_Epit(&box, "DOLGOZO", q, &grid, &sormezo) > 30);
        QWidget *c = box.widget();
        // The key columns are grid columns even without a column title; the password never is.
        QVERIFY(sormezo.contains("CEG") && sormezo.contains("TORZSSZAM") && !sormezo.contains("JELSZO"));
        const QStringList captions = {"?", "+", "Kép", "Text", "Nap", "Név?", "FN", "Memo"};
        QStringList seen;
        for (auto *b : c->findChildren<TParaButton *>()) seen << b->text();
        for (const QString &cap : captions) QVERIFY2(seen.contains(cap), qPrintable(cap + ": " + seen.join(',')));
        QVERIFY(qobject_cast<QPlainTextEdit *>(findFormControl(c, "E_MEGJEGYZES")));
        QVERIFY(findFormControl(c, "E_BELSO_AZON")->isHidden());
        QVERIFY(findFormControl(c, "E_NEV")->property("mandatory").toBool());
        QCOMPARE(findFormControl(c, "E_HAVI_BRUTTO")->palette().color(QPalette::Text), QColor(Qt::red));

        // A row shown and saved back untouched changes nothing.
        q.close();
        q.setSql({"Select * From", "DOLGOZO", "where CEG = 'KVA' and TORZSSZAM = 1", "order by 1"});
        q.open();
        PutDataToEdit(q, &box);
        QCOMPARE(qobject_cast<QLineEdit *>(findFormControl(c, "E_JELSZO"))->displayText(), QString("*****"));
        QCOMPARE(qobject_cast<QLineEdit *>(findFormControl(c, "E_ORADIJ"))->text().trimmed(), QString("2" + QLocale().groupSeparator() + "500,50"));
        QCOMPARE(qobject_cast<QLineEdit *>(findFormControl(c, "E_HAVI_NETTO"))->text(), QString("400000"));
        Query qu(nullptr, "qu_torzs");
        qu.setConnection(&conn);
        int n = 0;
        SQLGen("DOLGOZO", nullptr, &qu, nullptr, Kulcs("DOLGOZO", n));
        QCOMPARE(n, 2);
        QVERIFY(SaveData(q, qu, readFormValues(&box), FormState::Update));
        QVERIFY2(prompter.messages.isEmpty(), qPrintable(prompter.messages.join('|')));
        QCOMPARE(testsupport::firebirdValue(m_demo.path, "SELECT ORADIJ || '|' || HAVI_NETTO || '|' || SZULDAT FROM DOLGOZO"
                                                  " WHERE CEG = 'KVA' AND TORZSSZAM = 1").toString(),
                 QString("2500.500000000000|400000|1980-01-15"));
    }

    // The employees' lists print the password masked as the form shows it and leave the hidden
    // internal id out: the master-data window's full list and the list builder's list alike, and
    // the builder neither offers the hidden field nor shows it in its result grid.
    void listsHideAndMask()
    {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty()) QSKIP("poppler-utils (pdftotext) not installed");
        const QString pdf = m_demo.dir.filePath("lista.pdf");
        auto savePdf = [&](QPrintPreviewDialog &d) {
            prompter.pushSaveFile(pdf);
            d.findChild<QAction *>("a_savepdf")->trigger();
        };
        QString full;
        maintenanceHooks().showModal = [&](QWidget *w) {
            auto *t = qobject_cast<TTorzsfm *>(w);
            QVERIFY(t);
            t->show();
            t->previewRunner = savePdf;
            t->TeljesListaClick();
            full = testsupport::pdfText(pdf);
            t->hide();
        };
        TSelectedRow picked;
        Torzskezel("DOLGOZO", {}, {}, {}, {}, true, false, false, picked);
        maintenanceHooks().showModal = nullptr;

        Ttorzsmazsolafm &b = torzsmazsolafm();
        b.prepare("DOLGOZO");
        QStringList offered;
        for (int r = 0; r < b.sg->rowCount(); ++r) offered << b.sg->item(r, xMEZO)->text().trimmed();
        QVERIFY2(offered.contains("JELSZO") && !offered.contains("BELSO_AZON"), qPrintable(offered.join(',')));
        b.previewRunner = savePdf;
        b.b_previewClick();
        const QString built = testsupport::pdfText(pdf);
        for (const QString &text : {full, built}) {
            QVERIFY2(text.contains("JELSZO") && text.contains("NEV") && text.contains("*****") && !text.contains("titok")
                         && !text.contains("BELSO_AZON"),
                     qPrintable(text.left(3000)));
        }
        Query &q = *b.q_mazsola;
        const int jelszo = q.fieldIndex("JELSZO"), belso = q.fieldIndex("BELSO_AZON");
        QVERIFY(jelszo >= 0 && belso >= 0);
        QVERIFY(b.grid->isColumnHidden(belso) && !b.grid->isColumnHidden(jelszo));
        const QModelIndex at = b.grid->model()->index(0, jelszo);
        QVERIFY(b.grid->itemDelegateForColumn(jelszo));
        QCOMPARE(static_cast<QStyledItemDelegate *>(b.grid->itemDelegateForColumn(jelszo))
                     ->displayText(at.data(), QLocale()),
                 QString("*****"));
        b.previewRunner = [](QPrintPreviewDialog &) {};
    }

    // A new customer with only a code and a name: the city stays NULL (an empty text broke the
    // foreign key to VAROS), the credit limit and the active flag get their domains' defaults. A
    // city that does not exist is refused with the database's reason after ours.
    void newCustomerWithoutCity()
    {
        CustomerForm f(m_demo.conn, "where 1=2");
        SetQueryEmpty(f.q, f.qi);
        f.type("E_KOD", "U900");
        f.type("E_NEV", "Városnélküli Kft");
        QVERIFY2(f.save(FormState::Insert), qPrintable(prompter.messages.join('|')));
        QCOMPARE(value("SELECT COALESCE(VAROS_KOD, 'null') || '|' || COALESCE(CIM, 'null') || '|' || COALESCE(SZULDATUM, 'null')"
                       " || '|' || CAST(HITELKERET AS INTEGER) || '|' || AKTIV FROM UGYFEL WHERE KOD = 'U900'"),
                 QString("null|null|null|0|I"));

        f.type("E_KOD", "U901");
        f.type("E_VAROS_KOD", "NINCS");
        QVERIFY(!f.save(FormState::Insert));
        QCOMPARE(prompter.messages.size(), 1);
        QVERIFY2(prompter.messages.at(0).startsWith("Nem sikerült az új adat felvitel.\rAz adatbázis üzenete: ")
                     && prompter.messages.at(0).contains("FK_UGYFEL_VAROS"),
                 qPrintable(prompter.messages.at(0)));
        QCOMPARE(value("SELECT COUNT(*) FROM UGYFEL WHERE KOD = 'U901'"), QString("0"));
    }

    // The user edits a customer while another program (a second connection) changes it: a field
    // only the other program changed keeps its new value; a field both changed is asked about,
    // "Igen" writes the user's value, "Nem" keeps the other program's and saves nothing. A change
    // the other program makes while the question is open is asked about again, not overwritten
    // unseen.
    void editWhileAnotherProgramChanges_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("whileAsked");   // the other program's change while the question is open
        QTest::addColumn<QList<int>>("answers");   // one per question expected
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("stored");   // CIM|HITELKERET afterwards
        QTest::newRow("other field kept") << "CIM = 'Másik utca 1'" << "" << QList<int>{} << true << "Másik utca 1|750000";
        QTest::newRow("same field, overwrite") << "HITELKERET = 1" << "" << QList<int>{0} << true << "Eredeti utca|750000";
        QTest::newRow("same field, keep theirs") << "HITELKERET = 1" << "" << QList<int>{1} << false << "Eredeti utca|1";
        QTest::newRow("changed again while asked, overwrite") << "HITELKERET = 1" << "HITELKERET = 2" << QList<int>{0, 0}
                                                              << true << "Eredeti utca|750000";
        QTest::newRow("changed again while asked, keep theirs") << "HITELKERET = 1" << "HITELKERET = 2" << QList<int>{0, 1}
                                                                << false << "Eredeti utca|2";
    }
    void editWhileAnotherProgramChanges()
    {
        QFETCH(QString, other);
        QFETCH(QString, whileAsked);
        QFETCH(QList<int>, answers);
        QFETCH(bool, saved);
        QFETCH(QString, stored);
        testsupport::runFirebird(m_demo.path, {"UPDATE UGYFEL SET CIM = 'Eredeti utca', HITELKERET = 500000 WHERE KOD = 'U900'"});
        CustomerForm f(m_demo.conn, "where KOD = 'U900'");
        testsupport::runFirebird(m_demo.path, {"UPDATE UGYFEL SET " + other + " WHERE KOD = 'U900'"});
        f.type("E_HITELKERET", "750000");
        for (int a : answers) prompter.pushAnswer(a);
        if (!whileAsked.isEmpty())
            prompter.whileAsked = [&] { testsupport::runFirebird(m_demo.path, {"UPDATE UGYFEL SET " + whileAsked + " WHERE KOD = 'U900'"}); };
        QCOMPARE(f.save(FormState::Update), saved);
        QCOMPARE(prompter.zidCalls.size(), answers.size());
        for (int i = 0; i < answers.size(); ++i) {
            QCOMPARE(prompter.zidCalls.at(i).dlgType, 0);
            QCOMPARE(prompter.zidCalls.at(i).msg,
                     QString("A tételt valaki más is módosította, mióta beolvasta.\rAz Ön által is módosított mezők: "
                             "HITELKERET (most: %1,00)\rFelülírja ezeket a saját módosításaival?").arg(i + 1));
        }
        QVERIFY2(prompter.messages.isEmpty(), qPrintable(prompter.messages.join('|')));
        QCOMPARE(value("SELECT CIM || '|' || CAST(HITELKERET AS INTEGER) FROM UGYFEL WHERE KOD = 'U900'"), stored);
    }
};

QTEST_MAIN(TstDemoForms)
#include "tst_demoforms.moc"
