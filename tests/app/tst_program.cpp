// The program as a process: what only shows when it runs as a whole.
#include <QProcess>
#include <QtTest>

#include "testsupport.h"

class TstProgram : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // The embedded engine recurses deeply on a sum of 50 000 terms; on a usual 8 MB stack that
    // took the whole program down. The statement now runs to its end.
    void absurdStatementDoesNotCrash()
    {
        const QString db = testsupport::newFirebirdFile(m_dir);
        QStringList terms;
        for (int i = 0; i < 50000; ++i) terms << QStringLiteral("1");
        QFile script(m_dir.filePath(QStringLiteral("sum.sql")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(("SELECT " + terms.join(u'+') + " AS S FROM RDB$DATABASE;\n").toUtf8());
        script.close();
        QProcess p;
        p.start(QStringLiteral(KVARTA_PROGRAM),
                {QStringLiteral("run"), QStringLiteral("--database"), db, QStringLiteral("--print-result"), script.fileName()});
        QVERIFY(p.waitForFinished(300000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(out.contains(QStringLiteral("/* 1 rows selected")), qPrintable(out.right(300)));
        QVERIFY2(out.trimmed().endsWith(QStringLiteral("50000")), qPrintable(out.right(300)));
    }
};

QTEST_GUILESS_MAIN(TstProgram)
#include "tst_program.moc"
