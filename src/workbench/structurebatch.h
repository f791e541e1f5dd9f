#pragma once
// "kvarta structure": the structure script of "Save structure" without a window, to standard
// output or to a file.
#include <QString>
#include <QStringList>

class QTextStream;

namespace kvarta {

// Exit codes of "kvarta structure".
enum StructureExitCode {
    StructureWritten = 0,
    StructureFailed = 1,          // a catalogue query failed or the output file could not be written
    StructureUsageOrConnection = 2   // bad usage or a failed connection
};

// The usage text of "kvarta structure".
QString structureUsage();

// Runs "kvarta structure" with the words after "structure". Needs the program's data module
// (Tda) to exist. The script goes to out (lines ended by LF) unless --out names a file (lines
// ended by CR LF, replaced whole); reports go to err. Returns the exit code.
int runStructureCommand(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace kvarta
