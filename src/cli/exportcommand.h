#pragma once
// "kvarta export": a query's rows to a file, the kind chosen by the file's extension, no dialogs.
#include <QString>
#include <QStringList>

#include "cli/exitcode.h"

class QTextStream;

namespace kvarta {

QString exportUsage();

// Runs "kvarta export" with the words after "export". Returns the exit code: 0 the
// file was written, 1 the query failed, it gave no rows ("Nincs adat, amit tárolni lehetne.") or
// the file could not be written (an existing file is then left as it was), 2 bad usage or a failed
// connection; "--help" writes the usage to out and returns 0.
ExitCode runExportCommand(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace kvarta
