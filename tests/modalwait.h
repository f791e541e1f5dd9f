#pragma once
// Answering a modal window from a test: the test arms a handler, then opens the window.
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>

namespace testsupport {

// Calls handle with the modal window of type T as soon as it is open; gives up (rejecting
// whatever is modal) after about three seconds so that a fault never hangs the test.
template <typename T>
void whenModal(std::function<void(T *)> handle, int triesLeft = 300)
{
    QTimer::singleShot(10, [handle, triesLeft] {
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
            handle(w);
            return;
        }
        if (triesLeft > 0) {
            whenModal<T>(handle, triesLeft - 1);
            return;
        }
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            d->reject();
    });
}

} // namespace testsupport
