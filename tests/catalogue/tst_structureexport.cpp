// "Save structure" on real embedded Firebird files: the script line by line against a hand-checked
// file, its DDL recreating the structure in an empty database through the script runner, and the
// save dialog.
#include <QtTest>

#include "catalogue/structureexport.h"
#include "catalogue/tda.h"
#include "structureschema.h"
#include "db/dataaccess.h"
#include "testsupport.h"
#include "util/errors.h"
#include "util/scriptedprompter.h"
#include "util/textfile.h"
#include "workbench/scriptrunner.h"

using namespace kvarta;

namespace {

// The "Tables" list of that database as the window fills it (sorted, TMP names left out).
QStringList tableList()
{
    return {"KESZLET", "NAPLO", "PARTNER", "RAKTAR", "TETEL", "V_KESZLET", "V_PARTNER"};
}

// The lines of a run's "Error" log; nothing else of the window is needed.
struct ErrorLogView : ScriptRunView {
    QStringList errors;
    void appendExecuted(const QStringList &) override {}
    void clearExecuted() override {}
    void appendError(const QStringList &lines) override { errors += lines; }
    void clearError() override {}
    QStringList reportFailure(const Error &e) override { return {e.className(), e.message()}; }
};

} // namespace

class TstStructureExport : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_db;
    Connection *m_conn = nullptr;
    Tda *m_da = nullptr;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_db = testsupport::newFirebirdFile(m_dir);
        testsupport::runFirebird(m_db, structureSchema());
        m_da = new Tda(this);
        m_conn = new Connection(this);
        QVERIFY(FDKonnekt(*m_conn, m_db, "IB"));
    }

    // The whole script, heading by heading and line by line, as checked by hand against the
    // format: the header with the name given, server domains (SEC$, MON$) left out, the real
    // DDL types, column defaults with commas and quotes, keys without the names the server made
    // up, the TMP table's key without its table, the view sources and trigger bodies as stored.
    void scriptMatchesExpectedFile()
    {
        const QStringList script = structureScript("TEST.FDB", tableList());
        if (qEnvironmentVariableIsSet("KVARTA_DUMP_STRUCTURE")) {
            QTextStream dump(stdout);
            for (const QString &l : script) dump << l << '\n';
        }
        compareLines(script, expectedScript());
    }

    // The sink sees every line as it is made, the same lines structureScript returns.
    void sinkReceivesTheSameLines()
    {
        QStringList seen;
        writeStructureScript("TEST.FDB", tableList(), [&seen](const QString &l) { seen << l; });
        compareLines(seen, structureScript("TEST.FDB", tableList()));
    }

    // Export half of the round trip: the whole script (views ended by ";", triggers inside
    // SET TERM), run by the script runner in an empty database, gives that database the same script.
    // The TMP table is listed here (as with "No table like TMP%" unchecked): its key needs it.
    void ddlRecreatesTheStructure()
    {
        const QStringList everyTable = QStringList(tableList()) << "TMP_MUNKA";
        const QStringList original = structureScript("TEST.FDB", everyTable);
        QVERIFY(original.contains("CREATE TABLE TMP_MUNKA"));
        const QString copy = testsupport::newFirebirdFile(m_dir, "copy.fdb");
        Connection copyConn(nullptr, "copy");
        QVERIFY(FDKonnekt(copyConn, copy, "IB"));
        Query q(nullptr, "q_sql1");
        q.setConnection(&copyConn);
        ScriptRunState state;
        ErrorLogView view;
        ScriptRunner runner(q, state, view);
        runner.run(original, ScriptRunOptions{});
        QVERIFY2(view.errors.isEmpty(), qPrintable(view.errors.join('\n')));
        QVERIFY(state.wcommandsuccess > 20);

        SetAllConnection(copyConn);
        const QStringList recreated = structureScript("TEST.FDB", everyTable);
        SetAllConnection(*m_conn);
        q.close();
        copyConn.close();
        compareLines(recreated, original);
    }

    // Only the header line on any other server: no catalogue query is sent there.
    void otherServersGetTheHeaderOnly()
    {
        Connection other(nullptr, "other");
        other.setParams(testsupport::mysqlParams());
        SetAllConnection(other);
        const QStringList script = structureScript("kvarta_test", tableList());
        SetAllConnection(*m_conn);
        QCOMPARE(script, QStringList{"/* Structure Of Database kvarta_test */"});
    }

    void generatedConstraintNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("generated");
        QTest::newRow("server's") << "INTEG_12" << true;
        QTest::newRow("user's own prefix") << "INTEG_KEY" << false;
        QTest::newRow("no number") << "INTEG_" << false;
        QTest::newRow("named") << "PK_RAKTAR" << false;
        QTest::newRow("index name") << "RDB$PRIMARY1" << false;
    }
    void generatedConstraintNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, generated);
        QCOMPARE(isServerGeneratedConstraintName(name), generated);
    }

    // The save dialog's texts; a chosen file gets the lines ended by CR LF without byte-order
    // mark and replaces an existing one; a cancelled dialog writes nothing.
    void saveDialog()
    {
        ScriptedPrompter p;
        Prompter *previous = setPrompter(&p);
        const QString file = m_dir.filePath("saved.sql");
        {
            QFile old(file);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old content that is longer than the new one\r\n\r\n\r\n");
        }
        p.pushSaveFile(file);
        QCOMPARE(saveStructureScript({"/* Structure Of Database X */", "", "/* Table definitions */", "ű"}), file);
        QCOMPARE(saveStructureScript({"never written"}), QString());
        setPrompter(previous);

        QCOMPARE(p.saveRequests.size(), 2);
        QCOMPARE(p.saveRequests.at(0).title, QStringLiteral("Adja meg az SQL file nevét!"));
        QCOMPARE(p.saveRequests.at(0).filter, QStringLiteral("SQL files (*.sql *.SQL)"));
        QCOMPARE(p.saveRequests.at(0).defaultSuffix, QStringLiteral("SQL"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("/* Structure Of Database X */\r\n\r\n/* Table definitions */\r\n\xc5\xb1\r\n"));
    }
};

QTEST_GUILESS_MAIN(TstStructureExport)
#include "tst_structureexport.moc"
