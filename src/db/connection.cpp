#include "db/connection.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSettings>
#include <QSqlQuery>

#include "db/fbnative.h"
#include "util/errors.h"

namespace kvarta {

QString defaultPassword()
{
    const QString env = qEnvironmentVariable("KVARTA_DEFAULT_PASSWORD");
    if (!env.isEmpty()) return env;
    QSettings settings;
    return settings.value(QStringLiteral("connection/defaultPassword"), QStringLiteral("quillmark")).toString();
}

namespace {

QString paramOf(const QStringList &params, const QString &name)
{
    for (const QString &line : params) {
        const int eq = line.indexOf(u'=');
        if (eq > 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

// Where Debian's tdsodbc puts the FreeTDS driver; naming it by path needs no odbcinst.ini entry.
QString freeTdsDriver()
{
    static const QStringList candidates = {
        QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so"),
        QStringLiteral("/usr/lib/aarch64-linux-gnu/odbc/libtdsodbc.so"),
        QStringLiteral("/usr/lib/odbc/libtdsodbc.so"),
    };
    for (const QString &c : candidates)
        if (QFileInfo::exists(c)) return c;
    return QStringLiteral("FreeTDS");
}

QString braced(const QString &value)
{
    QString v = value;
    v.replace(u'}', QLatin1String("}}"));
    return u'{' + v + u'}';
}

} // namespace

QString odbcConnectionString(const QStringList &params)
{
    QString server = paramOf(params, QStringLiteral("Server"));
    QString port = paramOf(params, QStringLiteral("Port"));
    // "host,port" and "host:port" are both common ways of naming a port.
    for (QChar sep : {u',', u':'}) {
        const int at = server.lastIndexOf(sep);
        if (port.isEmpty() && at > 0) {
            port = server.mid(at + 1);
            server = server.left(at);
        }
    }
    QStringList parts;
    parts << QStringLiteral("DRIVER=") + braced(freeTdsDriver());
    parts << QStringLiteral("SERVER=") + braced(server);
    parts << QStringLiteral("PORT=") + (port.isEmpty() ? QStringLiteral("1433") : port);
    parts << QStringLiteral("DATABASE=") + braced(paramOf(params, QStringLiteral("Database")));
    if (paramOf(params, QStringLiteral("OSAuthent")).compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0) {
        parts << QStringLiteral("Trusted_Connection=Yes");
    } else {
        parts << QStringLiteral("UID=") + braced(paramOf(params, QStringLiteral("User_Name")));
        parts << QStringLiteral("PWD=") + braced(paramOf(params, QStringLiteral("Password")));
    }
    parts << QStringLiteral("TDS_Version=7.4") << QStringLiteral("ClientCharset=UTF-8");
    return parts.join(u';');
}

DriverSettings driverSettings(const QStringList &params)
{
    DriverSettings s;
    const QString driver = paramOf(params, QStringLiteral("DriverID"));
    const QString portText = paramOf(params, QStringLiteral("Port"));
    bool portOk = false;
    const int port = portText.toInt(&portOk);
    if (driver.compare(QLatin1String("MySQL"), Qt::CaseInsensitive) == 0) {
        s.qtDriver = QStringLiteral("QMYSQL");
        s.databaseName = paramOf(params, QStringLiteral("Database"));
        s.hostName = paramOf(params, QStringLiteral("Server"));
        if (s.hostName.isEmpty()) s.hostName = QStringLiteral("localhost");
        s.port = portOk ? port : 3306;
        s.userName = paramOf(params, QStringLiteral("User_Name"));
        s.password = paramOf(params, QStringLiteral("Password"));
        s.connectOptions = QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=10");
    } else if (driver.compare(QLatin1String("MSSQL"), Qt::CaseInsensitive) == 0) {
        s.qtDriver = QStringLiteral("QODBC");
        s.databaseName = odbcConnectionString(params);
    } else {
        // "IB": a Firebird database. "Server=localhost" without a protocol is a local file opened
        // by the embedded engine; with "Protocol=TCPIP" the named server is reached over the network.
        s.qtDriver = QStringLiteral("QIBASE");
        s.databaseName = paramOf(params, QStringLiteral("Database"));
        const QString server = paramOf(params, QStringLiteral("Server"));
        const bool tcp = paramOf(params, QStringLiteral("Protocol")).compare(QLatin1String("TCPIP"), Qt::CaseInsensitive) == 0;
        if (tcp && !server.isEmpty()) {
            s.hostName = server;
            s.port = portOk ? port : 3050;
        }
        s.userName = paramOf(params, QStringLiteral("User_Name"));
        s.password = paramOf(params, QStringLiteral("Password"));
        s.connectOptions = QStringLiteral("ISC_DPB_LC_CTYPE=UTF8");
    }
    return s;
}

void raiseDatabaseError(const QSqlError &error, const QString &context)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty()) text = error.text().trimmed();
    const QString driverText = error.driverText().trimmed();
    if (!driverText.isEmpty() && !text.contains(driverText) && error.databaseText().isEmpty())
        text = driverText;
    if (text.isEmpty()) text = QStringLiteral("Unknown database error");
    if (!context.isEmpty()) text = context + u'\n' + text;
    throw DatabaseError(text);
}

static QAtomicInt connectionCounter;

Connection::Connection(QObject *parent, const QString &name)
    : QObject(parent),
      m_connName(QStringLiteral("kvarta_%1").arg(connectionCounter.fetchAndAddRelaxed(1)))
{
    setObjectName(name);
    // Design-time parameters: a Firebird database, SYSDBA with the default password.
    m_params = {QStringLiteral("DriverID=IB"), QStringLiteral("User_Name=sysdba"),
                QStringLiteral("Password=") + defaultPassword()};
}

Connection::~Connection()
{
    close();
    if (QSqlDatabase::contains(m_connName)) QSqlDatabase::removeDatabase(m_connName);
}

void Connection::setParams(const QStringList &params)
{
    // Changing the parameters of an open connection closes it first.
    if (connected()) close();
    m_params = params;
}

void Connection::addParam(const QString &line)
{
    if (connected()) close();
    m_params << line;
}

QString Connection::param(const QString &name) const { return paramOf(m_params, name); }

void Connection::setConnectionString(const QString &text)
{
    QStringList lines;
    for (const QString &part : text.split(u';'))
        if (!part.trimmed().isEmpty()) lines << part.trimmed();
    setParams(lines);
}

QString Connection::driverId() const { return param(QStringLiteral("DriverID")); }

QSqlDatabase Connection::database() const { return QSqlDatabase::database(m_connName, false); }

bool Connection::connected() const
{
    return QSqlDatabase::contains(m_connName) && database().isOpen();
}

void Connection::open()
{
    if (connected()) return;
    const DriverSettings s = driverSettings(m_params);
    if (QSqlDatabase::contains(m_connName)) QSqlDatabase::removeDatabase(m_connName);
    QSqlDatabase db = QSqlDatabase::addDatabase(s.qtDriver, m_connName);
    if (!db.isValid())
        throw DatabaseError(QStringLiteral("The database driver %1 is not available").arg(s.qtDriver));
    db.setDatabaseName(s.databaseName);
    db.setHostName(s.hostName);
    if (s.port > 0) db.setPort(s.port);
    db.setUserName(s.userName);
    db.setPassword(s.password);
    db.setConnectOptions(s.connectOptions);
    if (!db.open()) {
        const QSqlError err = db.lastError();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connName);
        raiseDatabaseError(err);
    }
    m_batch = false;
    m_batchTransaction = false;
    m_direct.reset();
    emit afterConnect();
}

void Connection::close()
{
    if (!QSqlDatabase::contains(m_connName)) return;
    {
        QSqlDatabase db = database();
        if (db.isOpen()) {
            if (m_batchTransaction) {
                if (m_direct) m_direct->commit();
                else db.commit();
            }
            m_direct.reset();   // its statement handle must go before the detach
            db.close();
            m_batchTransaction = false;
            m_batch = false;
            emit afterDisconnect();
        }
    }
}

QStringList Connection::tableNames(bool withSystem) const
{
    QStringList names;
    if (!connected()) return names;
    QString sql;
    const QString driver = driverId();
    if (driver.compare(QLatin1String("MSSQL"), Qt::CaseInsensitive) == 0) {
        sql = QStringLiteral("SELECT s.name + '.' + o.name FROM sys.objects o "
                             "JOIN sys.schemas s ON s.schema_id = o.schema_id "
                             "WHERE o.type IN ('U', 'V')");
        if (!withSystem) sql += QStringLiteral(" AND o.is_ms_shipped = 0");
        sql += QStringLiteral(" ORDER BY 1");
    } else if (driver.compare(QLatin1String("MySQL"), Qt::CaseInsensitive) == 0) {
        sql = QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()"
                             " AND TABLE_TYPE IN ('BASE TABLE', 'VIEW') ORDER BY 1");
    } else {
        // Tables (type 0) and views (type 1); global temporary tables are left out.
        sql = QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                             "WHERE COALESCE(RDB$RELATION_TYPE, 0) IN (0, 1)");
        if (!withSystem) sql += QStringLiteral(" AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
        sql += QStringLiteral(" ORDER BY RDB$RELATION_NAME");
    }
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.exec(sql)) raiseDatabaseError(q.lastError());
    while (q.next()) names << q.value(0).toString().trimmed();
    return names;
}

void Connection::beginBatch()
{
    m_batch = true;
    m_batchTransaction = false;
    if (!m_direct && connected() && database().driverName() == QLatin1String("QIBASE")) {
        m_direct = std::make_unique<FirebirdDirect>(database());
        if (!m_direct->valid()) m_direct.reset();
    }
}

void Connection::endBatch()
{
    m_batch = false;   // also when the final commit fails
    if (m_batchTransaction) commitBatchTransaction();
}

void Connection::commitBatchTransaction()
{
    m_batchTransaction = false;
    if (m_direct) {
        m_direct->commit();
        return;
    }
    QSqlDatabase db = database();
    if (!db.commit()) {
        const QSqlError err = db.lastError();
        db.rollback();
        raiseDatabaseError(err, QStringLiteral("Commit failed"));
    }
}

void Connection::prepareFor(StatementKind kind)
{
    if (!m_batch || !connected()) return;
    if (kind == StatementKind::Dml) {
        if (!m_batchTransaction) {
            if (m_direct) m_direct->begin();
            else if (!database().transaction()) return;
            m_batchTransaction = true;
            m_sinceCommit.start();
        }
    } else if (m_batchTransaction) {
        commitBatchTransaction();
    }
}

bool Connection::executesDirectly(const QString &sql, bool hasParams) const
{
    return m_batch && m_direct && !hasParams && FirebirdDirect::suitable(sql);
}

qint64 Connection::executeDirectly(const QString &sql)
{
    prepareFor(StatementKind::Dml);
    return m_direct->execute(sql);
}

void Connection::afterStatement()
{
    if (m_batchTransaction && m_sinceCommit.elapsed() >= 2000) commitBatchTransaction();
}

} // namespace kvarta
