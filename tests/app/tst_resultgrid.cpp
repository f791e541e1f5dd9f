// The result grid of the main window on a real embedded Firebird database: a result bigger than
// a page shown by windows (count, ">|", sort by a title, exports still whole), copying the
// selection as text and as INSERT statements, writing it to a file, NULL apart from empty text,
// and statements read forward.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include "app/application.h"
#include "app/mainwindow.h"
#include "db/dataaccess.h"
#include "db/querymodel.h"
#include "testsupport.h"
#include "util/prompt.h"
#include "util/scriptedprompter.h"
#include "util/textfile.h"
#include "windowtest.h"

using namespace kvarta;

namespace {
constexpr int BigRows = 5000;
// An exact decimal as the grid shows it in the current locale.
QString bcd(const char *digits) { return Query::displayText(QVariant(QString::fromLatin1(digits)), FieldType::ftBCD); }
}

class TstResultGrid : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_db;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<Tmain_kvarta> w;

    void select(const QString &sql)
    {
        w->setCommandLines({sql});
        w->sb_execute->click();
        QVERIFY(w->q_sql1->active());
    }

    QAbstractItemModel *grid() const { return w->DBGrid1->model(); }

    void selectCells(int top, int left, int bottom, int right)
    {
        w->DBGrid1->selectionModel()->select(QItemSelection(grid()->index(top, left), grid()->index(bottom, right)),
                                             QItemSelectionModel::ClearAndSelect);
    }

    QAction *action(const char *name) const
    {
        auto *a = w->DBGrid1->findChild<QAction *>(QLatin1String(name));
        if (!a) qFatal("no action %s", name);
        return a;
    }

    void clickTitle(int column)
    {
        QHeaderView *h = w->DBGrid1->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        new DataModule(this);
        m_db = testsupport::newFirebirdFile(m_dir);
        testsupport::runFirebird(m_db, {
            "CREATE TABLE ORDERS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30), AMOUNT NUMERIC(15,2))",
            "INSERT INTO ORDERS VALUES (1, 'béka', 12.5)",
            "INSERT INTO ORDERS VALUES (2, 'it''s', 3000000000.25)",
            "INSERT INTO ORDERS VALUES (3, NULL, 7)",
            "INSERT INTO ORDERS VALUES (4, '', NULL)",
            "INSERT INTO ORDERS VALUES (5, 'tab' || ASCII_CHAR(9) || 'and \"quote\"', 1)",
            "CREATE TABLE BIG (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))",
            QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN"
                           " INSERT INTO BIG VALUES (:I, 'n' || LPAD(MOD(:I * 7919, %1), 5, '0')); I = I + 1; END END")
                .arg(BigRows),
        });
    }

    void init()
    {
        m_prompter = std::make_unique<ScriptedPrompter>();
        w = testsupport::openTestWindow(*m_prompter, m_dir, m_db);
        QVERIFY(w->FDConnection1->connected());
    }

    void cleanup()
    {
        testsupport::closeTestWindow(w);
        m_prompter.reset();
    }

    // A result bigger than a page: counted by the server, shown whole by windows, the last row
    // reached without the query reading the rows on the way; exports still write every row.
    void bigResultByWindows()
    {
        select("SELECT ID, NAME FROM BIG ORDER BY ID");
        QCOMPARE(w->l_db->text(), QString::number(BigRows));
        QVERIFY(w->ds_grid->windowed());
        QCOMPARE(grid()->rowCount(), BigRows);
        QVERIFY(w->q_sql1->fetchedCount() < 1000);

        w->nb_last->click();
        QCOMPARE(w->DBGrid1->currentIndex().row(), BigRows - 1);
        QTRY_COMPARE(grid()->data(grid()->index(BigRows - 1, 0)).toString(), QString::number(BigRows));
        QVERIFY(w->q_sql1->fetchedCount() < 1000);
        w->nb_prior->click();
        QCOMPARE(w->DBGrid1->currentIndex().row(), BigRows - 2);
        w->nb_first->click();
        QCOMPARE(w->DBGrid1->currentIndex().row(), 0);
        QCOMPARE(w->q_sql1->recNo(), 0);

        // A whole column copied: the rows the query has not read are read in order.
        selectCells(0, 0, BigRows - 1, 0);
        QTest::keyClick(w->DBGrid1, Qt::Key_C, Qt::ControlModifier);
        QStringList ids;
        for (int i = 1; i <= BigRows; ++i) ids << QString::number(i);
        QCOMPARE(QApplication::clipboard()->text(), ids.join('\n'));

        // A click on a title sorts on the server; a second click turns the order round.
        clickTitle(1);
        QVERIFY(w->ds_grid->reordered());
        QTRY_COMPARE(grid()->data(grid()->index(0, 1)).toString(), QString("n00000"));
        QTRY_COMPARE(grid()->data(grid()->index(BigRows - 1, 1)).toString(), QString("n%1").arg(BigRows - 1, 5, 10, QChar('0')));
        clickTitle(1);
        QTRY_COMPARE(grid()->data(grid()->index(0, 1)).toString(), QString("n%1").arg(BigRows - 1, 5, 10, QChar('0')));

        // Copying rows the query never read, in the grid's order.
        selectCells(BigRows - 2, 1, BigRows - 1, 1);
        action("a_gridcopy")->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QString("n00001\nn00000"));

        // Locate works in the statement's own order: the server's sort is left for it.
        w->e_keres->setText("4998");
        QVERIFY(!w->ds_grid->reordered());
        QCOMPARE(w->DBGrid1->currentIndex().row(), 4997);
        QCOMPARE(grid()->data(w->DBGrid1->currentIndex().siblingAtColumn(0)).toString(), QString("4998"));

        const QString file = m_dir.filePath("big.sql");
        m_prompter->pushSaveFile(file);
        w->sb_savetable->click();
        QCOMPARE(readTextFile(file).lines.size(), BigRows);
    }

    // Statements that cannot be cut into windows are read forward, as ever.
    void forwardFallback()
    {
        select("SELECT FIRST 3000 ID FROM BIG ORDER BY ID");
        QVERIFY(!w->ds_grid->windowed());
        QCOMPARE(w->l_db->text(), QString("3000"));
        w->nb_last->click();
        QCOMPARE(w->q_sql1->recNo(), 2999);
        QCOMPARE(w->DBGrid1->currentIndex().row(), 2999);
        clickTitle(0);   // all rows are here: sorted in memory
        QVERIFY(w->ds_grid->reordered());
        clickTitle(0);
        QCOMPARE(grid()->data(grid()->index(0, 0)).toString(), QString("3000"));
    }

    void copySelection()
    {
        select("SELECT ID, NAME, AMOUNT FROM ORDERS ORDER BY ID");
        QCOMPARE(grid()->data(grid()->index(2, 1)).toString(), QueryModel::nullText());
        QCOMPARE(grid()->data(grid()->index(3, 1)).toString(), QString());

        // Cells: no titles; NULL is an empty field, a tab or quote gets the value quoted.
        selectCells(0, 0, 1, 1);
        QTest::keyClick(w->DBGrid1, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QString("1\tbéka\n2\tit's"));
        selectCells(2, 1, 4, 2);
        action("a_gridcopy")->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QString("\t%1\n\t\n\"tab\tand \"\"quote\"\"\"\t%2").arg(bcd("7.00"), bcd("1.00")));

        // Whole rows: the titles first.
        w->DBGrid1->selectionModel()->clearSelection();
        w->DBGrid1->selectRow(0);
        w->DBGrid1->selectionModel()->select(grid()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        action("a_gridcopy")->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QString("ID\tNAME\tAMOUNT\n1\tbéka\t%1\n4\t\t").arg(bcd("12.50")));

        // As INSERT statements into the "Insert Into:" table; a null as NULL.
        w->e_sqlname->setText("ORDERS_COPY");
        selectCells(1, 0, 2, 2);
        action("a_gridcopyinsert")->trigger();
        const QString inserts = QApplication::clipboard()->text();
        QVERIFY2(inserts.contains("ORDERS_COPY") && inserts.contains("'it''s'") && inserts.contains("3000000000.25"),
                 qPrintable(inserts));
        QCOMPARE(inserts.count("INSERT", Qt::CaseInsensitive), 2);
        QStringList third = inserts.split('\n').filter("7");
        QVERIFY2(!third.isEmpty() && third.join(' ').contains("(ID,NAME,AMOUNT) Values (") && third.join(' ').contains(",NULL,"), qPrintable(inserts));

        // Written to a file: tab-separated text, or INSERT statements for ".sql".
        const QString txt = m_dir.filePath("sel.txt");
        m_prompter->pushSaveFile(txt);
        selectCells(0, 0, 1, 1);
        action("a_gridexport")->trigger();
        QCOMPARE(readTextFile(txt).lines, QStringList({"1\tbéka", "2\tit's"}));
        const QString sql = m_dir.filePath("sel.sql");
        m_prompter->pushSaveFile(sql);
        action("a_gridexport")->trigger();
        QCOMPARE(readTextFile(sql).lines.filter("INSERT", Qt::CaseInsensitive).size(), 2);
        m_prompter->pushSaveFile(QString());   // cancelled: nothing written, nothing reported
        action("a_gridexport")->trigger();
        QVERIFY(w->werrorstring.isEmpty());
    }
};

QTEST_MAIN(TstResultGrid)
#include "tst_resultgrid.moc"
