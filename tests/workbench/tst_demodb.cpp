// The demo database is built from the bundled SQL on first start and has something to show for
// every feature.
#include <QStandardPaths>
#include <QtTest>

#include "db/dataaccess.h"
#include "testsupport.h"
#include "util/errors.h"
#include "workbench/demodb.h"

using namespace kvarta;

// The temporary folder stands in for the user's data folder for the whole run and is deleted with
// the test object, together with the databases made in it.
class TstDemoDb : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // This must happen before ensureDemoDatabase() works out its path. The first check on the
        // path confirms that the database lands in the temporary folder and not in the real home
        // folder.
        qputenv("XDG_DATA_HOME", m_home.path().toUtf8());
        QCoreApplication::setOrganizationName("kvarta");
        QCoreApplication::setApplicationName("kvarta");
    }

    void createdOnceAndComplete()
    {
        const QString path = ensureDemoDatabase();
        QVERIFY(path.startsWith(m_home.path()));
        QVERIFY(QFileInfo::exists(path));
        // A leftover ".building" file would mean that the build did not reach its end under the
        // final name.
        QVERIFY(!QFileInfo::exists(path + ".building"));
        // The modification time shows whether the second call rebuilt the file; an equal path
        // alone would not.
        const QDateTime made = QFileInfo(path).lastModified();
        QCOMPARE(ensureDemoDatabase(), path);   // the second start reuses it
        QCOMPARE(QFileInfo(path).lastModified(), made);

        DataModule da;
        Connection c;
        QVERIFY(FDKonnekt(c, path, "IB"));
        const QStringList tables = c.tableNames(false);
        for (const char *t : {"VAROS", "UGYFEL", "TERMEK", "RENDELES", "RENDELES_TETEL", "V_RENDELES_OSSZESITO",
                              "VEZERLO", "PVEZERLO", "TABLAK", "BEOVEZ"})
            QVERIFY2(tables.contains(QString::fromLatin1(t)), t);

        Query q(&c, "q");
        q.setConnection(&c);
        // One query serves all the counts. Each call replaces the statement, opens it and reads
        // the first column of the first row, so the SQL must return exactly one value.
        auto count = [&](const QString &sql) {
            q.setSql({sql});
            q.open();
            return q.value(0).toInt();
        };
        // RDB$DATABASE has a single row, which makes it the usual Firebird table for selecting a
        // computed value.
        QVERIFY(count("SELECT (SELECT COUNT(*) FROM UGYFEL) + (SELECT COUNT(*) FROM RENDELES)"
                      " + (SELECT COUNT(*) FROM RENDELES_TETEL) FROM RDB$DATABASE") >= 300);
        // Exactly 100 orders are expected here, and the trigger check further down relies on that
        // number.
        QVERIFY(count("SELECT COUNT(*) FROM V_RENDELES_OSSZESITO") == 100);
        QVERIFY(count("SELECT COUNT(*) FROM RDB$FIELDS WHERE RDB$FIELD_NAME STARTING WITH 'D_'") >= 5);
        QVERIFY(count("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_RENDELES_DATUM'") == 1);
        QVERIFY(count("SELECT COUNT(*) FROM VEZERLO WHERE MODUL = 'UGYFEL' AND BUTTON = 'SZOT'") == 1);
        QVERIFY(count("SELECT COUNT(*) FROM TABLAK WHERE IRHATJA_JOG = 'X'") >= 1);
        QVERIFY(count("SELECT COUNT(*) FROM UGYFEL WHERE NEV = 'O''Brien Kft.'") == 1);
        // The employees' form shows every validation code, every button kind and every field kind.
        QCOMPARE(count("SELECT COUNT(DISTINCT VALID) FROM VEZERLO WHERE MODUL = 'DOLGOZO'"
                       " AND VALID IN (1, 2, 3, 4, 5, 6, 7, 10, 11, 98, 99, 101, 102, 103)"), 14);
        // Each button kind must occur exactly once on the form; a second row of the same kind
        // fails as well as a missing one.
        for (const char *kind : {"SZOT", "VALT", "PIX", "TEXT", "DATE", "KPN", "FORM", "UGYF"})
            QVERIFY2(count(QString("SELECT COUNT(*) FROM VEZERLO WHERE MODUL = 'DOLGOZO' AND BUTTON = '%1'").arg(kind)) == 1, kind);
        QCOMPARE(count("SELECT COUNT(DISTINCT FUNKCIO) FROM VEZERLO WHERE MODUL = 'DOLGOZO' AND FUNKCIO IN (0, 2, 4)"), 3);
        // The products' form has the button that opens the import, with the module of the import
        // definitions for that table.
        QCOMPARE(count("SELECT COUNT(*) FROM VEZERLO V WHERE V.MODUL = 'TERMEK' AND V.BUTTON = 'FORM'"
                       " AND V.SZOT_ = 'XLSprocfm' AND EXISTS (SELECT 1 FROM BEOVEZ B WHERE B.TABLANEV = 'TERMEK'"
                       " AND B.MODUL = V.SZOTMEZO)"), 1);
        QCOMPARE(count("SELECT COUNT(*) FROM VEZERLO WHERE MODUL = 'DOLGOZO' AND (EDITMASK = '<rejt>'"
                       " OR PWDCHAR IS NOT NULL OR ECOLOR IS NOT NULL OR EDITMASK = '#,##0.00')"), 6);
        QCOMPARE(count("SELECT COUNT(*) FROM RDB$RELATION_FIELDS F JOIN RDB$FIELDS T ON T.RDB$FIELD_NAME = F.RDB$FIELD_SOURCE"
                       " WHERE F.RDB$RELATION_NAME = 'DOLGOZO' AND (T.RDB$FIELD_TYPE IN (12, 27) OR"
                       " (T.RDB$FIELD_TYPE = 261 AND T.RDB$FIELD_SUB_TYPE = 1))"), 7);   // dates, floats, the memo
        // The index has two segments, so the demo includes a table with a composite primary key.
        QCOMPARE(count("SELECT COUNT(*) FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME = 'PK_DOLGOZO'"), 2);
        QCOMPARE(count("SELECT COUNT(*) FROM DOLGOZO"), 3);
        // The trigger numbers a new order.
        q.setSql({"INSERT INTO RENDELES (UGYFEL_KOD, DATUM) VALUES ('U0001', CURRENT_DATE)"});
        // The INSERT names no ID. With the 100 orders from the script, the trigger has to give
        // this one 101.
        q.execSql();
        QCOMPARE(count("SELECT MAX(ID) FROM RENDELES"), 101);
        // The name is in lower case although the table list above has it in upper case, so the
        // lookup must not depend on case.
        QVERIFY(TableExists("vezerlo"));
    }

    void failedScriptNamesTheStatement()
    {
        const QString path = testsupport::newFirebirdFile(m_home, "broken.fdb");
        try {
            // The first statement is valid, so the error text has to single out the second one,
            // which inserts into a table that does not exist.
            runScriptOnFirebirdFile(path, "CREATE TABLE A (X INTEGER);\nINSERT INTO NOPE VALUES (1);\n");
            // Reached only if no exception was thrown; without it a script that silently succeeded
            // would pass the test.
            QFAIL("the broken script ran");
        } catch (const DatabaseError &e) {
            QVERIFY2(e.message().contains("INSERT INTO NOPE"), qPrintable(e.message()));
        }
    }
};

QTEST_GUILESS_MAIN(TstDemoDb)
#include "tst_demodb.moc"
