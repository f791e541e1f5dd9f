// The demo database's employee form, built from its VEZERLO rows on a file made by the bundled
// script: every button kind, the hidden, password, coloured and memo fields, the two-column key,
// a row shown and saved back unchanged.
#include <QtTest>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>

#include "catalogue/fieldinfo.h"
#include "catalogue/tda.h"
#include "maintenance/controltables.h"
#include "maintenance/formbinding.h"
#include "maintenance/scrollboxbuilder.h"
#include "maintenance/sqlgen.h"
#include "testsupport.h"
#include "util/scriptedprompter.h"
#include "workbench/demodb.h"

using namespace kvarta;

class TstDemoForms : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_db;

private slots:
    void employeeForm()
    {
        QLocale::setDefault(QLocale(QLocale::Hungarian, QLocale::Hungary));
        ScriptedPrompter prompter;
        Prompter *old = setPrompter(&prompter);
        QVERIFY(m_dir.isValid());
        m_db = testsupport::newFirebirdFile(m_dir);
        runScriptOnFirebirdFile(m_db, demoScriptText());
        Tda da;
        MaintenanceModule::attach(da);
        Connection conn;
        QVERIFY(FDKonnekt(conn, m_db, "IB"));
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
        QVERIFY(SaveData(q, qu, readFormValues(&box), "update"));
        QVERIFY2(prompter.messages.isEmpty(), qPrintable(prompter.messages.join('|')));
        QCOMPARE(testsupport::firebirdValue(m_db, "SELECT ORADIJ || '|' || HAVI_NETTO || '|' || SZULDAT FROM DOLGOZO"
                                                  " WHERE CEG = 'KVA' AND TORZSSZAM = 1").toString(),
                 QString("2500.500000000000|400000|1980-01-15"));
        setPrompter(old);
    }
};

QTEST_MAIN(TstDemoForms)
#include "tst_demoforms.moc"
