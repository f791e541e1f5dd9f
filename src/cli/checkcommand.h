#pragma once
// "kvarta check": the structure check of a script without a window; with --apply the generated
// statements run through the script runner, as "Update structure" does after its question.
#include <QString>
#include <QStringList>

#include "cli/exitcode.h"

class QTextStream;

namespace kvarta {

// The usage text of "kvarta check".
QString checkUsage();

// Runs "kvarta check" with the words after "check". The generated statements go to out, one per
// line; with --apply the runner's "Executed" log follows on out and its "Error" log goes to err.
// Creates the program's data module when there is none yet. Returns ExitSucceeded when the
// statements were printed (with --apply: every one succeeded), ExitFailed when an applied statement
// failed, ExitUsageOrConnection on bad usage, a failed connection, a missing or unreadable script or a
// failed catalogue query.
ExitCode runCheckCommand(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace kvarta
