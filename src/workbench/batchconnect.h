#pragma once
// What the batch commands ("kvarta run", "kvarta structure") share: the connection options of
// the command line, the parameter list they make, and the error report of an object that sits
// in no window.
#include <QCommandLineOption>
#include <QString>
#include <QStringList>

class QCommandLineParser;

namespace kvarta {

class Error;

// The connection as given on the command line.
struct BatchConnectionArguments {
    QString driver = QStringLiteral("IB");
    QString server, database, user, password;
    bool userGiven = false, passwordGiven = false;
};

// --driver, --server, --database, --user and --password. A missing --password is taken from the
// environment variable KVARTA_PASSWORD when that is set.
class BatchConnectionOptions {
public:
    BatchConnectionOptions();
    void addTo(QCommandLineParser &parser) const;
    // Fills a from a parsed command line; returns what is wrong with it, empty when nothing.
    QString read(const QCommandLineParser &parser, BatchConnectionArguments &a) const;

private:
    QCommandLineOption m_driver, m_server, m_database, m_user, m_password;
};

// The "Connection:" block of the batch commands' usage texts.
QString batchConnectionUsage();

// The parameter list for the driver, as the "Open Database" page builds it. For Firebird a plain
// database is a local file (made absolute when it exists relative to the current folder, since
// the engine would not look there), "host:path" or --server a database on a server.
QStringList batchConnectionParams(const BatchConnectionArguments &a);

// The error handler's two-line report for an object named objectName of class className that
// sits in no container: "The <class> named <object> on () raised a(n) <kind> exception. Original
// message:" and the message.
QStringList batchErrorReport(const QString &objectName, const QString &className, const Error &e);

} // namespace kvarta
