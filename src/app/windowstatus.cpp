/*
 * Turns the state of the connection, the grid and the running work into short texts and shows them
 * in the status bar. The free functions at the top only build strings, and WindowStatus decides
 * which labels are visible and when they change. Busy work goes from startBusy to endBusy, and in
 * between a timer keeps calling showBusyText so that the elapsed time moves on. The step's name
 * and clock may be set from the thread the work runs on, so m_stepLock guards them; the widgets
 * are left to the window's thread.
 */
#include "app/windowstatus.h"

#include <QFont>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>

#include "db/connection.h"

namespace kvarta {

QString connectionKindText(const Connection &c)
{
    // Tested before the kind, so that a connection without a driver names no server and
    // connectionStatusText shows the place alone, without the dash.
    if (c.driverId().isEmpty()) return {};
    switch (c.kind()) {
    case DatabaseKind::Firebird: return QStringLiteral("Firebird");
    case DatabaseKind::MySql: return QStringLiteral("MySQL");
    case DatabaseKind::SqlServer: return QStringLiteral("SQL Server");
    }
    return {};
}

QString connectionPlaceText(const Connection &c)
{
    const QString database = c.param(QStringLiteral("Database"));
    switch (c.kind()) {
    case DatabaseKind::Firebird: {
        // The same reading of the parameters as the connection's own: no host means the
        // embedded engine on a local file.
        const DriverSettings s = driverSettings(c.params());
        if (s.hostName.isEmpty()) return QStringLiteral("local file ") + database;
        // 3050 is Firebird's default port and is left out: port 3051 on fbhost gives
        // "fbhost/3051:/data/x.fdb", port 3050 or 0 gives "fbhost:/data/x.fdb".
        return s.hostName + (s.port > 0 && s.port != 3050 ? u'/' + QString::number(s.port) : QString()) + u':' + database;
    }
    case DatabaseKind::MySql: {
        const QString port = c.param(QStringLiteral("Port"));
        return c.param(QStringLiteral("Server")) + (port.isEmpty() ? QString() : u':' + port) + QStringLiteral(" / ")
               + database;
    }
    case DatabaseKind::SqlServer: {
        const QString server = c.param(QStringLiteral("Server"));
        return (server.isEmpty() ? QStringLiteral("(local)") : server) + QStringLiteral(" / ") + database;
    }
    }
    return database;
}

QString connectionStatusText(const Connection *c)
{
    // Null is allowed and reads like a closed connection; the constructor relies on this for its
    // first text.
    if (!c || !c->connected()) return QStringLiteral("Not connected");
    const QString kind = connectionKindText(*c);
    const QString place = connectionPlaceText(*c);
    return kind.isEmpty() ? place : kind + QStringLiteral(" - ") + place;
}

QString gridRowsText(int rows, bool more, bool open)
{
    if (!open) return {};
    const QString n = QString::number(rows) + (more ? QStringLiteral("+") : QString());
    // The singular needs a final count: one row with more to come reads "1+ rows", and an empty
    // result reads "0 rows".
    return n + (rows == 1 && !more ? QStringLiteral(" row") : QStringLiteral(" rows"));
}

QString durationText(qint64 msecs)
{
    if (msecs < 0) msecs = 0;
    // The remainder is padded to three digits, so 42 ms gives "0.042 s" and not "0.42 s".
    if (msecs < 60000) return QStringLiteral("%1.%2 s").arg(msecs / 1000).arg(msecs % 1000, 3, 10, QLatin1Char('0'));
    const qint64 minutes = msecs / 60000;
    const qint64 rest = msecs % 60000;
    // 125340 ms gives 2 minutes and a rest of 5340, shown as "2 min 05.3 s". Tenths are cut, not
    // rounded, so 119999 ms stays "1 min 59.9 s" and the seconds never reach 60.
    return QStringLiteral("%1 min %2.%3 s")
        .arg(minutes)
        .arg(rest / 1000, 2, 10, QLatin1Char('0'))
        .arg((rest % 1000) / 100);
}

WindowStatus::WindowStatus(QStatusBar *bar) : QObject(bar)
{
    bar->setObjectName(QStringLiteral("statusbar"));
    auto make = [bar](const char *name, int stretch) {
        auto *l = new QLabel(bar);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        bar->addPermanentWidget(l, stretch);
        return l;
    };
    m_connection = make("l_status_connection", 1);
    m_connection->setMinimumWidth(120);
    m_rows = make("l_status_rows", 0);
    m_time = make("l_status_time", 0);
    m_wait = make("l_status_wait", 0);
    m_wait->setText(QStringLiteral("Waiting for the running statement to end (Stop ends it)"));
    m_run = make("l_status_run", 0);
    for (QLabel *l : {m_rows, m_time, m_wait, m_run}) l->setStyleSheet(QStringLiteral("QLabel { padding: 0 6px; border-left: 1px solid palette(mid); }"));
    // An empty part takes no room (and shows no lone separator).
    for (QLabel *l : {m_rows, m_time, m_wait}) l->setVisible(false);
    m_connection->setToolTip(QStringLiteral("Connection"));
    m_rows->setToolTip(QStringLiteral("Rows in the result grid"));
    m_time->setToolTip(QStringLiteral("Time of the last statement"));
    // The busy part comes first (left of the connection), where the eye finds it.
    m_busy = new QLabel(bar);
    m_busy->setObjectName(QStringLiteral("l_status_busy"));
    QFont bold = m_busy->font();
    bold.setBold(true);
    m_busy->setFont(bold);
    bar->insertPermanentWidget(1, m_busy, 0);
    m_busyBar = new QProgressBar(bar);
    m_busyBar->setObjectName(QStringLiteral("pb_status_busy"));
    m_busyBar->setMaximumWidth(160);
    m_busyBar->setTextVisible(false);
    bar->insertPermanentWidget(2, m_busyBar, 0);
    m_busy->setVisible(false);
    m_busyBar->setVisible(false);
    m_busyTick = new QTimer(this);
    m_busyTick->setInterval(250);
    connect(m_busyTick, &QTimer::timeout, this, &WindowStatus::showBusyText);
    showConnection(nullptr);
}

void WindowStatus::startBusy(const QString &what, bool stoppable)
{
    // Repeating the same text keeps the clock and the progress reached so far. Other work starts
    // both again, and so does the same work after endBusy, which empties m_busyWhat.
    if (what != m_busyWhat) {
        m_busySince.start();
        m_busyWhat = what;
        m_busyBar->setRange(0, 0);   // moving, until an amount is known
    }
    m_busyStoppable = stoppable;
    m_run->setVisible(false);   // not "Ready" beside it
    m_busy->setVisible(true);
    m_busyBar->setVisible(true);
    showBusyText();
    m_busyTick->start();
}

void WindowStatus::setBusyProgress(qint64 done, qint64 total)
{
    // This also keeps a zero total away from the division below.
    if (total <= 0) {
        m_busyBar->setRange(0, 0);
        return;
    }
    // QProgressBar counts in int: large amounts are shown in thousandths.
    m_busyBar->setRange(0, 1000);
    // 3,000,000,000 of 4,000,000,000 gives 750. An amount beyond the total is held at 1000, a full
    // bar.
    m_busyBar->setValue(int(qBound(qint64(0), done * 1000 / total, qint64(1000))));
}

void WindowStatus::setBusyStep(const QString &step)
{
    {
        // Name and clock change under one lock, so showBusyText can't pair a new step with the
        // time of the one before.
        const QMutexLocker lock(&m_stepLock);
        m_busyStep = step;
        m_stepSince.start();
    }
    // Shown by the window's thread as soon as it handles events.
    QMetaObject::invokeMethod(this, [this] { showBusyText(); }, Qt::QueuedConnection);
}

// The first function shows a text, the second ends the display. Both hold this object's pointer,
// so the sign must not be used after the WindowStatus is gone. Emptying m_busyWhat makes a
// showBusyText still queued return early instead of overwriting the given text.
BusySign WindowStatus::busySign()
{
    return {[this](const QString &text) {
                // The text comes made, with its own time: the bar's clock is not needed.
                m_busyWhat.clear();
                m_busyTick->stop();
                m_run->setVisible(false);
                m_busy->setText(text);
                m_busy->setVisible(true);
                m_busyBar->setRange(0, 0);
                m_busyBar->setVisible(true);
            },
            [this] { endBusy(); }};
}

void WindowStatus::endBusy()
{
    // Without this the next work would open under the old step's name. The redraw queued here runs
    // later, and finds m_busyWhat empty unless new work has begun.
    setBusyStep({});
    m_busyWhat.clear();
    m_busyTick->stop();
    m_busy->setVisible(false);
    m_busyBar->setVisible(false);
    m_run->setVisible(true);
}

void WindowStatus::showBusyText()
{
    if (m_busyWhat.isEmpty()) return;
    QString step;
    qint64 stepTime = 0;
    {
        // Only the copying happens under the lock, so the work's thread doesn't wait while the
        // label is redrawn.
        const QMutexLocker lock(&m_stepLock);
        step = m_busyStep;
        stepTime = m_stepSince.isValid() ? m_stepSince.elapsed() : 0;
    }
    // For work begun 10 s ago with a step set 3 s ago, the step is shown with 3 s.
    m_busy->setText(step.isEmpty() ? busyText(m_busyWhat, m_busySince.elapsed(), m_busyStoppable)
                                   : busyText(step, stepTime, m_busyStoppable));
}

void WindowStatus::showConnection(const Connection *c)
{
    const QString text = connectionStatusText(c);
    m_connection->setText(text);
    // A long path is cut in the bar; the whole text stays in the tool tip.
    m_connection->setToolTip(text);
}

void WindowStatus::showRows(int rows, bool more, bool open)
{
    m_rows->setText(gridRowsText(rows, more, open));
    m_rows->setVisible(!m_rows->text().isEmpty());
}

void WindowStatus::statementStarted() { m_statement.start(); }

void WindowStatus::statementFinished(bool failed)
{
    // A finish without a start leaves the last time standing. The clock is invalidated below, so a
    // second finish for the same statement is ignored too.
    if (!m_statement.isValid()) return;
    m_time->setText(QStringLiteral("Last statement: ") + durationText(m_statement.elapsed())
                    + (failed ? QStringLiteral(" (failed)") : QString()));
    m_time->setVisible(true);
    m_statement.invalidate();
}

void WindowStatus::showWaiting(bool waiting) { m_wait->setVisible(waiting); }

void WindowStatus::showRunning(bool running)
{
    // Sets only text and weight; startBusy, endBusy and the busy sign decide whether the label is
    // seen.
    m_run->setText(running ? QStringLiteral("Running...") : QStringLiteral("Ready"));
    QFont f = m_run->font();
    f.setBold(running);
    m_run->setFont(f);
}

} // namespace kvarta
