#pragma once
// The main window's status bar: what the window is connected to, how many rows the grid holds,
// how long the last statement took, and whether a script is running.
#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QLabel;
class QStatusBar;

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

private:
    QLabel *m_connection;
    QLabel *m_rows;
    QLabel *m_time;
    QLabel *m_wait;
    QLabel *m_run;
    QElapsedTimer m_statement;
};

} // namespace kvarta
