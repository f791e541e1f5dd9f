#pragma once
// "kvarta run": the script runner without a window. The "Executed" log goes to one stream, the
// "Error" log to another, in the window's line formats; the last SELECT's rows can follow as
// tab-separated text.
#include <QtGlobal>
#include <QString>
#include <QStringList>

#include "cli/exitcode.h"

class QIODevice;
class QTextStream;

namespace kvarta {

// The largest script "kvarta run" reads (a file, or standard input).
constexpr qint64 batchScriptLimit = qint64(64) * 1024 * 1024;

// The usage text of "kvarta run" (also shown by "kvarta --help").
QString batchUsage();

// Runs "kvarta run" with the words after "run". "-" as a script reads standardInput. Returns
// ExitSucceeded when every statement ran, ExitFailed when one failed, ExitUsageOrConnection on bad
// usage, an unreadable script or a failed connection; "--help" writes the usage to out and returns 0.
ExitCode runBatchCommand(const QStringList &arguments, QTextStream &out, QTextStream &err, QIODevice &standardInput);
// The same with the process's standard input.
ExitCode runBatchCommand(const QStringList &arguments, QTextStream &out, QTextStream &err);

} // namespace kvarta
