#pragma once
// The main window's status bar: what the window is connected to, how many rows the grid holds,
// how long the last statement took, and whether a script is running.
#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <QString>

#include "maintenance/busyrun.h"

class QLabel;
class QProgressBar;
class QStatusBar;
class QTimer;

namespace kvarta {

class Connection;

// "Firebird", "MySQL", "SQL Server"; empty for a connection without a driver id.
QString connectionKindText(const Connection &c);
// Where the connection goes, as a user would recognise it: "local file /data/x.fdb",
// "fbhost:/data/x.fdb", "127.0.0.1:3306 / shop", "sqlhost / SHOP".
QString connectionPlaceText(const Connection &c);
// The status bar's connection text: "Firebird - local file /data/x.fdb", or "Not connected".
QString connectionStatusText(const Connection *c);
// The rows of the grid: "1 row", "250 rows", "250+ rows" while more can still be read, empty
// when the grid shows no result.
QString gridRowsText(int rows, bool more, bool open);
// A duration: "0.042 s" under a minute, "2 min 05.3 s" above.
QString durationText(qint64 msecs);

class WindowStatus : public QObject {
    Q_OBJECT
public:
    explicit WindowStatus(QStatusBar *bar);

    QLabel *connectionLabel() const { return m_connection; }
    QLabel *rowsLabel() const { return m_rows; }
    QLabel *timeLabel() const { return m_time; }
    QLabel *runLabel() const { return m_run; }
    QLabel *waitLabel() const { return m_wait; }

    void showConnection(const Connection *c);
    void showRows(int rows, bool more, bool open);
    void statementStarted();
    void statementFinished(bool failed);
    void showRunning(bool running);
    // Something of the window waits for the connection a running statement holds.
    void showWaiting(bool waiting);

    // Work of the window that takes a while ("Sorting…", "Counting…"): said in the bar with the
    // time it has taken so far (counted from the first startBusy of the same work), Esc named
    // when it can be stopped. setBusyProgress shows how far it is when the amount is known
    // (total > 0), a moving bar otherwise.
    void startBusy(const QString &what, bool stoppable);
    void setBusyProgress(qint64 done, qint64 total);
    void endBusy();
    // A step of the busy work that is worth naming ("Counting…" during "Running…"): said in its
    // place, with its own time, until it is cleared (an empty step). May be called from the
    // thread the work runs on.
    void setBusyStep(const QString &step);
    // The bar as the sign of work run by runBusy.
    BusySign busySign();
    bool busy() const { return !m_busyWhat.isEmpty(); }
    QLabel *busyLabel() const { return m_busy; }
    QProgressBar *busyBar() const { return m_busyBar; }

private:
    QLabel *m_connection;
    QLabel *m_rows;
    QLabel *m_time;
    QLabel *m_wait;
    QLabel *m_run;
    QElapsedTimer m_statement;
    QLabel *m_busy;
    QProgressBar *m_busyBar;
    QTimer *m_busyTick;
    QElapsedTimer m_busySince;
    QString m_busyWhat;
    bool m_busyStoppable = false;
    QMutex m_stepLock;   // the step is set from the work's thread
    QString m_busyStep;
    QElapsedTimer m_stepSince;
    void showBusyText();
};

} // namespace kvarta
