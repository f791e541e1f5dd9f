#pragma once
// Shared helpers of the test programs: real Firebird files in temporary folders and the servers
// that scripts/test-servers.sh starts.
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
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

} // namespace testsupport
