#pragma once
// Long server work of a window run on a thread of its own, so that the window keeps painting and
// says what it does: a status text with the elapsed time, and Esc to stop where the server can
// stop a running statement (Firebird).
#include <QString>
#include <functional>

class QLabel;
class QWidget;

namespace kvarta {

class Connection;

// The status text while pwhat runs for pseconds; Esc is offered when it can stop the work.
QString busyText(const QString &pwhat, int pseconds, bool pcanStop);

// Runs pwork (which uses pconnection) on a worker thread and waits, handling events: pstatus
// shows busyText, input to pwindow is held back meanwhile (keys are delivered afterwards, clicks
// dropped), and Esc cancels the connection's
// running statement. An error raised by pwork is raised again here, unless the user stopped it.
// Returns false when stopped by Esc.
bool runBusy(QWidget *pwindow, QLabel *pstatus, const QString &pwhat, Connection *pconnection,
             const std::function<void()> &pwork);

} // namespace kvarta
