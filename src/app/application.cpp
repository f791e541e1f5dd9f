/*
 * Turns exceptions that leave an event handler into reports, so that the event loop can go on.
 * notify() catches them and calls reportCurrentException(), which gets the class name and message
 * from describeCurrentException() and passes them to the installed handler or, without one, to the
 * warning log. The exception is not handed over as an argument but rethrown to find its type.
 */
#include "app/application.h"

#include <QDebug>
#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "app/errorreport.h"
#include "util/errors.h"

namespace kvarta {

namespace {

QString cppTypeName(const std::type_info &type)
{
    int status = 0;
    // __cxa_demangle returns a malloc'ed buffer, hence std::free as the deleter. If it fails, the
    // mangled name is used.
    std::unique_ptr<char, void (*)(void *)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                 std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : type.name());
}

} // namespace

CaughtException describeCurrentException()
{
    CaughtException info;
    try {
        // Outside a catch block this bare throw would end the program through std::terminate. The
        // first matching clause wins, so the catch-all comes last.
        throw;
    } catch (const SilentAbort &) {
        info.silent = true;
    } catch (const Error &e) {
        info.className = e.className();
        info.message = e.message();
    } catch (const std::exception &e) {
        info.className = cppTypeName(typeid(e));
        info.message = QString::fromLocal8Bit(e.what());
    } catch (...) {
        info.className = QStringLiteral("Exception");
        info.message = QStringLiteral("Unknown error");
    }
    return info;
}

KvartaApplication::KvartaApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setOrganizationName(QStringLiteral("kvarta"));
    setApplicationName(QStringLiteral("kvarta"));
}

KvartaApplication *KvartaApplication::instance() { return qobject_cast<KvartaApplication *>(QCoreApplication::instance()); }

bool KvartaApplication::reportCurrentException(QObject *sender)
{
    const CaughtException info = describeCurrentException();
    // Counts as dealt with even when no handler is installed, and leaves no log line.
    if (info.silent) return true;
    if (!m_handler) {
        qWarning().noquote() << errorReport(sender, info.className, info.message).join(u'\n');
        return false;
    }
    try {
        m_handler(sender, info.className, info.message);
    } catch (...) {
        // The handler itself failed (e.g. its message box); nothing is left to report to.
        qWarning().noquote() << errorReport(sender, info.className, info.message).join(u'\n');
    }
    return true;
}

bool KvartaApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportCurrentException(receiver);
        return false;
    }
}

} // namespace kvarta
