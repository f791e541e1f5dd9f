#pragma once
// Long work of a window run on a thread of its own, so that the window keeps painting and says
// what it does: a status text with the elapsed time, and Esc to stop where the work can be
// stopped (a server statement on Firebird, work of our own that looks at a flag).
#include <QString>
#include <functional>

class QLabel;
class QWidget;

namespace kvarta {

class Connection;

// The status text while pwhat has run for pmsecs: "Sorting… 3 s (Esc stops)", "Counting…
// 2 min 05 s"; whole seconds are enough. Without a way to stop it the last part is left out.
QString busyText(const QString &pwhat, qint64 pmsecs, bool pcanStop);

// Where a window says that it is busy: show is called with busyText when the work starts and
// then five times a second, done when the work is over.
struct BusySign {
    std::function<void(const QString &text)> show;
    std::function<void()> done;
};
// A label of the window as the sign: its own text comes back when the work is over.
BusySign labelBusySign(QLabel *plabel);

// Runs pwork on a worker thread and waits, handling events: psign shows busyText, input to
// pwindow is held back meanwhile (keys are delivered afterwards, clicks dropped), and Esc calls
// pstop when there is one. pwork must leave alone what the window's thread uses meanwhile. An
// error raised by pwork is raised again here, unless the user stopped it. Returns false when
// stopped by Esc.
bool runBusy(QWidget *pwindow, const BusySign &psign, const QString &pwhat, const std::function<void()> &pstop,
             const std::function<void()> &pwork);

// Server work on pconnection: Esc cancels its running statement where the server can (Firebird).
bool runBusy(QWidget *pwindow, QLabel *pstatus, const QString &pwhat, Connection *pconnection,
             const std::function<void()> &pwork);

} // namespace kvarta
