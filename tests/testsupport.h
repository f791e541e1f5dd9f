#pragma once
// Shared helpers of the test programs: real Firebird files in temporary folders and the servers
// that scripts/test-servers.sh starts.
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <sys/types.h>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include "db/connection.h"
#include "db/fbcreate.h"
#include "util/errors.h"
#include "util/errors.h"

namespace testsupport {

// A new empty Firebird database file in dir, created through the embedded engine.
inline QString newFirebirdFile(const QTemporaryDir &dir, const QString &name = QStringLiteral("test.fdb"),
                               const QString &characterSet = QStringLiteral("UTF8"))
{
    const QString path = dir.filePath(name);
    kvarta::createFirebirdDatabase(path, QStringLiteral("SYSDBA"), kvarta::defaultPassword(), characterSet);
    return path;
}

// Runs statements through a plain Qt connection (committed one by one), to set up fixtures
// without going through the code under test.
inline void runPlain(const QString &driver, const QString &database, const QStringList &statements,
                     const QString &host = {}, int port = -1, const QString &user = QStringLiteral("SYSDBA"),
                     const QString &password = kvarta::defaultPassword())
{
    const QString name = QStringLiteral("fixture_setup");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, name);
        db.setDatabaseName(database);
        db.setHostName(host);
        if (port > 0) db.setPort(port);
        db.setUserName(user);
        db.setPassword(password);
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        for (const QString &s : statements) {
            QSqlQuery q(db);
            QVERIFY2(q.exec(s), qPrintable(s + QStringLiteral(": ") + q.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// A connection of its own to a Firebird file (embedded engine).
inline QStringList firebirdParams(const QString &path)
{
    return {QStringLiteral("DriverID=IB"), QStringLiteral("Database=") + path, QStringLiteral("User_Name=SYSDBA"),
            QStringLiteral("Password=") + kvarta::defaultPassword()};
}

// Runs statements on a connection of its own, each committed on its own.
inline void runFirebird(const QString &path, const QStringList &statements)
{
    kvarta::Connection c(nullptr, QStringLiteral("fixture_setup"));
    c.setParams(firebirdParams(path));
    try {
        c.open();
        for (const QString &s : statements) {
            try {
                c.execute(s);
            } catch (const kvarta::Error &e) {
                QFAIL(qPrintable(s + QStringLiteral(": ") + e.message()));
            }
        }
    } catch (const kvarta::Error &e) {
        QFAIL(qPrintable(e.message()));
    }
}

// The first column of the first row, asked on a connection of its own (so only committed work
// is seen); an invalid QVariant when the statement fails or returns nothing.
// Text of a PDF through pdftotext (layout kept); empty when the tool is missing.
inline QString pdfText(const QString &pdf)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) return {};
    QProcess p;
    p.start(tool, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QVariant firebirdValue(const QString &path, const QString &sql)
{
    kvarta::Connection c(nullptr, QStringLiteral("fixture_check"));
    c.setParams(firebirdParams(path));
    try {
        c.open();
        kvarta::Execution e = c.execute(sql);
        QVector<QVariant> row;
        if (e.cursor && e.cursor->fetch(row)) return row.value(0);
    } catch (const kvarta::Error &) {
    }
    return {};
}

// Settings of a test server from the environment. Missing settings skip the test, unless
// KVARTA_REQUIRE_SERVERS=1 (CI), where they fail it.
inline bool serverConfigured(const QStringList &variables)
{
    for (const QString &v : variables)
        if (qEnvironmentVariableIsEmpty(qPrintable(v))) return false;
    return true;
}

#define KVARTA_REQUIRE_SERVER(vars)                                                                         \
    do {                                                                                                    \
        if (!testsupport::serverConfigured(vars)) {                                                         \
            if (qEnvironmentVariable("KVARTA_REQUIRE_SERVERS") == QLatin1String("1"))                       \
                QFAIL("test server settings missing: run scripts/test-servers.sh start");                  \
            QSKIP("test server not configured (scripts/test-servers.sh start)");                            \
        }                                                                                                   \
    } while (0)

// Runs statement; a kvarta::Error it raises (a refused login, a server gone) fails the test
// function with its message instead of ending the whole test program.
#define KVARTA_NO_ERROR(statement)                                                                          \
    do {                                                                                                    \
        try {                                                                                               \
            statement;                                                                                      \
        } catch (const kvarta::Error &kvartaError) {                                                        \
            QFAIL(qPrintable(kvartaError.message()));                                                       \
        }                                                                                                   \
    } while (0)

inline QStringList mysqlVars()
{
    return {QStringLiteral("KVARTA_TEST_MYSQL_HOST"), QStringLiteral("KVARTA_TEST_MYSQL_USER"),
            QStringLiteral("KVARTA_TEST_MYSQL_PASSWORD"), QStringLiteral("KVARTA_TEST_MYSQL_DATABASE")};
}

inline QStringList mysqlParams()
{
    return {QStringLiteral("DriverID=MySQL"),
            QStringLiteral("Database=") + qEnvironmentVariable("KVARTA_TEST_MYSQL_DATABASE"),
            QStringLiteral("User_Name=") + qEnvironmentVariable("KVARTA_TEST_MYSQL_USER"),
            QStringLiteral("Password=") + qEnvironmentVariable("KVARTA_TEST_MYSQL_PASSWORD"),
            QStringLiteral("Server=") + qEnvironmentVariable("KVARTA_TEST_MYSQL_HOST"),
            QStringLiteral("Port=") + qEnvironmentVariable("KVARTA_TEST_MYSQL_PORT", QStringLiteral("3306"))};
}

inline QStringList firebirdServerVars()
{
    return {QStringLiteral("KVARTA_TEST_FB_SERVER"), QStringLiteral("KVARTA_TEST_FB_DIR")};
}

// A database server of the test's own (scripts/test-servers.sh private), on a free port in a
// folder of its own, for a test that stops it; killed at the latest when this object goes. The
// shared servers are never touched.
class PrivateServer {
public:
    // kind: "firebird" or "mariadb". ok() tells whether it started (why() says why not).
    PrivateServer(const QString &kind, const QString &dir) : m_dir(dir)
    {
        QProcess p;
        p.start(QStringLiteral("bash"), {qEnvironmentVariable("KVARTA_SOURCE_DIR") + QStringLiteral("/scripts/test-servers.sh"),
                                         QStringLiteral("private"), kind, dir});
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
        }
        const QStringList words = QString::fromUtf8(p.readAllStandardOutput()).split(u' ', Qt::SkipEmptyParts);
        m_why = QString::fromUtf8(p.readAllStandardError());
        if (p.exitCode() == 0 && words.size() == 2) {
            m_pid = words.at(0).toLongLong();
            m_port = words.at(1).trimmed().toInt();
        }
    }
    ~PrivateServer() { kill(); }
    PrivateServer(const PrivateServer &) = delete;
    PrivateServer &operator=(const PrivateServer &) = delete;

    bool ok() const { return m_pid > 0 && m_port > 0; }
    // The parameters of a connection to it: to the Firebird file on a Firebird server, to the
    // database kvarta_test on MariaDB.
    QStringList params(const QString &firebirdFile = {}) const
    {
        const QString port = QStringLiteral("Port=") + QString::number(m_port);
        if (!firebirdFile.isEmpty())
            return {QStringLiteral("DriverID=IB"), QStringLiteral("Database=") + firebirdFile,
                    QStringLiteral("Server=127.0.0.1"), port, QStringLiteral("Protocol=TCPIP"),
                    QStringLiteral("User_Name=SYSDBA"), QStringLiteral("Password=") + kvarta::defaultPassword()};
        return {QStringLiteral("DriverID=MySQL"), QStringLiteral("Database=kvarta_test"), QStringLiteral("User_Name=kvarta"),
                QStringLiteral("Password=kvarta-test"), QStringLiteral("Server=127.0.0.1"), port};
    }
    QString why() const { return m_why; }
    int port() const { return m_port; }
    QString dir() const { return m_dir; }

    // Ends the server at once (as a crash or a pulled cable would), and waits until it is gone.
    void kill()
    {
        if (m_pid <= 0) return;
        ::kill(pid_t(m_pid), SIGKILL);
        for (int i = 0; i < 100 && ::kill(pid_t(m_pid), 0) == 0; ++i) QThread::msleep(50);
        m_pid = 0;
    }

private:
    QString m_dir;
    QString m_why;
    qint64 m_pid = 0;
    int m_port = 0;
};

#define KVARTA_PRIVATE_SERVER(server)                                                                       \
    do {                                                                                                    \
        if (qEnvironmentVariableIsEmpty("KVARTA_SOURCE_DIR")) QSKIP("KVARTA_SOURCE_DIR not set (run under ctest)"); \
        QVERIFY2((server).ok(), qPrintable(QStringLiteral("private test server did not start: ") + (server).why())); \
    } while (0)

} // namespace testsupport
