#pragma once
// "kvarta browse": the master-data window of one table as a program of its own, for a desktop
// shortcut to a table's maintenance.
#include <QString>
#include <QStringList>

#include "cli/exitcode.h"

class QTextStream;

namespace kvarta {

// The command with the words after "browse", in a running application with the data module and
// a prompter: connects, opens the window editable and not for picking, and returns when it is
// closed (1 when it could not be opened: no such table, no right to see it).
ExitCode runBrowse(const QStringList &arguments, QTextStream &out, QTextStream &err);

// Runs the whole program (argv[1] is "browse"): connects, opens the window editable and not for
// picking, and ends when it is closed. Returns the exit status.
int runBrowseProgram(int argc, char **argv);

} // namespace kvarta
