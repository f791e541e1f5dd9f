// "kvarta check" on real embedded Firebird files: the statements on standard output, --apply
// running them, and scripts it refuses.
#include <QtTest>

#include "cli/checkcommand.h"
#include "commandrun.h"
#include "testsupport.h"
#include "util/textfile.h"

using namespace kvarta;

class TstCheckCommand : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // "kvarta check --apply" with a file in which no statement is recognised: refused before
    // anything is generated or run; the database keeps its foreign key.
    void batchRefusesUnrecognisedScript_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QString none = QStringLiteral("egyetlen utasítása sem ismerhető fel");
        QByteArray random;
        quint32 x = 777;
        for (int i = 0; i < 4096; ++i) {
            x = x * 1103515245u + 12345u;
            random += char(x >> 24);
        }
        QTest::newRow("random bytes") << random << QStringLiteral("Struktúra leíró");   // refused at its first flaw
        QTest::newRow("empty file") << QByteArray() << none;
        QTest::newRow("a data script") << QByteArray("INSERT INTO P VALUES (1);\nDELETE FROM F;\n") << none;
    }
    void batchRefusesUnrecognisedScript()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        const QString db = testsupport::newFirebirdFile(m_dir, QStringLiteral("refuse_%1.fdb").arg(QTest::currentDataTag()).replace(u' ', u'_'));
        testsupport::runFirebird(db, {"CREATE TABLE P (ID INTEGER NOT NULL PRIMARY KEY)",
                                      "CREATE TABLE F (P_ID INTEGER CONSTRAINT FK_F_P REFERENCES P (ID))"});
        const QString file = m_dir.filePath("unrecognised.sql");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        const CommandRun r = runCommand(&runCheckCommand, {"--database", db, file, "--apply"});
        QCOMPARE(r.code, 2);
        const QString &out = r.out, &err = r.err;
        QCOMPARE(out, QString());
        QVERIFY2(err.contains("EStructureScriptError") && err.contains(message), qPrintable(err));
        QCOMPARE(testsupport::firebirdValue(db, "SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = 'FK_F_P'").toInt(), 1);
    }

    // "kvarta check": statements on standard output; --apply runs them and reports failures.
    void batchCommand()
    {
        const QString db = testsupport::newFirebirdFile(m_dir, "batch.fdb");
        testsupport::runFirebird(db, {"CREATE TABLE T (A INTEGER, B VARCHAR(5))"});
        const QString ok = m_dir.filePath("ok.sql");
        writeTextFile(ok, {"CREATE TABLE T", "(", "A INTEGER,", "B VARCHAR(9),", "C INTEGER", ");"});
        // What the command writes is added to out and err.
        const auto runCheck = [&](const QStringList &args, QString &out, QString &err) {
            const CommandRun r = runCommand(&runCheckCommand, args);
            out += r.out;
            err += r.err;
            return r.code;
        };
        QString out, err;
        QCOMPARE(runCheck({"--database", db, ok}, out, err), 0);
        QCOMPARE(out, QStringLiteral("ALTER TABLE T ALTER COLUMN B TYPE  VARCHAR(9);\nALTER TABLE T ADD C INTEGER;\n"));
        out.clear();
        QCOMPARE(runCheck({"--database", db, ok, "--apply"}, out, err), 0);
        QVERIFY2(err.isEmpty(), qPrintable(err));
        out.clear();
        QCOMPARE(runCheck({"--database", db, ok}, out, err), 0);
        QCOMPARE(out, QString());
        // Firebird refuses to shorten an INTEGER into one character: exit 1, the error on err.
        const QString failing = m_dir.filePath("failing.sql");
        writeTextFile(failing, {"CREATE TABLE T", "(", "A VARCHAR(1)", ");"});
        QCOMPARE(runCheck({"--database", db, failing, "--apply"}, out, err), 1);
        QVERIFY(!err.isEmpty());
        err.clear();
        const QString bad = m_dir.filePath("bad.sql");
        writeTextFile(bad, {"CREATE TABLE T", "(", "A VARCHAR(x)", ");"});
        QCOMPARE(runCheck({"--database", db, bad}, out, err), 2);
        QVERIFY2(err.contains("EStructureScriptError"), qPrintable(err));
        QCOMPARE(runCheck({"--database", db}, out, err), 2);
    }
};

QTEST_GUILESS_MAIN(TstCheckCommand)
#include "tst_checkcommand.moc"
