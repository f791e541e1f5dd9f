// "kvarta list" on a real embedded Firebird file: the PDF of a table or query, and bad usage.
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "cli/listcommand.h"
#include "commandrun.h"
#include "testsupport.h"

using namespace kvarta;

// Creates PDF reports from a Firebird table or query and checks the exit code, the error text, the
// row count and whether a PDF was left. initTestCase() fills one table that batch() only reads, so
// its data rows don't depend on each other.
class TestListCommand : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_db;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_db = testsupport::newFirebirdFile(m_dir, QStringLiteral("list.fdb"));
        // The block inserts 120 rows, the number batch() expects in the output; MEGJ is null in
        // every tenth, so 12 times.
        testsupport::runFirebird(m_db, {
            "CREATE TABLE PARTNER (ID INTEGER, NEV VARCHAR(40), MEGJ VARCHAR(10))",
            "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 120) DO BEGIN "
            "INSERT INTO PARTNER VALUES (:I, 'Árvíztűrő ' || :I, IIF(MOD(:I, 10) = 0, NULL, 'm' || :I)); "
            "I = I + 1; END END"});
    }

    void batch_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("errText");
        // The name is in lower case on purpose: the table was created as PARTNER and must still be
        // found.
        QTest::newRow("table") << QStringList{"--table", "partner", "--title", "T"} << 0 << QString();
        QTest::newRow("query") << QStringList{"--query", "SELECT NEV FROM PARTNER", "--title", "T"} << 0 << QString();
        QTest::newRow("both") << QStringList{"--table", "A", "--query", "SELECT 1 FROM RDB$DATABASE", "--title", "T"}
                              << 2 << "either --query or --table";
        QTest::newRow("no title") << QStringList{"--table", "PARTNER"} << 2 << "--title";
        QTest::newRow("bad query") << QStringList{"--query", "SELECT X FROM NINCS", "--title", "T"} << 1 << "NINCS";
    }
    void batch()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, errText);
        // Each data row gets its own file name, so a PDF from an earlier row can't satisfy or
        // spoil the existence check below.
        const QString pdf = m_dir.filePath(QStringLiteral("batch_%1.pdf").arg(QTest::currentDataTag()).replace(u' ', u'_'));
        const CommandRun r = runCommand(&runListCommand, QStringList{"--database", m_db} + args + QStringList{"--pdf", pdf});
        const QString &o = r.out, &e = r.err;
        QCOMPARE(r.code, code);
        // An empty errText is contained in any string, so this checks nothing for the two
        // successful rows.
        QVERIFY2(e.contains(errText), qPrintable(e));
        // A refused or failed run must not leave a PDF behind, not even an empty one.
        QCOMPARE(QFile::exists(pdf), code == 0);
        if (code == 0) {
            QVERIFY2(o.startsWith(QStringLiteral("Rows: 120, pages: ")), qPrintable(o));
            QVERIFY(QFileInfo(pdf).size() > 1000);
        }
    }
};

// The report is painted: a GUI application (off screen).
QTEST_MAIN(TestListCommand)
#include "tst_listcommand.moc"
