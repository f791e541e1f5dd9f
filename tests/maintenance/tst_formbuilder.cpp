// The generated edit form in a real scroll area, offscreen, from a real Firebird file: the
// VEZERLO form and the column-based form, control names and states, grid columns, and a rebuild
// that leaves nothing of the previous form behind.
#include <QtTest>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>

#include "catalogue/tda.h"
#include "maintenance/controltables.h"
#include "maintenance/scrollboxbuilder.h"
#include "testsupport.h"
#include "util/errors.h"

using namespace kvarta;

class TstFormBuilder : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    Connection *m_conn = nullptr;
    Tda *m_da = nullptr;
    Query *m_torzs = nullptr;
    QScrollArea *m_box = nullptr;

    template <class T> T *control(const QString &name) { return m_box->widget()->findChild<T *>(name); }

    void openEmpty()
    {
        m_torzs->setSql({"Select * From", "PARTNER", "where 1=2", "order by 1"});
        m_torzs->open();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString db = testsupport::newFirebirdFile(m_dir);
        testsupport::runFirebird(db, {
            "CREATE TABLE PARTNER (KOD INTEGER NOT NULL PRIMARY KEY, NEV VARCHAR(40), VAROS VARCHAR(30),"
            " AKTIV VARCHAR(1), MEGJ BLOB SUB_TYPE TEXT, ARANY DOUBLE PRECISION)",
            "CREATE TABLE VEZERLO (MODUL VARCHAR(20), NEZHETI_JOG VARCHAR(2), SORREND INTEGER, MEZO VARCHAR(31),"
            " OSZLOPNEV VARCHAR(30), MEGNEVEZES VARCHAR(20), VALID INTEGER, VALT_MEZO VARCHAR(31), VALT_ VARCHAR(31),"
            " EDITMASK VARCHAR(20), BUTTON VARCHAR(10), FUNKCIO INTEGER, SZOT_ VARCHAR(31), KEYNUM INTEGER,"
            " SZOTMEZO VARCHAR(31), SZOTWHERE VARCHAR(100), PLUSFIELD1 VARCHAR(100), PLUSFIELD2 VARCHAR(100),"
            " PLUSFIELD3 VARCHAR(100), PLUSFIELD1H INTEGER, PLUSFIELD2H INTEGER, NOTNULL VARCHAR(1), ECOLOR VARCHAR(20))",
            "INSERT INTO VEZERLO (MODUL, SORREND, MEZO, MEGNEVEZES) VALUES ('PARTNER', 10, 'KOD', 'Kód')",
            "INSERT INTO VEZERLO (MODUL, SORREND, MEZO, MEGNEVEZES, OSZLOPNEV, NOTNULL, VALID, ECOLOR)"
            " VALUES ('PARTNER', 20, 'NEV', 'Név', 'Partner neve', 'I', 98, 'piros')",
            "INSERT INTO VEZERLO (MODUL, SORREND, MEZO, MEGNEVEZES, BUTTON, SZOT_, KEYNUM, PLUSFIELD1, PLUSFIELD1H)"
            " VALUES ('PARTNER', 30, 'VAROS', 'Város', 'SZOT', 'VAROSOK', 201, 'VAROSOK.MEGYE', 2)",
            "INSERT INTO VEZERLO (MODUL, SORREND, MEZO, MEGNEVEZES, EDITMASK) VALUES ('PARTNER', 40, 'AKTIV', 'Aktív', '<rejt>')",
            "INSERT INTO VEZERLO (MODUL, SORREND, MEZO, MEGNEVEZES) VALUES ('PARTNER', 50, 'MEGJ', 'Megjegyzés')",
            "INSERT INTO VEZERLO (MODUL, SORREND, MEZO, MEGNEVEZES, BUTTON, FUNKCIO) VALUES ('PARTNER', 60, NULL, 'Jelzés', 'IN', 0)",
        });
        m_da = new Tda(this);
        MaintenanceModule::attach(*m_da);
        m_conn = new Connection(this);
        QVERIFY(FDKonnekt(*m_conn, db, "IB"));
        m_torzs = new Query(this, "q_torzs");
        m_torzs->setConnection(m_conn);
        m_box = new QScrollArea;
        QFont f("Arial");
        f.setPointSize(10);
        m_box->setFont(f);
        m_box->resize(780, 350);
    }

    void cleanupTestCase() { delete m_box; }

    void controlTableForm()
    {
        openEmpty();
        QVector<GridColumn> grid;
        QStringList sormezo;
        const int lines = ScrollBox_Epit(m_box, "PARTNER", *m_torzs, &grid, &sormezo);
        QCOMPARE(lines, 8);   // six rows, the memo three lines
        QCOMPARE(sormezo, QStringList({"KOD", "NEV"}));
        QCOMPARE(grid.at(0).title, QString("Kód"));
        QCOMPARE(grid.at(1).title, QString("Partner neve"));

        auto *kod = control<QLineEdit>("E_KOD");
        auto *nev = control<QLineEdit>("E_NEV");
        auto *varos = control<QLineEdit>("E_VAROS");
        auto *aktiv = control<QLineEdit>("E_AKTIV");
        QVERIFY(kod && nev && varos && aktiv);
        QVERIFY(control<QLabel>("L_KOD"));
        QCOMPARE(control<QLabel>("L_NEV")->text(), QString(" Név"));
        QCOMPARE(kod->geometry().top(), 0);
        QCOMPARE(nev->geometry().top(), 21);
        QCOMPARE(kod->maxLength(), 10);
        QVERIFY(kod->alignment() & Qt::AlignRight);
        // Mandatory by the database (KOD) and by NOTNULL (NEV): a property and the yellow colour.
        QVERIFY(kod->property("mandatory").toBool());
        QVERIFY(nev->property("mandatory").toBool());
        QCOMPARE(nev->palette().color(QPalette::Base), QColor(Qt::yellow));
        QCOMPARE(nev->palette().color(QPalette::Text), QColor(Qt::red));
        QVERIFY(!varos->property("mandatory").toBool());
        QCOMPARE(nev->property("tag").toInt(), 98);
        // The dictionary button and the field filled only through it.
        auto *b = control<TParaButton>("B_VAROS");
        QVERIFY(b);
        QVERIFY(!varos->isEnabled());
        QCOMPARE(b->text(), QString("?"));
        QCOMPARE(b->parameter2, QString("VAROSOK"));
        QCOMPARE(b->parameter3, 201);
        QCOMPARE(b->action, ButtonAction::Szot);
        QVERIFY(b->geometry().right() < varos->geometry().left());
        // Order on the line: label, button, field, extra text (the button, made later, lies above
        // the end of a long label).
        QVERIFY(control<QLabel>("L_VAROS")->geometry().left() < b->geometry().left());
        auto *pf1 = control<QLabel>("PF1_VAROS");
        QVERIFY(pf1);
        QVERIFY(pf1->geometry().left() > varos->geometry().left());
        QCOMPARE(pf1->property("hint").toString(), QString("VAROSOK.MEGYE"));
        // Hidden: exists, not shown, out of the tab order.
        QVERIFY(aktiv->isHidden());
        QCOMPARE(aktiv->focusPolicy(), Qt::NoFocus);
        // The text blob becomes a memo.
        QVERIFY(control<QPlainTextEdit>("E_MEGJ"));
        // A row without MEZO: label and letter button named by SORREND.
        QVERIFY(control<QLabel>("L_60"));
        QCOMPARE(control<TParaButton>("B_60")->parameter1, QString("IN_60"));
        QCOMPARE(control<TParaButton>("B_60")->action, ButtonAction::BetuValt);
        QVERIFY(!control<QWidget>("E_ARANY"));
    }

    void columnFormAndRebuild()
    {
        openEmpty();
        QVector<GridColumn> grid;
        QStringList sormezo;
        QPointer<QWidget> oldContent = m_box->widget();
        const int lines = ScrollBox_Epit(m_box, "X;PARTNER", *m_torzs, &grid, &sormezo);
        QVERIFY(oldContent.isNull());   // nothing of the previous build is left
        QCOMPARE(lines, 8);
        QCOMPARE(sormezo, QStringList({"KOD", "NEV", "VAROS", "AKTIV", "MEGJ", "ARANY"}));
        QVERIFY(!control<QWidget>("L_KOD"));
        QVERIFY(!control<QWidget>("B_VAROS"));
        QCOMPARE(control<QLineEdit>("E_NEV")->geometry().top(), 23);
        QVERIFY(control<QLineEdit>("E_VAROS")->isEnabled());
        QVERIFY(control<QLineEdit>("E_ARANY"));
        QCOMPARE(control<QLineEdit>("E_ARANY")->geometry().top(), 22 * 7 + 1);
        // A module without VEZERLO rows gives the same column-based form.
        QCOMPARE(ScrollBox_Epit(m_box, "NINCSMODUL;PARTNER", *m_torzs, nullptr, nullptr), 8);
        QVERIFY(control<QLineEdit>("E_ARANY"));
    }
};

QTEST_MAIN(TstFormBuilder)
#include "tst_formbuilder.moc"
