#pragma once
// "kvarta browse" in the commands table. The window it opens lives in a layer above this one, so
// the program hands its runner in at start (setBrowseProgram).
#include <QString>

namespace kvarta {

QString browseUsage();

using ProgramFunction = int (*)(int argc, char **argv);
void setBrowseProgram(ProgramFunction program);

// Runs the program handed in; without one it says the command is not available here.
int runBrowseEntry(int argc, char **argv);

} // namespace kvarta
