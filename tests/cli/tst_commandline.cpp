// The program's own command line: the nearest-word hints, what a line starts (window, command,
// help, version, refusal), the commands' option hints and help, the manual page in step with the
// commands, and the program as a process without a display.
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include "cli/commands.h"
#include "cli/programstart.h"
#include "cli/suggest.h"
#include "commandrun.h"
#include "testsupport.h"

using namespace kvarta;

// Tests the command line at three levels: it calls the functions for word distance, hints and
// argument reading directly, runs commands inside the test process through runCommand, and starts
// the built program as a child through runProgram. Where a test has a slot ending in _data, Qt
// Test runs that first and then calls the test once per row, with QFETCH reading the columns by
// name. The tests share no state, so each can run alone or in any order; those that need files or
// a database make them in a temporary directory. ProgramStart::Kind is declared a metatype because
// it travels through such a column.
Q_DECLARE_METATYPE(ProgramStart::Kind)

class TestCommandLine : public QObject {
    Q_OBJECT

    // The program started with its display variables removed (and extra ones set).
    struct ProcessRun {
        // Stays -1 if the program could not be started or did not end in time, and becomes -2 if
        // it crashed. The tests expect 0, 1 or 2, so neither can pass for a real exit code.
        int code = -1;
        QString out, err;
    };
    // Each setEnv entry has the form NAME=value and is applied after the removal, so a test can
    // put a display variable back on purpose. With stdoutFile given, the output goes to that file
    // and out stays empty.
    static ProcessRun runProgram(const QStringList &args, const QStringList &setEnv = {}, const QString &stdoutFile = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // QT_QPA_PLATFORM goes too: a value such as offscreen inherited from the test run would
        // let the window start without a display.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
        // Splits at the first equals sign only, so a value may hold further ones: DISPLAY=:1987
        // gives the name DISPLAY and the value :1987.
        for (const QString &kv : setEnv) env.insert(kv.section(u'=', 0, 0), kv.section(u'=', 1));
        QProcess p;
        p.setProcessEnvironment(env);
        // The redirection has to be set before start(), as it takes effect when the child is
        // launched.
        if (!stdoutFile.isEmpty()) p.setStandardOutputFile(stdoutFile);
        p.start(QStringLiteral(KVARTA_PROGRAM), args);
        ProcessRun r;
        // Waits up to 60 seconds, so a hanging program fails its test instead of blocking the
        // whole run.
        if (!p.waitForFinished(60000)) {
            p.kill();
            // Waits for the killed child to be gone before the QProcess is destroyed.
            p.waitForFinished();
            return r;
        }
        // exitCode() means something only after a normal exit, so a crash gets its own value.
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

private slots:
    void distance_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("distance");
        QTest::newRow("same") << "export" << "export" << 0;
        QTest::newRow("empty") << "" << "run" << 3;
        // Two neighbouring letters swapped count as one step; with single-letter replacements
        // alone, this would be 2.
        QTest::newRow("swap") << "exprot" << "export" << 1;
        QTest::newRow("swap at start") << "ab" << "ba" << 1;
        QTest::newRow("missing") << "strcture" << "structure" << 1;
        QTest::newRow("dash missing") << "savetables" << "save-tables" << 1;
        // Two replacements (k to s, e to i) and one added g make 3.
        QTest::newRow("classic") << "kitten" << "sitting" << 3;
        QTest::newRow("case counts") << "RUN" << "run" << 3;
    }
    void distance()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, distance);
        QCOMPARE(editDistance(a, b), distance);
        // The distance must not depend on which word is the typed one.
        QCOMPARE(editDistance(b, a), distance);
    }

    void nearest_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("meant");
        QTest::newRow("swap") << "exprot" << "export";
        QTest::newRow("missing letter") << "strcture" << "structure";
        QTest::newRow("missing dash") << "savetables" << "save-tables";
        // Six letters are missing, far more than a typo's distance, so this hint has to come from
        // the word being the beginning of a command.
        QTest::newRow("begun") << "str" << "structure";
        QTest::newRow("short, one off") << "lst" << "list";
        QTest::newRow("begun by two") << "ch" << "check";
        QTest::newRow("one letter") << "s" << "";           // begins two commands, near none
        QTest::newRow("far") << "database" << "";
        // A known word comes back as itself, so a non-empty answer alone does not prove a mistake.
        QTest::newRow("exact is no hint") << "run" << "run";
    }
    void nearest()
    {
        QFETCH(QString, word);
        QFETCH(QString, meant);
        QCOMPARE(nearestWord(word, commandNames()), meant);
    }

    void optionNames()
    {
        // Names come without dashes, in order of first appearance, and the repeated --out is
        // listed once. The short -h is left out, and so are dashes in the middle of a word, as in
        // text--not-an-option.
        QCOMPARE(optionNamesInUsage(QStringLiteral("Usage: x [--out FILE] --out\n  -h, --help  Show.\n"
                                                   "  --with-delete  text--not-an-option\n")),
                 (QStringList{"out", "help", "with-delete"}));
    }

    void programLine_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<ProgramStart::Kind>("kind");
        QTest::addColumn<QString>("database");
        QTest::addColumn<bool>("demo");
        QTest::addColumn<QString>("text");   // a part of the printed text or the refusal
        using P = ProgramStart;
        QTest::newRow("nothing") << QStringList{} << P::OpenWindow << "" << false << "";
        QTest::newRow("database file") << QStringList{"employee.fdb"} << P::OpenWindow << "employee.fdb" << false << "";
        QTest::newRow("server path") << QStringList{"host:/db/x"} << P::OpenWindow << "host:/db/x" << false << "";
        // Accepted only because the test's file check says that this name exists; nincsilyen below
        // has the same shape and is refused.
        QTest::newRow("existing file without dot") << QStringList{"letezik"} << P::OpenWindow << "letezik" << false << "";
        // After a bare -- a word with a leading dash is a database name, not an option.
        QTest::newRow("after --") << QStringList{"--", "-furcsa"} << P::OpenWindow << "-furcsa" << false << "";
        QTest::newRow("demo") << QStringList{"--demo"} << P::OpenWindow << "" << true << "";
        // The unknown option is not judged at this stage: once the first word is a command, the
        // rest is left to that command's own parsing.
        QTest::newRow("command") << QStringList{"export", "--bogus"} << P::RunCommand << "" << false << "";
        QTest::newRow("version") << QStringList{"--version"} << P::PrintText << "" << false << "kvarta ";
        QTest::newRow("-v") << QStringList{"-v"} << P::PrintText << "" << false << "kvarta ";
        // --help takes effect even after a database name.
        QTest::newRow("help wins") << QStringList{"x.fdb", "--help"} << P::PrintText << "" << false << "Commands:";
        QTest::newRow("mistyped command") << QStringList{"exprot", "--table", "T"} << P::UsageError << "" << false
                                          << "kvarta: 'exprot' is not a command. Did you mean 'kvarta export'?\nTry 'kvarta --help'.\n";
        QTest::newRow("unknown word") << QStringList{"nincsilyen"} << P::UsageError << "" << false
                                      << "kvarta: 'nincsilyen' is not a command.\nTry 'kvarta --help'.\n";
        QTest::newRow("option as command") << QStringList{"help"} << P::UsageError << "" << false
                                           << "kvarta: 'help' is not a command. Did you mean 'kvarta --help'?\n";
        QTest::newRow("mistyped option") << QStringList{"--verison"} << P::UsageError << "" << false
                                         << "kvarta: unknown option '--verison'. Did you mean --version?\n";
        // The hint is found from the part before the equals sign, while the refusal quotes the
        // word as typed.
        QTest::newRow("option with value") << QStringList{"--dmeo=1"} << P::UsageError << "" << false
                                           << "unknown option '--dmeo=1'. Did you mean --demo?";
        QTest::newRow("command as option") << QStringList{"--structure"} << P::UsageError << "" << false
                                           << "Did you mean the command 'kvarta structure'?";
        // Qt's own -platform option is refused like any other unknown one.
        QTest::newRow("unknown option, no hint") << QStringList{"-platform", "offscreen"} << P::UsageError << "" << false
                                                 << "kvarta: unknown option '-platform'.\n";
        QTest::newRow("two databases") << QStringList{"a.fdb", "b.fdb"} << P::UsageError << "" << false << "'b.fdb' is one too many";
        QTest::newRow("demo and database") << QStringList{"--demo", "a.fdb"} << P::UsageError << "" << false << "either --demo or a database";
    }
    void programLine()
    {
        QFETCH(QStringList, words);
        QFETCH(ProgramStart::Kind, kind);
        QFETCH(QString, database);
        QFETCH(bool, demo);
        QFETCH(QString, text);
        // The file check is passed in as a function, so the result does not depend on what lies in
        // the working directory.
        const ProgramStart s = readProgramArguments(words, [](const QString &f) { return f == QLatin1String("letezik"); });
        QCOMPARE(s.kind, kind);
        QCOMPARE(s.database, database);
        QCOMPARE(s.demo, demo);
        QVERIFY2(s.text.contains(text), qPrintable(s.text));
        if (kind == ProgramStart::RunCommand) QCOMPARE(QString::fromLatin1(s.command->name), words.constFirst());
        else QVERIFY(!s.command);
    }

    // The general help is short: the usage, then every command with its one line, in the table's
    // order; the options of the commands are left to their own help.
    void helpListsCommands()
    {
        const QString help = programHelp();
        QVERIFY(help.startsWith(QStringLiteral("Usage: kvarta")));
        const QStringList lines = help.split(u'\n');
        // indexOf gives -1 when the heading is missing, which makes first 0 and is caught by the
        // next check; otherwise first is the line after the heading.
        const int first = int(lines.indexOf(QStringLiteral("Commands:"))) + 1;
        QVERIFY(first > 0);
        const std::vector<Command> &all = commands();
        for (size_t i = 0; i < all.size(); ++i) {
            const QString line = lines.value(first + int(i));
            // The line begins with two spaces, which make fields 0 and 1 empty, so the command's
            // name is field 2.
            QCOMPARE(line.section(u' ', 2, 2), QString::fromLatin1(all[i].name));
            QVERIFY2(line.endsWith(commandSummary(all[i])) && !commandSummary(all[i]).isEmpty(), qPrintable(line));
            QVERIFY2(line.size() <= 80, qPrintable(line));   // one terminal line
        }
        // The line after the last command must be blank, so a command listed beyond the table
        // would be noticed.
        QCOMPARE(lines.value(first + int(all.size())), QString());
        for (const QString option : {"--print-result", "--insert-into", "--one-file-per-table", "--pdf"})
            QVERIFY2(!help.contains(option), qPrintable(option));
        QVERIFY(lines.size() < 30);
        QVERIFY(QRegularExpression(QStringLiteral("^kvarta \\d+\\.\\d+\\.\\d+\\.\\d+\\n$")).match(programVersionText()).hasMatch());
    }

    // A command without its own line in the table gets its usage text's first sentence.
    void summaryFromUsage()
    {
        const Command c{"x", [] { return QStringLiteral("Usage: kvarta x\n\nDoes one thing, well. Then more.\n\nOptions:\n"); },
                        false, nullptr};
        // The usage line is skipped, and the sentence ends at its full stop, not at the comma.
        QCOMPARE(commandSummary(c), QStringLiteral("Does one thing, well."));
    }

    // Every command answers --help on standard output, and a mistyped option of any command with
    // exit 2 and the option it most likely meant; nothing connects.
    void commandOptions_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("hint");
        QTest::newRow("run") << "run" << QStringList{"--database", "x.fdb", "--abort-after-eror", "a.sql"} << "--abort-after-error";
        QTest::newRow("structure") << "structure" << QStringList{"--databse", "x.fdb"} << "--database";
        QTest::newRow("check") << "check" << QStringList{"--database", "x.fdb", "s.sql", "--aply"} << "--apply";
        QTest::newRow("save-tables") << "save-tables" << QStringList{"--database", "x.fdb", "--with-delte", "--out", "o.sql", "T"} << "--with-delete";
        QTest::newRow("export") << "export" << QStringList{"--database", "x.fdb", "--table", "T", "--outt=o.csv"} << "--out";
        QTest::newRow("list") << "list" << QStringList{"--database", "x.fdb", "--table", "T", "--titel", "x", "--pdf", "o.pdf"} << "--title";
    }
    void commandOptions()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, args);
        QFETCH(QString, hint);
        // Looked up in the same table the program uses; a failed QVERIFY returns from the test, so
        // c is not null below.
        const Command *c = findCommand(command.toLatin1().constData());
        QVERIFY(c);
        const CommandRun help = runCommand(c->run, {QStringLiteral("--help")});
        QCOMPARE(help.code, 0);
        QVERIFY2(help.out.startsWith(QStringLiteral("Usage: kvarta ") + command + u' '), qPrintable(help.out.left(80)));
        QVERIFY2(help.out.contains(QStringLiteral("\n  --charset NAME ")), qPrintable(command));
        QVERIFY(help.err.isEmpty());

        const CommandRun r = runCommand(c->run, args);
        QCOMPARE(r.code, 2);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.contains(QStringLiteral(" Did you mean ") + hint + u'?'), qPrintable(r.err));
        QVERIFY2(r.err.endsWith(QStringLiteral("Try 'kvarta ") + command + QStringLiteral(" --help'.\n")), qPrintable(r.err));
    }

    // The manual page lists exactly the commands of the table, in its order.
    void manualPageListsTheCommands()
    {
        // KVARTA_SOURCE_DIR has to be set by whoever runs the test; without it the path starts at
        // /data and the open check fails with that name.
        QFile page(qEnvironmentVariable("KVARTA_SOURCE_DIR") + QStringLiteral("/data/kvarta.1.in"));
        QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(page.fileName()));
        const QStringList lines = QString::fromUtf8(page.readAll()).split(u'\n');
        const int from = int(lines.indexOf(QStringLiteral(".SH COMMANDS")));
        QVERIFY(from >= 0);
        QStringList listed;
        // A command is a .TP line followed by a .B line, hence the stop one line before the end.
        // The section ends at the next .SH. For ".B save\-tables", mid(3) drops the macro and its
        // space, and removing the backslash leaves save-tables.
        for (int i = from + 1; i + 1 < lines.size() && !lines.at(i).startsWith(QStringLiteral(".SH ")); ++i)
            if (lines.at(i) == QLatin1String(".TP") && lines.at(i + 1).startsWith(QStringLiteral(".B ")))
                listed << lines.at(i + 1).mid(3).remove(u'\\');
        QCOMPARE(listed, commandNames());
    }

    // The program itself, without a display: help, version and refusals never need one, and the
    // window says what to do instead of Qt's abort.
    void programWithoutDisplay()
    {
        const ProcessRun version = runProgram({QStringLiteral("--version")});
        QCOMPARE(version.code, 0);
        // Exact comparison with the in-process text shows that nothing else reaches standard
        // output.
        QCOMPARE(version.out, programVersionText());
        QCOMPARE(version.err, QString());

        const ProcessRun help = runProgram({QStringLiteral("-h")});
        QCOMPARE(help.code, 0);
        QCOMPARE(help.out, programHelp());

        const ProcessRun typo = runProgram({QStringLiteral("exprot")});
        QCOMPARE(typo.code, 2);
        QCOMPARE(typo.out, QString());
        QCOMPARE(typo.err, QStringLiteral("kvarta: 'exprot' is not a command. Did you mean 'kvarta export'?\nTry 'kvarta --help'.\n"));

        const ProcessRun option = runProgram({QStringLiteral("export"), QStringLiteral("--qeury"), QStringLiteral("select 1")});
        QCOMPARE(option.code, 2);
        QVERIFY2(option.err.contains(QStringLiteral("Did you mean --query?")), qPrintable(option.err));

        QTemporaryDir home;
        // Points settings and data into the temporary directory, so the user's own are left alone
        // and the test can see whether a data directory was created.
        const QStringList scratch{QStringLiteral("XDG_CONFIG_HOME=") + home.filePath("c"), QStringLiteral("XDG_DATA_HOME=") + home.filePath("d")};
        for (const QStringList &args : {QStringList{}, QStringList{QStringLiteral("--demo")}}) {
            const ProcessRun window = runProgram(args, scratch);
            QCOMPARE(window.code, 1);
            QCOMPARE(window.err, noDisplayMessage());
            QVERIFY(window.err.contains(QStringLiteral("xvfb-run -a kvarta")));
            QVERIFY(window.err.contains(QStringLiteral("QT_QPA_PLATFORM=offscreen kvarta")));
        }
        // Nothing was made for a window that did not start.
        QVERIFY(!QFile::exists(home.filePath("d")));

        // A display that no server answers: Qt's fatal end becomes the same advice, and a command
        // that only paints into a file does not need that display at all.
        const QString deadDisplay = QStringLiteral("DISPLAY=:1987");
        // The dead display is added on top of the scratch directories; runProgram has already
        // removed the real one.
        const ProcessRun dead = runProgram({}, scratch + QStringList{deadDisplay});
        QCOMPARE(dead.code, 1);
        QVERIFY2(dead.err.contains(QStringLiteral("kvarta: the window system could not be started (DISPLAY=:1987).\n")
                                   + QStringLiteral("Start the window on a virtual display:  xvfb-run -a kvarta")),
                 qPrintable(dead.err));
        QVERIFY(!QFile::exists(home.filePath("d")));
        const ProcessRun list = runProgram({QStringLiteral("list"), QStringLiteral("--help")}, {deadDisplay});
        QCOMPARE(list.code, 0);
        QVERIFY(list.out.startsWith(QStringLiteral("Usage: kvarta list")));
    }

    // Standard output on a full disk: every command that writes to it fails with the system's
    // reason instead of reporting success over a lost output.
    void fullStandardOutput_data()
    {
        QTest::addColumn<QStringList>("args");   // %DB% and %DIR% are filled in
        QTest::newRow("help") << QStringList{"--help"};
        QTest::newRow("run") << QStringList{"run", "--database", "%DB%", "%DIR%/s.sql"};
        QTest::newRow("run, result printed") << QStringList{"run", "--print-result", "--database", "%DB%", "%DIR%/s.sql"};
        QTest::newRow("structure") << QStringList{"structure", "--database", "%DB%"};
        QTest::newRow("check") << QStringList{"check", "--database", "%DB%", "%DIR%/stru.sql"};
        QTest::newRow("save-tables") << QStringList{"save-tables", "--database", "%DB%", "--out", "%DIR%/t.sql", "T"};
        QTest::newRow("export") << QStringList{"export", "--database", "%DB%", "--table", "T", "--out", "%DIR%/t.csv"};
        QTest::newRow("list") << QStringList{"list", "--database", "%DB%", "--table", "T", "--title", "T", "--pdf", "%DIR%/t.pdf"};
    }
    void fullStandardOutput()
    {
        QFETCH(QStringList, args);
        // /dev/full is a device on which each write fails with "No space left on device", which
        // stands in for a full disk.
        if (!QFileInfo(QStringLiteral("/dev/full")).exists()) QSKIP("no /dev/full here");
        QTemporaryDir dir;
        const QString db = testsupport::newFirebirdFile(dir);
        testsupport::runFirebird(db, {"CREATE TABLE T (ID INTEGER)", "INSERT INTO T VALUES (1)"});
        QFile script(dir.filePath(QStringLiteral("s.sql")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("SELECT ID FROM T;\n");
        // Closing flushes the buffered text, so the child process finds the whole script.
        script.close();
        QFile stru(dir.filePath(QStringLiteral("stru.sql")));
        QVERIFY(stru.open(QIODevice::WriteOnly));
        stru.write("CREATE TABLE T2 (ID INTEGER);\n");
        stru.close();
        // Replaces inside args itself; each call returns the list, so the two can be chained.
        args.replaceInStrings(QStringLiteral("%DB%"), db).replaceInStrings(QStringLiteral("%DIR%"), dir.path());

        // The control run: with an ordinary file as output the same arguments must succeed, so the
        // failure below can be put down to standard output alone.
        const ProcessRun fine = runProgram(args, {}, dir.filePath(QStringLiteral("out.txt")));
        QVERIFY2(fine.code == 0, qPrintable(fine.err));
        const ProcessRun full = runProgram(args, {}, QStringLiteral("/dev/full"));
        QCOMPARE(full.code, 1);
        QVERIFY2(full.err.contains(QStringLiteral("Cannot write to standard output: No space left on device")),
                 qPrintable(full.err));
    }
};

// Creates a QCoreApplication only, so the test itself needs no display. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
