#pragma once
// "kvarta import": a spreadsheet sheet into a table under the import definitions of BEOVEZ,
// without a window.
#include <QString>
#include <QStringList>

#include "cli/exitcode.h"

class QTextStream;

namespace kvarta {

QString importUsage();

// Runs "kvarta import" with the words after "import". The processed-rows list goes to out, the
// rejected-rows list and every message to err. Exit code: 0 no row was rejected, 1 some were or
// the run stopped on an error after it had begun reading, 2 bad usage, a failed connection or a
// stop before reading (no file, no key, no definitions).
ExitCode runImportCommand(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace kvarta
