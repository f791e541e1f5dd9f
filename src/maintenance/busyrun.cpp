/*
 * Runs a piece of work on a second thread while the window's own thread spins a local event loop,
 * so the window keeps painting. A timer on that loop refreshes the busy text, and an
 * application-wide event filter keeps input from the window and turns Esc into a stop request.
 * When the work ends, the worker ends the loop; then the thread is joined, the filter removed, the
 * sign reset and the held keys posted, in that order. The label overload only builds a sign and a
 * stop function for the general one.
 */
#include "maintenance/busyrun.h"

#include "db/connection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <exception>
#include <memory>
#include <thread>

namespace kvarta {

namespace {
// Holds back the user's input to the window while its work runs; Esc asks to stop. Keys typed
// meanwhile are kept and delivered when the work is over (nothing typed is lost); clicks are
// dropped.
class InputGuard : public QObject {
public:
    struct HeldKey {
        // A guarded pointer, because the control may be destroyed before its keys are replayed;
        // such keys are skipped.
        QPointer<QObject> target;
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool autoRepeat;
    };
    QList<HeldKey> held;

    InputGuard(QWidget *pwindow, bool pcanStop, std::function<void()> pstop)
        : m_window(pwindow), m_canStop(pcanStop), m_stop(std::move(pstop))
    {
    }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        auto *w = qobject_cast<QWidget *>(o);
        // The filter sees the events of the whole application; other windows and objects that are
        // not widgets keep theirs.
        if (!w || !m_window || w->window() != m_window) return false;
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto *k = static_cast<QKeyEvent *>(e);
            if (k->key() == Qt::Key_Escape) {
                if (m_canStop && e->type() == QEvent::KeyPress) m_stop();
            } else {
                held.append({o, e->type(), k->key(), k->modifiers(), k->text(), k->isAutoRepeat()});
            }
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ShortcutOverride:
        case QEvent::Close:
            e->ignore();
            return true;
        default:
            return false;
        }
    }

private:
    QPointer<QWidget> m_window;
    bool m_canStop;
    std::function<void()> m_stop;
};
} // namespace

QString busyText(const QString &pwhat, qint64 pmsecs, bool pcanStop)
{
    // A negative time counts as 0. 125000 ms gives 125000 / 60000 = 2 and (125000 % 60000) / 1000
    // = 5, padded to two digits: "2 min 05 s".
    const qint64 ms = qMax<qint64>(0, pmsecs);
    const QString time = ms < 60000 ? QStringLiteral("%1 s").arg(ms / 1000)
                                    : QStringLiteral("%1 min %2 s").arg(ms / 60000).arg((ms % 60000) / 1000, 2, 10, QLatin1Char('0'));
    return pwhat + u' ' + time + (pcanStop ? QStringLiteral(" (Esc stops)") : QString());
}

BusySign labelBusySign(QLabel *plabel)
{
    QPointer<QLabel> label(plabel);
    // The text to restore is the one the label has when the sign is made, not when it is first
    // shown.
    auto before = std::make_shared<QString>(plabel ? plabel->text() : QString());
    return {[label](const QString &text) {
                if (!label) return;
                label->setText(text);
                label->show();
            },
            [label, before] {
                if (label) label->setText(*before);
            }};
}

bool runBusy(QWidget *pwindow, const BusySign &psign, const QString &pwhat, const std::function<void()> &pstop,
             const std::function<void()> &pwork)
{
    const bool canStop = bool(pstop);
    std::atomic<bool> stopped{false};
    std::atomic<bool> finished{false};
    std::exception_ptr failure;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    auto show = [&] {
        if (psign.show) psign.show(busyText(pwhat, clock.elapsed(), canStop));
    };
    // Shown once by hand, since the timer's first tick comes only after 200 ms.
    show();
    InputGuard guard(pwindow, canStop, [&] {
        stopped = true;
        pstop();
    });
    qApp->installEventFilter(&guard);
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, show);
    tick.start(200);
    std::thread worker([&] {
        try {
            pwork();
        } catch (...) {
            failure = std::current_exception();
        }
        // Set before the quit is queued: either the test below sees it and skips the loop, or the
        // queued quit is still pending when the loop starts and ends it.
        finished = true;
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    if (!finished) loop.exec();
    // The worker writes failure without a lock, so it may be read only after the join.
    worker.join();
    tick.stop();
    qApp->removeEventFilter(&guard);
    if (psign.done) psign.done();
    for (const InputGuard::HeldKey &k : guard.held)
        if (k.target)
            QCoreApplication::postEvent(k.target, new QKeyEvent(k.type, k.key, k.modifiers, k.text, k.autoRepeat));
    // An Esc outranks an error, so the exception that a cancelled statement may raise is dropped
    // here.
    if (stopped) return false;
    if (failure) std::rethrow_exception(failure);
    return true;
}

bool runBusy(QWidget *pwindow, QLabel *pstatus, const QString &pwhat, Connection *pconnection,
             const std::function<void()> &pwork)
{
    std::function<void()> stop;
    if (pconnection && pconnection->kind() == DatabaseKind::Firebird) stop = [pconnection] { pconnection->cancelOperation(); };
    return runBusy(pwindow, labelBusySign(pstatus), pwhat, stop, pwork);
}

} // namespace kvarta
