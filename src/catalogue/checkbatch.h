#pragma once
// "kvarta check": the structure check of a script without a window; with --apply the generated
// statements run through the script runner, as "Update structure" does after its question.
#include <QString>
#include <QStringList>

class QTextStream;

namespace kvarta {

// Exit codes of "kvarta check".
enum CheckExitCode {
    CheckDone = 0,              // statements printed (and, with --apply, every one succeeded)
    CheckStatementFailed = 1,   // --apply: a generated statement failed
    CheckUsageOrScript = 2      // bad usage, failed connection, missing or unreadable script, failed catalogue query
};

// The usage text of "kvarta check".
QString checkUsage();

// Runs "kvarta check" with the words after "check". The generated statements go to out, one per
// line; with --apply the runner's "Executed" log follows on out and its "Error" log goes to err.
// Creates the program's data module when there is none yet. Returns the exit code.
int runCheckCommand(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace kvarta
