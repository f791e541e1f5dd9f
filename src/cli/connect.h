#pragma once
// What the commands of the command line share: the connection options, the parameter list they
// make, connecting and running on the connection, and the error report of an object that sits in
// no window.
#include <QCommandLineOption>
#include <QString>
#include <QStringList>

#include <functional>

#include "cli/exitcode.h"
#include "workbench/scriptrunner.h"

class QCommandLineParser;
class QTextStream;

namespace kvarta {

class Connection;
class Error;

// The connection as given on the command line.
struct BatchConnectionArguments {
    QString driver = QStringLiteral("IB");
    QString server, database, user, password;
    bool userGiven = false, passwordGiven = false;
    QString charset = QStringLiteral("UTF8");   // of text in Firebird's NONE columns
};

// --driver, --server, --database, --user, --password and --charset. A missing --password is taken
// from the environment variable KVARTA_PASSWORD when that is set.
class BatchConnectionOptions {
public:
    BatchConnectionOptions();
    void addTo(QCommandLineParser &parser) const;
    // Fills a from a parsed command line; returns what is wrong with it, empty when nothing.
    QString read(const QCommandLineParser &parser, BatchConnectionArguments &a) const;

private:
    QCommandLineOption m_driver, m_server, m_database, m_user, m_password, m_charset;
};

// --query SQL or --table NAME, exactly one of them (the commands that read one result).
struct QueryOrTable {
    bool isQuery = false;
    QString text;   // the query or the table name, as given
};
class QueryOrTableOptions {
public:
    QueryOrTableOptions();
    void addTo(QCommandLineParser &parser) const;
    // Fills q from a parsed command line; "Give either --query or --table." when both or neither
    // are given, empty when fine.
    QString read(const QCommandLineParser &parser, QueryOrTable &q) const;

private:
    QCommandLineOption m_query, m_table;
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

// That report written to err.
void writeBatchReport(QTextStream &err, const QString &objectName, const QString &className, const Error &e);

// Connects conn (its object name names it in the report) with the command line's connection;
// when that fails, writes the report to err and returns false.
bool openBatchConnection(Connection &conn, const BatchConnectionArguments &a, QTextStream &err);

// Connects a connection named objectName with the command line's connection, runs body on it and
// closes it afterwards; returns what body returns. When connecting fails the report goes to err
// and the result is ExitUsageOrConnection.
ExitCode runConnected(const QString &objectName, const BatchConnectionArguments &a, QTextStream &err,
                      const std::function<ExitCode(Connection &)> &body);

// What is wrong with a command line that parser.parse() refused: the parser's message, and for a
// mistyped option the nearest one that usage documents ("Did you mean --query?").
QString parseProblem(const QCommandLineParser &parser, const QString &usage);

// "kvarta <command>: <problem>" and where the help is, on err; returns ExitUsageOrConnection.
ExitCode batchUsageError(QTextStream &err, const QString &command, const QString &problem);

// The runner's logs of a command without a window: "Executed" to out, "Error" to err (out is
// flushed first, so that both stay in order on a terminal); failures reported as coming from the
// runner named objectName.
class LogStreamRunView : public ScriptRunView {
public:
    LogStreamRunView(QTextStream &out, QTextStream &err, QString objectName);
    void appendExecuted(const QStringList &lines) override;
    void clearExecuted() override {}
    void appendError(const QStringList &lines) override;
    void clearError() override {}
    QStringList reportFailure(const Error &error) override;

private:
    QTextStream &m_out;
    QTextStream &m_err;
    QString m_objectName;
};

} // namespace kvarta
