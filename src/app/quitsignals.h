#pragma once

namespace kvarta {

// SIGTERM, SIGINT and SIGHUP close the application through its event loop, so that open database
// attachments are detached properly. The signals are blocked in every thread and read from a
// signalfd by the event loop: a signal delivered to one of the database client's own threads in
// the middle of its work leaves the embedded engine spinning at the final detach (and the client
// library's own handlers would swallow it: the program would go on running).
//
// The signal ends every event loop at once, modal dialogs' and message boxes' too, without asking
// any window whether it may close; the application's exec() then returns 128 + the signal's
// number, as a shell reports a program ended by it.
//
// blockQuitSignals() must run first thing in main(), before any thread starts (threads inherit the
// mask); quitOnSignals() once the application object exists.
void blockQuitSignals();
void quitOnSignals();
// The signal that ended the event loops; 0 while none came.
int quitSignalReceived();
// Commands without a window keep the signals' usual effect (they end the process).
void unblockQuitSignals();

} // namespace kvarta
