#pragma once

namespace kvarta {

// SIGTERM, SIGINT and SIGHUP close the application through its event loop, so that open database
// attachments are detached properly. The signals are blocked in every thread and read from a
// signalfd by the event loop: a signal delivered to one of the database client's own threads in
// the middle of its work leaves the embedded engine spinning at the final detach.
//
// blockQuitSignals() must run first thing in main(), before any thread starts (threads inherit the
// mask); quitOnSignals() once the application object exists.
void blockQuitSignals();
void quitOnSignals();
// Commands without a window keep the signals' usual effect (they end the process).
void unblockQuitSignals();

} // namespace kvarta
