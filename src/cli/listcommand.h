#pragma once
// "kvarta list": the list report of a query or table written to a PDF file without a window.
#include <QString>
#include <QStringList>

#include "cli/exitcode.h"

class QTextStream;

namespace kvarta {

// The usage text of "kvarta list".
QString listUsage();

// Runs "kvarta list" with the words after "list". Painting the report needs fonts, so the
// program must run it under a QGuiApplication (the "offscreen" platform will do when there is
// no display); under a plain QCoreApplication it reports that and returns 2.
// Returns the exit code: 0 the PDF was written, 1 the query failed or the file
// could not be written, 2 bad usage or a failed connection; "--help" writes the usage to out.
ExitCode runListCommand(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace kvarta
