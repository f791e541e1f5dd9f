#pragma once
// What the program does with its command line: open the window (on a database, or on the demo
// database), run one of the commands without a window, print its help or version, or refuse the
// line. Decided before any application object exists, so that no answer needs a display.
#include <QString>
#include <QStringList>
#include <functional>

namespace kvarta {

struct Command;

struct ProgramStart {
    enum Kind {
        OpenWindow,   // the window, with demo or database
        RunCommand,   // command, which reads the rest of the line itself
        PrintText,    // text to standard output, exit status 0 (--help, --version)
        UsageError    // text to standard error, exit status 2
    };
    Kind kind = OpenWindow;
    const Command *command = nullptr;
    bool demo = false;
    QString database;   // as typed
    QString text;
};

// Reads the words after the program's name. A first word that names a command runs it. Otherwise
// the words are the window's: --demo, one database, -h/--help, -v/--version, "--" before a
// database whose name begins with "-". A word that is no option and names no existing file is a
// database only when it looks like one (a "/", "." or ":" in it, as in "employee.fdb" or
// "host:/data/x.fdb"); any other word is taken for a mistyped command. An unknown option or
// command is a usage error that names the nearest known one.
ProgramStart readProgramArguments(const QStringList &words,
                                  const std::function<bool(const QString &)> &fileExists = {});

// "kvarta --help": the general usage and the list of commands with one line each.
QString programHelp();

// "kvarta --version".
QString programVersionText();

// Whether a window can be shown: a display (DISPLAY or WAYLAND_DISPLAY) or a platform chosen
// explicitly (QT_QPA_PLATFORM, such as "offscreen"). Read from the process's environment.
bool windowSystemAvailable();

// What the program says instead of starting the window when there is none.
QString noDisplayMessage();

// What it says when the window system named by the environment does not start (a DISPLAY that no
// server answers, a platform plugin that cannot load): the same advice.
QString windowSystemFailedMessage();

} // namespace kvarta
