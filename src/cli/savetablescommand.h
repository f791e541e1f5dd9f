#pragma once
// "kvarta save-tables": the "Save database" page's "Go" without a window.
#include <QString>
#include <QStringList>

#include "cli/exitcode.h"

class QTextStream;

namespace kvarta {

// The usage text of "kvarta save-tables".
QString saveTablesUsage();

// Runs "kvarta save-tables" with the words after "save-tables". The runner's "Executed" log goes
// to out, its "Error" log and any failure to err. Returns the exit code: 0 every table saved, 1 a table could not be read or written, 2 bad usage or a
// failed connection; "--help" writes the usage to out and returns 0.
ExitCode runSaveTablesCommand(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace kvarta
