// The result grid's "Save" and "to XLS" in the main window, on a real embedded Firebird database.
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QToolButton>
#include <QtTest>

#include "app/application.h"
#include "app/mainwindow.h"
#include "db/dataaccess.h"
#include "export/spreadsheet.h"
#include "testsupport.h"
#include "workbookread.h"
#include "windowtest.h"
#include "util/prompt.h"
#include "util/scriptedprompter.h"
#include "util/textfile.h"

using namespace kvarta;

// Runs the window's two export buttons from query to written file. The database is created once
// for the class, while init opens a fresh prompter and window for each test and cleanup closes
// them. A test opens a SELECT, queues the dialog answers, clicks an export button and then reads
// the file back. The answers must be queued before the click, because the dialogs ask for them
// while the click is running.
class TstGridExports : public QObject {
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

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        new DataModule(this);
        m_db = testsupport::newFirebirdFile(m_dir);
        // The values are picked to be awkward: an accented letter, an apostrophe, and an amount
        // beyond the 32-bit integer range with a fraction that a double holds exactly.
        testsupport::runFirebird(m_db, {
            "CREATE TABLE ORDERS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30), AMOUNT NUMERIC(15,2))",
            "INSERT INTO ORDERS VALUES (1, 'béka', 12.5)",
            "INSERT INTO ORDERS VALUES (2, 'it''s', 3000000000.25)",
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
        // The window goes first because it was opened with a reference to the prompter.
        testsupport::closeTestWindow(w);
        m_prompter.reset();
    }

    // "Save" writes the grid's rows through the export dialog (here: an INSERT script).
    void saveAsSqlScript()
    {
        select("SELECT ID, NAME FROM ORDERS ORDER BY ID");
        w->e_sqlname->setText("ORDERS_COPY");
        const QString file = m_dir.filePath("orders.sql");
        m_prompter->pushSaveFile(file);
        w->sb_savetable->click();
        QCOMPARE(m_prompter->saveRequests.size(), 1);
        const QStringList lines = readTextFile(file).lines;
        QVERIFY2(lines.size() == 2, qPrintable(lines.join('\n')));
        QVERIFY(lines.at(0).contains("ORDERS_COPY") && lines.at(0).contains("'béka'"));
        // A script must keep the quote doubled: the stored value it's is written as 'it''s'.
        QVERIFY(lines.at(1).contains("'it''s'"));
    }

    // "to XLS" writes a workbook whose sheet is named after the chosen table (or "Query").
    void saveToWorkbook()
    {
        select("SELECT ID, NAME, AMOUNT FROM ORDERS ORDER BY ID");
        const QString file = m_dir.filePath("orders.xlsx");
        m_prompter->pushSaveFile(file);
        m_prompter->pushAnswer(1);   // "Kívánja megnyitni?" - no
        w->sb_saveexcel->click();
        QVERIFY(QFileInfo::exists(file));
        QVERIFY(!w->ProgressBar1->isVisible());
        const ReadBook book = readBook(file);
        QCOMPARE(book.names.value(0), QStringLiteral("Query"));
        const auto rows = book.rows(0);
        // Index 0 comes before the data, so with ORDER BY ID the second record is at index 2.
        QVERIFY(rows.size() >= 3);
        QCOMPARE(rows.at(2).value(1).toString(), QStringLiteral("it's"));
        // QCOMPARE allows doubles a relative difference of about 1e-12, roughly 0.003 here, so a
        // lost .25 still fails.
        QCOMPARE(rows.at(2).value(2).toDouble(), 3000000000.25);
    }

    // Without an open result the commands do nothing and ask nothing.
    void nothingWithoutResult()
    {
        w->sb_savetable->click();
        w->sb_saveexcel->click();
        QVERIFY(m_prompter->saveRequests.isEmpty());
        QVERIFY(m_prompter->zidCalls.isEmpty());
    }
};

QTEST_MAIN(TstGridExports)
#include "tst_gridexports.moc"
