/*
 * Creates a Firebird database file from an SQL script bundled as a resource, and hands out its
 * path. ensureDemoDatabase ties the steps together: it creates the file under a temporary name,
 * runs the script on it, and renames it only when that succeeded. A file at the final path is
 * taken as finished, without a look inside.
 */
#include "workbench/demodb.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "db/connection.h"
#include "db/dataaccess.h"
#include "db/fbcreate.h"
#include "db/query.h"
#include "util/errors.h"
#include "workbench/scriptsplitter.h"

namespace kvarta {

QString demoDatabasePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/demo.fdb");
}

QString demoScriptText()
{
    QFile f(QStringLiteral(":/kvarta/demo.sql"));
    if (!f.open(QIODevice::ReadOnly)) throw InOutError(QStringLiteral("The demo script is missing from the program"));
    return QString::fromUtf8(f.readAll());
}

void runScriptOnFirebirdFile(const QString &databasePath, const QString &scriptText)
{
    Connection conn(nullptr, QStringLiteral("demo"));
    conn.setParams(konnektParams({}, databasePath, QStringLiteral("IB")));
    conn.open();
    Query q(&conn, QStringLiteral("q_demo"));
    q.setConnection(&conn);
    conn.beginBatch();
    try {
        for (const QStringList &statement : splitScript(scriptText)) {
            q.setSql(statement);
            try {
                q.execSql();
            } catch (const DatabaseError &e) {
                // The statement's lines are joined with blanks and cut to 200 characters, which
                // keeps the message short however long the statement is.
                throw DatabaseError(e.message() + QStringLiteral("\nStatement: ") + statement.join(u' ').left(200));
            }
        }
    } catch (...) {
        conn.endBatch();
        throw;
    }
    conn.endBatch();
    conn.close();
}

QString ensureDemoDatabase()
{
    const QString path = demoDatabasePath();
    if (QFileInfo::exists(path)) return path;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Built under a temporary name, so that an interrupted first start leaves no half demo behind.
    const QString building = path + QStringLiteral(".building");
    // Removes what an interrupted start left, so that the script meets a fresh database.
    QFile::remove(building);
    createFirebirdDatabase(building, QStringLiteral("SYSDBA"), defaultPassword());
    try {
        runScriptOnFirebirdFile(building, demoScriptText());
    } catch (...) {
        QFile::remove(building);
        throw;
    }
    // QFile::rename does not overwrite: if the final file has appeared meanwhile, this fails and
    // raises.
    if (!QFile::rename(building, path))
        throw InOutError(QStringLiteral("Cannot create %1").arg(path));
    return path;
}

} // namespace kvarta
