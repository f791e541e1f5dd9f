/*
 * Turns a termination signal into an ordinary end of the event loop. The signals stay pending
 * until the notifier sees the signalfd readable; its handler then records the number and exits
 * with it. Blocking, unblocking and the descriptor share one signal set, since a signalfd only
 * reports signals that are not delivered otherwise.
 */
#include "app/quitsignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace kvarta {

namespace {
sigset_t quitSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, sig);
    return set;
}
std::atomic<int> g_received{0};
} // namespace

int quitSignalReceived() { return g_received.load(); }

void blockQuitSignals()
{
    const sigset_t set = quitSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void unblockQuitSignals()
{
    const sigset_t set = quitSignals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void quitOnSignals()
{
    const sigset_t set = quitSignals();
    const int fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd < 0) return;
    auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [fd] {
        signalfd_siginfo info;
        int signal = 0;
        // Empties the descriptor, so several pending signals cause one exit. The first one read
        // sets the code: SIGTERM (15) gives 143.
        while (::read(fd, &info, sizeof info) == sizeof info)
            if (!signal) signal = int(info.ssi_signo);
        // exit() rather than quit(): quit() first asks every window to close, which a modal
        // message box without a cancel button refuses.
        if (!signal) return;
        g_received.store(signal);
        QCoreApplication::exit(128 + signal);
    });
}

} // namespace kvarta
