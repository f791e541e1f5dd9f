#pragma once
// "kvarta run": the script runner without a window. The "Executed" log goes to one stream, the
// "Error" log to another, in the window's line formats; the last SELECT's rows can follow as
// tab-separated text.
#include <QtGlobal>
#include <QString>
#include <QStringList>

class QIODevice;
class QTextStream;

namespace kvarta {

// Exit codes of the batch command.
enum BatchExitCode {
    BatchAllSucceeded = 0,   // every statement ran
    BatchStatementFailed = 1,
    BatchUsageOrConnection = 2   // bad usage, unreadable script, failed connection
};

// The largest script "kvarta run" reads (a file, or standard input).
constexpr qint64 batchScriptLimit = qint64(64) * 1024 * 1024;

// The usage text of "kvarta run" (also shown by "kvarta --help").
QString batchUsage();

// Runs "kvarta run" with the words after "run". "-" as a script reads standardInput. Returns the
// exit code; "--help" writes the usage to out and returns 0.
int runBatchCommand(const QStringList &arguments, QTextStream &out, QTextStream &err, QIODevice &standardInput);
// The same with the process's standard input.
int runBatchCommand(const QStringList &arguments, QTextStream &out, QTextStream &err);

} // namespace kvarta
