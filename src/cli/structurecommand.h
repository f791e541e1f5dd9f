#pragma once
// "kvarta structure": the structure script of "Save structure" without a window, to standard
// output or to a file; with --full the script that re-creates the whole schema (Firebird only).
#include <QString>
#include <QStringList>

#include "cli/exitcode.h"

class QTextStream;

namespace kvarta {

// The usage text of "kvarta structure".
QString structureUsage();

// Runs "kvarta structure" with the words after "structure". Needs the program's data module
// (Tda) to exist. The script goes to out (lines ended by LF) unless --out names a file (lines
// ended by CR LF, replaced whole); reports go to err. Returns ExitSucceeded when the
// script was written, ExitFailed when a catalogue query failed or the file could not be written,
// ExitUsageOrConnection on bad usage or a failed connection.
ExitCode runStructureCommand(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace kvarta
