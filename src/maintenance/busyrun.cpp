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
#include <thread>

namespace kvarta {

namespace {
// Holds back the user's input to the window while its work runs; Esc asks to stop. Keys typed
// meanwhile are kept and delivered when the work is over (nothing typed is lost); clicks are
// dropped.
class InputGuard : public QObject {
public:
    struct HeldKey {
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

QString busyText(const QString &pwhat, int pseconds, bool pcanStop)
{
    QString s = pwhat + u' ' + QString::number(pseconds) + QStringLiteral(" s");
    if (pcanStop) s += QStringLiteral(" — Esc to stop");
    return s;
}

bool runBusy(QWidget *pwindow, QLabel *pstatus, const QString &pwhat, Connection *pconnection,
             const std::function<void()> &pwork)
{
    const bool canStop = pconnection && pconnection->kind() == DatabaseKind::Firebird;
    std::atomic<bool> stopped{false};
    std::atomic<bool> finished{false};
    std::exception_ptr failure;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    QPointer<QLabel> status(pstatus);
    const QString before = pstatus ? pstatus->text() : QString();
    auto show = [&] {
        if (status) status->setText(busyText(pwhat, int(clock.elapsed() / 1000), canStop));
    };
    show();
    if (status) status->show();
    InputGuard guard(pwindow, canStop, [&] {
        stopped = true;
        if (pconnection) pconnection->cancelOperation();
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
        finished = true;
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    if (!finished) loop.exec();
    worker.join();
    tick.stop();
    qApp->removeEventFilter(&guard);
    if (status) status->setText(before);
    for (const InputGuard::HeldKey &k : guard.held)
        if (k.target)
            QCoreApplication::postEvent(k.target, new QKeyEvent(k.type, k.key, k.modifiers, k.text, k.autoRepeat));
    if (stopped) return false;
    if (failure) std::rethrow_exception(failure);
    return true;
}

} // namespace kvarta
