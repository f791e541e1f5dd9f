/*
 * Sorts the words of the command line into a ProgramStart for the caller to act on. The first word
 * is tried as a command, and a match ends the reading at once; otherwise a loop gathers the
 * options and one database, and the first wrong word returns a usage error. Help and version are
 * settled only after the loop. Separately, the environment is tested for a window system, and the
 * messages for a missing or failing one are put together.
 */
#include "cli/programstart.h"

#include <QFileInfo>

#include "cli/commands.h"
#include "cli/suggest.h"
#include "util/fileversion.h"

namespace kvarta {

namespace {

// Used only for suggestions: readProgramArguments tests its options by their own literals, so a
// new option has to be entered in both places.
const QStringList windowOptions = {QStringLiteral("help"), QStringLiteral("version"), QStringLiteral("demo")};

ProgramStart usageError(const QString &problem)
{
    ProgramStart s;
    s.kind = ProgramStart::UsageError;
    s.text = QStringLiteral("kvarta: ") + problem + QStringLiteral("\nTry 'kvarta --help'.\n");
    return s;
}

ProgramStart unknownOption(const QString &word)
{
    // Strips the dashes and any value before the search: "--dmeo=1" becomes "dmeo", "-x" becomes
    // "x".
    const QString name = word.mid(word.startsWith(QStringLiteral("--")) ? 2 : 1).section(u'=', 0, 0);
    QString problem = QStringLiteral("unknown option '%1'.").arg(word);
    if (const QString option = nearestWord(name, windowOptions); !option.isEmpty())
        problem += QStringLiteral(" Did you mean --%1?").arg(option);
    else if (const QString command = nearestWord(name, commandNames()); !command.isEmpty())
        problem += QStringLiteral(" Did you mean the command 'kvarta %1'?").arg(command);
    return usageError(problem);
}

bool looksLikeDatabase(const QString &word)
{
    return word.contains(u'/') || word.contains(u'.') || word.contains(u':');
}

} // namespace

ProgramStart readProgramArguments(const QStringList &words, const std::function<bool(const QString &)> &fileExists)
{
    ProgramStart start;
    // Only the first word can be a command, and the words after it are not checked here. "kvarta
    // -- run" therefore opens a database called "run".
    if (!words.isEmpty())
        if (const Command *command = findCommand(words.constFirst().toLocal8Bit().constData())) {
            start.kind = ProgramStart::RunCommand;
            start.command = command;
            return start;
        }

    const auto exists = [&](const QString &file) {
        return fileExists ? fileExists(file) : QFileInfo(file).isFile();
    };
    // Help and version are only noted, so a wrong word after them still wins: "kvarta --help
    // --bad" is a usage error.
    bool help = false, version = false, optionsEnded = false;
    for (int i = 0; i < words.size(); ++i) {
        const QString &w = words.at(i);
        if (!optionsEnded && w.startsWith(u'-') && w != QLatin1String("-")) {
            if (w == QLatin1String("--")) optionsEnded = true;
            else if (w == QLatin1String("-h") || w == QLatin1String("--help")) help = true;
            else if (w == QLatin1String("-v") || w == QLatin1String("--version")) version = true;
            else if (w == QLatin1String("--demo")) start.demo = true;
            else return unknownOption(w);
            continue;
        }
        if (!start.database.isEmpty())
            return usageError(QStringLiteral("one database at a time: '%1' is one too many.").arg(w));
        // Without this test "kvarta rum" would open a database "rum"; "kvarta sales.fdb" passes
        // because of its dot, even if no such file exists. After an option or "--" the word is
        // taken as a database untested.
        if (i == 0 && !optionsEnded && !exists(w) && !looksLikeDatabase(w)) {
            QString problem = QStringLiteral("'%1' is not a command.").arg(w);
            if (const QString command = nearestWord(w, commandNames()); !command.isEmpty())
                problem += QStringLiteral(" Did you mean 'kvarta %1'?").arg(command);
            else if (const QString option = nearestWord(w, windowOptions); !option.isEmpty())
                problem += QStringLiteral(" Did you mean 'kvarta --%1'?").arg(option);   // "kvarta help"
            return usageError(problem);
        }
        start.database = w;
    }
    // A fresh ProgramStart keeps a database or demo flag read earlier out of the answer. Help wins
    // when both options are given.
    if (help || version) {
        ProgramStart print;
        print.kind = ProgramStart::PrintText;
        print.text = help ? programHelp() : programVersionText();
        return print;
    }
    // Comes after the help test, so "--demo x.fdb --help" still prints the help.
    if (start.demo && !start.database.isEmpty())
        return usageError(QStringLiteral("give either --demo or a database, not both."));
    return start;
}

QString programHelp()
{
    QString text = QStringLiteral(
        "Usage: kvarta [--demo | DATABASE]     open the window\n"
        "       kvarta COMMAND [OPTIONS]       work without a window\n"
        "       kvarta --help | --version\n"
        "\n"
        "Commands:\n");
    // The width -14 pads the name on the right: "run" gets 11 spaces, which lines up the
    // summaries.
    for (const Command &c : commands())
        text += QStringLiteral("  %1%2\n").arg(QString::fromLatin1(c.name), -14).arg(commandSummary(c));
    text += QStringLiteral(
        "\n"
        "Window:\n"
        "  DATABASE      A Firebird database file to open.\n"
        "  --demo        Open the embedded demo database (created on first use).\n"
        "  -h, --help    Show this text.\n"
        "  -v, --version Show the program's version.\n"
        "\n"
        "Without a display, start the window with xvfb-run or QT_QPA_PLATFORM=offscreen.\n"
        "Run 'kvarta COMMAND --help' for a command's options.\n");
    return text;
}

QString programVersionText()
{
    return QStringLiteral("kvarta %1\n").arg(programVersion());
}

bool windowSystemAvailable()
{
    // A variable that is set but empty counts as missing. Nothing is contacted, so a display that
    // does not answer still gives true.
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

namespace {

QString displayAdvice()
{
    return QStringLiteral(
        "Start the window on a virtual display:  xvfb-run -a kvarta [DATABASE]\n"
        "or on Qt's offscreen platform:          QT_QPA_PLATFORM=offscreen kvarta [DATABASE]\n"
        "The commands need no display: 'kvarta --help' lists them.\n");
}

} // namespace

QString noDisplayMessage()
{
    return QStringLiteral("kvarta: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set).\n")
        + displayAdvice();
}

QString windowSystemFailedMessage()
{
    // Empty variables are left out, as windowSystemAvailable ignores them too: "DISPLAY=:0,
    // QT_QPA_PLATFORM=xcb" when WAYLAND_DISPLAY is unset.
    QStringList named;
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(variable))
            named << QString::fromLatin1(variable) + u'=' + qEnvironmentVariable(variable);
    return QStringLiteral("kvarta: the window system could not be started (%1).\n").arg(named.join(QStringLiteral(", ")))
        + displayAdvice();
}

} // namespace kvarta
