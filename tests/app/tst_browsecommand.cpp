// "kvarta browse": one table's master-data window as a program of its own.
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QtTest>
#include <csignal>
#include <sys/types.h>

#include "app/browsecommand.h"
#include "catalogue/tda.h"
#include "maintenance/formhandlers.h"
#include "maintenance/torzsfm.h"
#include "testsupport.h"
#include "util/prompt.h"
#include "util/scriptedprompter.h"

using namespace kvarta;

// Tests the browse command in two ways: in this process, by calling runBrowse with a scripted
// prompter and a replaced showModal hook, and as a separate program started with QProcess. For the
// first way a test queues a check in m_actions; the hook shows the window, runs the check on it
// and closes it, so the command returns without a user. The separate program serves the cases
// where the display environment, a signal or the exit status matters. The cases share one database
// file, whose rows must stay as initTestCase wrote them, because later checks expect them.
class TstBrowseCommand : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_db;
    Tda *m_da = nullptr;
    ScriptedPrompter m_prompt;
    // Checks waiting for a window, used from the front, one for each window shown. A window with
    // no check waiting fails the test, and so does a check still waiting when the test ends.
    QList<std::function<void(TTorzsfm &)>> m_actions;

    // Returns the command's exit code. The error text is handed over only when errText is not
    // null; the text written to standard output is dropped.
    int browse(const QStringList &args, QString *errText = nullptr)
    {
        QString outText, err;
        QTextStream out(&outText), errStream(&err);
        const int rc = runBrowse(args, out, errStream);
        errStream.flush();
        if (errText) *errText = err;
        return rc;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The file name has a letter outside ASCII, so the cases that open this file also pass
        // such a path, as a command-line argument in the separate program.
        m_db = testsupport::newFirebirdFile(m_dir, QStringLiteral("böngész.fdb"));
        // The first table keeps its blank and its small letters only because its name is quoted;
        // the unquoted PARTNER is stored in capitals, which the lower-case arguments below depend
        // on.
        testsupport::runFirebird(m_db, {
            "CREATE TABLE \"Cikk lista\" (KOD INTEGER NOT NULL PRIMARY KEY, NEV VARCHAR(20))",
            "INSERT INTO \"Cikk lista\" VALUES (1, 'alma')",
            "CREATE TABLE PARTNER (KOD INTEGER NOT NULL PRIMARY KEY, NEV VARCHAR(20))",
            "INSERT INTO PARTNER VALUES (7, 'Kiss')",
            "CREATE VIEW V_PARTNER AS SELECT KOD, NEV FROM PARTNER",
        });
        m_da = new Tda(this);
        setPrompter(&m_prompt);
        // Takes the place of the modal display. A failed check inside a queued lambda returns from
        // that lambda only, so the window is still closed and the command can end.
        maintenanceHooks().showModal = [this](QWidget *w) {
            auto *t = qobject_cast<TTorzsfm *>(w);
            QVERIFY(t);
            QVERIFY(!m_actions.isEmpty());
            // The window has to be on display before the check runs, because isVisible() is false
            // for the children of a hidden window.
            t->show();
            m_actions.takeFirst()(*t);
            t->close();
        };
    }
    void cleanupTestCase()
    {
        // The hook captures this object and the prompter is one of its members, so neither may
        // stay registered once the object is gone.
        maintenanceHooks() = MaintenanceHooks();
        setPrompter(nullptr);
    }
    void cleanup()
    {
        // The state is noted before the list is emptied and tested last: QVERIFY2 returns on
        // failure, and a check left in the list would then run on the next test's window.
        const bool shown = m_actions.isEmpty();
        m_actions.clear();
        QVERIFY2(shown, qPrintable("an expected window was not shown; messages: " + m_prompt.messages.join(" | ")));
    }

    // Without a VEZERLO table the form is made of the columns; the window is editable and not for
    // picking, and the command ends when it is closed.
    void opensEditableWindow()
    {
        m_actions << [](TTorzsfm &w) {
            QCOMPARE(w.objectName(), QString("PARTNER_X_Torzsfm"));
            QVERIFY(w.session().editable());
            QVERIFY(w.b_insert->isVisible());
            QVERIFY(!w.b_kivalaszt->isVisible());
            QCOMPARE(w.l_tetel->text(), QString("1 tétel"));
            QCOMPARE(w.sb_data->widget()->findChild<QLineEdit *>("E_NEV")->text().trimmed(), QString("Kiss"));
        };
        QString err;
        QCOMPARE(browse({"--database", m_db, "partner"}, &err), 0);
        QVERIFY2(err.isEmpty(), qPrintable(err));
        // A window still found here would mean that the command had returned and left it behind.
        QVERIFY(!findTorzsfm("PARTNER", "X"));
        QVERIFY(m_prompt.messages.isEmpty());
    }

    // A table whose name needs quotes, one given in lower case, and a view open as well.
    void otherNames_data()
    {
        QTest::addColumn<QString>("arg");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("nev");
        QTest::newRow("quoted") << "Cikk lista" << "Cikk lista" << "alma";
        QTest::newRow("lower case") << "partner" << "PARTNER" << "Kiss";
        QTest::newRow("view") << "v_partner" << "V_PARTNER" << "Kiss";
    }
    void otherNames()
    {
        QFETCH(QString, arg);
        QFETCH(QString, table);
        QFETCH(QString, nev);
        // The captured references are valid because the check runs inside browse(), before this
        // function returns; if no window comes, cleanup drops the lambda without calling it.
        m_actions << [&](TTorzsfm &w) {
            QCOMPARE(w.session().table(), table);
            QCOMPARE(w.sb_data->widget()->findChild<QLineEdit *>("E_NEV")->text().trimmed(), nev);
        };
        QCOMPARE(browse({"--database", m_db, arg}), 0);
        QVERIFY2(m_prompt.messages.isEmpty(), qPrintable(m_prompt.messages.join(" | ")));
    }

    // Code 2 is expected for bad arguments and a failed connection, code 1 for a table that cannot
    // be opened. No check is queued, so a window appearing in one of these rows fails as well.
    void failures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("rc");
        QTest::addColumn<QString>("err");
        QTest::newRow("no table") << QStringList{"--database", "DB"} << 2 << "No table given.";
        // Nothing stands before the comma, so the argument counts as no table.
        QTest::newRow("module only") << QStringList{"--database", "DB", ",M"} << 2 << "No table given.";
        QTest::newRow("two tables") << QStringList{"--database", "DB", "A", "B"} << 2 << "Unexpected argument: B";
        QTest::newRow("no database") << QStringList{"--database", "/nincs/ilyen.fdb", "A"} << 2 << "kvarta_browse";
        QTest::newRow("missing table") << QStringList{"--database", "DB", "NINCS"} << 1 << "NINCS was not opened";
    }
    void failures()
    {
        QFETCH(QStringList, args);
        QFETCH(int, rc);
        QFETCH(QString, err);
        // The anchors limit the replacement to an argument that is exactly DB; a path or an option
        // is left alone.
        args.replaceInStrings(QRegularExpression("^DB$"), m_db);
        // cleanup does not empty the messages, and the test below reads the one at index 0, so
        // those of earlier tests have to go first.
        m_prompt.messages.clear();
        QString errText;
        QCOMPARE(browse(args, &errText), rc);
        QVERIFY2(errText.contains(err), qPrintable(errText));
        if (rc == 1) QCOMPARE(m_prompt.messages.value(0), QString("Nincs ilyen tábla:NINCS"));
    }

    // Without any display the program says what to do instead of aborting in the window system.
    void noDisplay()
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // QT_QPA_PLATFORM has to go too: a value such as offscreen would let Qt start without a
        // display, and the case would not arise.
        for (const char *v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(v);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KVARTA_PROGRAM), {"browse", "--database", m_db, "PARTNER"});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(QString::fromLocal8Bit(p.readAllStandardError()).contains("xvfb-run"));
    }

    // SIGTERM and SIGINT end the program through its event loop, also while a message box is open
    // (the client library's own handlers swallowed them: a logout or kill left the window running).
    // The status tells the signal; the database file is usable afterwards. The main window too.
    void endsOnSignal_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("signal");
        QTest::newRow("window, SIGTERM") << QStringList{"browse", "--database", "DB", "PARTNER"} << int(SIGTERM);
        QTest::newRow("window, SIGINT") << QStringList{"browse", "--database", "DB", "PARTNER"} << int(SIGINT);
        // "Nincs ilyen tábla"
        QTest::newRow("message box, SIGTERM") << QStringList{"browse", "--database", "DB", "NINCS"} << int(SIGTERM);
        QTest::newRow("main window") << QStringList{"DB"} << int(SIGTERM);
        // The connection's failure is shown in a message box.
        QTest::newRow("main window, message box") << QStringList{"/nincs/ilyen.fdb"} << int(SIGTERM);
    }
    void endsOnSignal()
    {
        QFETCH(QStringList, args);
        QFETCH(int, signal);
        args.replaceInStrings(QRegularExpression("^DB$"), m_db);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // Keeps the settings of the user who runs the tests out of the started program, and the
        // program's own settings out of that user's folder.
        env.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_dir.path());
        p.start(QStringLiteral(KVARTA_PROGRAM), args);
        QVERIFY(p.waitForStarted());
        // The window (or the message box) stays open until something ends it.
        QVERIFY2(!p.waitForFinished(3000), qPrintable(p.readAllStandardError()));
        // Measures only the time from the signal to the end of the program, not the three seconds
        // waited before.
        QElapsedTimer t;
        t.start();
        ::kill(pid_t(p.processId()), signal);
        QVERIFY2(p.waitForFinished(15000), "the program did not end");
        // The wait above allows 15 seconds, so a program that ends late, say after 8, is reported
        // here with its time instead of as one that did not end.
        QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
        // A process killed by the signal itself would give CrashExit; NormalExit shows that the
        // program handled the signal and left by itself.
        QVERIFY2(p.exitStatus() == QProcess::NormalExit, p.readAllStandardError().right(2000).constData());
        // SIGTERM is 15 and gives 143; SIGINT is 2 and gives 130.
        QCOMPARE(p.exitCode(), 128 + signal);
        // Writes the names back unchanged, so the shared rows stay as they are while the statement
        // still needs a file that can be opened and written.
        testsupport::runFirebird(m_db, {"UPDATE PARTNER SET NEV = NEV"});
    }

    // "--help" needs no display; nor does a mistyped line.
    void helpWithoutDisplay_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("rc");
        QTest::newRow("--help") << QStringList{"browse", "--help"} << 0;
        // No test creates x.fdb, so code 0 shows that the help is given without opening the
        // database named before it.
        QTest::newRow("-h after options") << QStringList{"browse", "--database", "x.fdb", "-h"} << 0;
        QTest::newRow("unknown option") << QStringList{"browse", "--nincs"} << 2;
    }
    void helpWithoutDisplay()
    {
        QFETCH(QStringList, args);
        QFETCH(int, rc);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(v);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KVARTA_PROGRAM), args);
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), rc);
        if (rc == 0) QVERIFY(p.readAllStandardOutput().startsWith("Usage: kvarta browse"));
    }
};

QTEST_MAIN(TstBrowseCommand)
#include "tst_browsecommand.moc"
