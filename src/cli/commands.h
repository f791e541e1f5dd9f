#pragma once
// The commands that work without a window ("kvarta run", "kvarta structure", ...): one table of
// them, and the program's way of running one.
#include <QString>
#include <QStringList>
#include <vector>

#include "cli/exitcode.h"

class QTextStream;

namespace kvarta {

using CommandFunction = ExitCode (*)(const QStringList &arguments, QTextStream &out, QTextStream &err);

struct Command {
    const char *name;            // the word after "kvarta"
    QString (*usage)();          // its usage text, also part of "kvarta --help"
    bool needsGuiPlatform;       // paints with fonts: runs under a GUI application (offscreen unless QT_QPA_PLATFORM says otherwise)
    CommandFunction run;         // runs it with the words after its name
    const char *summary = nullptr;   // one line for "kvarta --help"; when missing, the usage text's first sentence
    // A command with a window of its own runs as a whole program instead (argc/argv as main got
    // them) and makes its own application object; run is then unused.
    int (*program)(int argc, char **argv) = nullptr;
};

// Every command, in the order "kvarta --help" lists them.
const std::vector<Command> &commands();

// The command called name, or nullptr.
const Command *findCommand(const char *name);

// The command's one-line summary.
QString commandSummary(const Command &command);

// The names of all commands, in the table's order.
QStringList commandNames();

// Runs command as the whole program: the application object (a GUI one when the command needs
// it), the data module, standard output and error; argv[1] is the command's name. Returns the
// exit status.
int runCommandProgram(const Command &command, int argc, char **argv);

// Flushes out, a stream on the process's standard output, and the C library's buffer behind it;
// empty when everything written reached its destination, else "Cannot write to standard output: "
// and the system's reason ("No space left on device").
QString standardOutputProblem(QTextStream &out);

} // namespace kvarta
