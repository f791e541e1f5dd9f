#pragma once
// The exit status of every command of the command line. What counts as a failure is each
// command's own (its usage text says it); the three values mean the same everywhere.

namespace kvarta {

enum ExitCode : int {
    ExitSucceeded = 0,          // the command did all it was asked
    ExitFailed = 1,             // a statement or query failed, or a file could not be written
    ExitUsageOrConnection = 2   // bad usage, a missing or unreadable input, a failed connection
};

} // namespace kvarta
