#pragma once
// The application object: catches exceptions that escape event handlers and hands them to the
// program's error handler (the main window's Hiba_Kezelo), so one failed command never ends
// the program.
#include <QApplication>
#include <QString>
#include <functional>

namespace kvarta {

// sender: the object whose event handler raised (the receiver of the event).
using ErrorHandler = std::function<void(QObject *sender, const QString &exceptionClass, const QString &message)>;

// What the exception being handled is. Call only inside a catch block.
struct CaughtException {
    bool silent = false;     // SilentAbort: never reported
    QString className;       // Error::className(), or the C++ type of any other exception
    QString message;
};
CaughtException describeCurrentException();

class KvartaApplication : public QApplication {
    Q_OBJECT
public:
    KvartaApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    void setErrorHandler(ErrorHandler handler) { m_handler = std::move(handler); }
    bool hasErrorHandler() const { return bool(m_handler); }

    // Reports the exception being handled (call inside a catch block) as coming from sender.
    // A silent abort is dropped. Returns false when no handler is installed.
    bool reportCurrentException(QObject *sender);

    // The running KvartaApplication, or null when the application object is another kind.
    static KvartaApplication *instance();

private:
    ErrorHandler m_handler;
};

} // namespace kvarta
