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

    // Every command's help, listed by "kvarta --help", is printed without any display.
    void helpOfEveryCommandWithoutDisplay()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(v);
        const auto run = [&](const QStringList &args, QString *out) {
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(QStringLiteral(KVARTA_PROGRAM), args);
            if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) return -1;
            *out = QString::fromLocal8Bit(p.readAllStandardOutput());
            return p.exitCode();
        };
        QString help;
        QCOMPARE(run({"--help"}, &help), 0);
        const QString list = help.section(QStringLiteral("Commands:\n"), 1).section(QStringLiteral("\n\n"), 0, 0);
        QStringList names;
        for (const QString &line : list.split(u'\n', Qt::SkipEmptyParts)) names << line.simplified().section(u' ', 0, 0);
        QVERIFY2(names.contains("browse") && names.contains("run") && names.size() >= 8, qPrintable(help));
        for (const QString &name : names) {
            QString out;
            QCOMPARE(run({name, "--help"}, &out), 0);
            QVERIFY2(out.startsWith("Usage: kvarta " + name), qPrintable(name + ": " + out.left(200)));
        }
    }
};

QTEST_GUILESS_MAIN(TstProgram)
#include "tst_program.moc"
