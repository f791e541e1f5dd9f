/*
 * Turns a connection's name=value parameters into driver settings and runs statements through a
 * backend chosen by the kind of database. open(), close(), execute() and the end of a batch each
 * take the connection's use first, which admits one thread at a time and may be taken again by its
 * holder. The backend exists only from a successful open until the close, and the batch flags
 * decide when its transaction is committed. Signals about opening and closing are emitted after
 * the function's own use is given up, so that listeners can work with the connection.
 */
#include "db/connection.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include "db/connectionbackend.h"
#include "db/relations.h"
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
        // The first matching line wins. Only the first "=" separates, so "Password=a=b" yields
        // "a=b"; the value is returned untrimmed, and a line that begins with "=" has no name and
        // is passed over.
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
    // The bare name is looked up by the ODBC driver manager, so this fallback does need an
    // odbcinst.ini entry.
    return QStringLiteral("FreeTDS");
}

// A closing brace would end the braced value early, so it is doubled: "a}b" becomes "{a}}b}".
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
        // An explicit Port parameter wins and leaves the server text as it is. Otherwise
        // "db1,1444" is split into "db1" and "1444", after which the turn for ":" does nothing
        // because port is already filled.
        const int at = server.lastIndexOf(sep);
        if (port.isEmpty() && at > 0) {
            port = server.mid(at + 1);
            server = server.left(at);
        }
    }
    // The port goes into the connection string as it is, so it must be a number: "1;X=Y" would add
    // an attribute.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    if (!port.isEmpty() && !digits.match(port).hasMatch())
        throw DatabaseError(QStringLiteral("A port száma csak számjegyekből állhat: %1").arg(port));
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
    // An empty or non-numeric port leaves portOk false, and the MySQL and Firebird branches then
    // use their default port.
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
        // For ODBC everything, login and port included, travels inside this one string; the other
        // fields keep their defaults.
        s.databaseName = odbcConnectionString(params);
    } else {
        // "IB": a Firebird database. "Server=localhost" without a protocol is a local file opened
        // by the embedded engine; with "Protocol=TCPIP" the named server is reached over the network.
        s.databaseName = paramOf(params, QStringLiteral("Database"));
        const QString server = paramOf(params, QStringLiteral("Server"));
        const bool tcp = paramOf(params, QStringLiteral("Protocol")).compare(QLatin1String("TCPIP"), Qt::CaseInsensitive) == 0;
        if (tcp && !server.isEmpty()) {
            s.hostName = server;
            s.port = portOk ? port : 3050;
        }
        s.userName = paramOf(params, QStringLiteral("User_Name"));
        s.password = paramOf(params, QStringLiteral("Password"));
    }
    return s;
}

void raiseDatabaseError(const QSqlError &error, const QString &context, bool connected)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty()) text = error.text().trimmed();
    const QString driverText = error.driverText().trimmed();
    // The driver's text replaces the message only when the server sent none of its own, so the
    // server's words take precedence.
    if (!driverText.isEmpty() && !text.contains(driverText) && error.databaseText().isEmpty())
        text = driverText;
    if (text.isEmpty()) text = QStringLiteral("Unknown database error");
    if (!context.isEmpty()) text = context + u'\n' + text;
    // MySQL/MariaDB errors of a server that went away: "Server shutdown in progress", "Connection
    // was killed", and the client's "MySQL server has gone away", "Lost connection to server during
    // query" and its variant with the system's reason.
    static const QStringList lostCodes = {QStringLiteral("1053"), QStringLiteral("1927"), QStringLiteral("2006"),
                                          QStringLiteral("2013"), QStringLiteral("2055")};
    // The same codes can arise while connecting, where no open connection exists to be lost;
    // connected is false then and a plain DatabaseError is raised.
    if (connected && lostCodes.contains(error.nativeErrorCode())) throw ConnectionLostError(text);
    throw DatabaseError(text);
}


DatabaseKind databaseKindOf(const QString &driverId)
{
    if (driverId.compare(QLatin1String("MySQL"), Qt::CaseInsensitive) == 0) return DatabaseKind::MySql;
    if (driverId.compare(QLatin1String("MSSQL"), Qt::CaseInsensitive) == 0) return DatabaseKind::SqlServer;
    // Any other driver name, an empty one included, counts as Firebird; driverSettings falls
    // through in the same way, and the two must agree.
    return DatabaseKind::Firebird;
}

// Qt registers SQL connections by name for the whole program, so each Connection needs a name of
// its own. The counter is atomic because connections may be created on several threads.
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
    try {
        close();
    } catch (...) {
        // A destructor must not throw; whoever needed the last commit closed the connection first.
    }
    // Comes after close() has dropped the backend: Qt warns when a connection is removed while a
    // QSqlDatabase or query still uses it.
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
    // Every ";" separates here, so a value that contains one has to be given through setParams or
    // addParam. Empty parts, as in "A=1;;B=2", are dropped.
    for (const QString &part : text.split(u';'))
        if (!part.trimmed().isEmpty()) lines << part.trimmed();
    setParams(lines);
}

QString Connection::driverId() const { return param(QStringLiteral("DriverID")); }

bool Connection::throughServer() const
{
    const DriverSettings s = driverSettings(m_params);
    if (!s.hostName.isEmpty()) return true;
    // "host:path" or "host/port:path"; a local path starts with "/" (or a drive, "C:").
    const QString db = s.databaseName;
    // A colon at index 1 is a drive, as in "C:\data.fdb". In "srv:/data.fdb" it is at index 3,
    // which names a server.
    return !db.startsWith(u'/') && db.indexOf(u':') > 1;
}

void Connection::setNoneCharset(const TextCharset &charset)
{
    m_noneCharset = charset;
    if (m_backend) m_backend->setNoneCharset(charset);
}

// The false keeps Qt from opening the connection merely because its handle was asked for.
QSqlDatabase Connection::database() const { return QSqlDatabase::database(m_connName, false); }

bool Connection::connected() const { return m_backend && m_backend->connected(); }

void Connection::open()
{
    bool opened = false;
    {
        const ConnectionUse use(*this);
        opened = openInUse();
    }
    // Whoever is told may read through the connection at once, from any thread.
    if (opened) emit afterConnect();
}

bool Connection::openInUse()
{
    // Opening an open connection does nothing, and the false result keeps afterConnect from being
    // emitted a second time.
    if (connected()) return false;
    const DriverSettings s = driverSettings(m_params);
    m_batch = false;
    // A backend whose server went away is released before the new one is made. If opening raises
    // an error, m_backend stays null and connected() reports false.
    m_backend.reset();
    m_backend = kind() == DatabaseKind::Firebird ? openFirebirdBackend(*this, s, m_noneCharset)
                                                 : openQtDriverBackend(*this, s);
    return true;
}

void Connection::close()
{
    std::exception_ptr failure;
    bool closed = false;
    {
        const ConnectionUse use(*this);
        closed = closeInUse(failure);
    }
    // The signal comes before the error, so listeners learn that the connection is closed even
    // when its last commit failed.
    if (closed) emit afterDisconnect();
    if (failure) std::rethrow_exception(failure);
}

bool Connection::closeInUse(std::exception_ptr &failure)
{
    if (!m_backend) return false;
    // A backend that already lost its server has nothing to commit; it is dropped and no
    // afterDisconnect follows.
    if (!m_backend->connected()) {
        m_backend.reset();
        return false;
    }
    try {
        commitBatch();
    } catch (...) {
        // Kept instead of thrown, so that the backend is still released and the flags below are
        // still set.
        failure = std::current_exception();
    }
    m_backend.reset();
    // Has to be read before m_batch is cleared on the next line; it is how the running batch finds
    // out that its connection was closed.
    m_closedDuringBatch = m_batch;
    m_batch = false;
    return true;
}

QStringList Connection::tableNames(bool withSystem) const
{
    if (!connected()) return {};
    // Reading the relations needs a non-const connection, though this method counts as a plain
    // query for its callers.
    return tableListNames(readRelations(const_cast<Connection &>(*this)), withSystem);
}

namespace {

// Inside a batch, what changed data is committed at least this often (milliseconds).
constexpr qint64 batchCommitInterval = 2000;

} // namespace

Execution Connection::execute(const QString &sql, const QVector<QVariant> &values)
{
    const ConnectionUse use(*this);
    if (!connected()) throw DatabaseError(QStringLiteral("The connection is closed."));
    // The position in the message counts from 1, so a NUL at index 0 is reported as position 1.
    if (sql.contains(QChar(0)))
        throw DatabaseError(QStringLiteral("The statement contains a NUL character at position %1; it was not sent.")
                                .arg(sql.indexOf(QChar(0)) + 1));
    Execution e = m_backend->execute(sql, values);
    // The age is checked only after a statement has run: at 2100 ms the transaction is committed,
    // at 1900 ms it stays open for the next statement. A commit that fails here is raised from
    // this call, although the statement itself went through.
    if (m_batch && m_backend->transactionAge() >= batchCommitInterval) commitBatch();
    return e;
}

void Connection::commitBatch()
{
    if (m_backend) m_backend->commitTransaction();
}

void Connection::setPreparedStatementCache(int size)
{
    const ConnectionUse use(*this);
    // A negative size counts as 0, and 0 also drops the statements already kept.
    m_preparedLimit = qMax(0, size);
    if (m_preparedLimit == 0 && m_backend) m_backend->dropPrepared();
}

void Connection::beginBatch()
{
    m_closedDuringBatch = false;
    m_batch = true;
}

void Connection::endBatch()
{
    const ConnectionUse use(*this);
    m_closedDuringBatch = false;
    m_batch = false;   // also when the final commit fails
    // The connection may have been closed during the batch; closeInUse has then already tried the
    // commit, and only the flags remained to be reset.
    if (!m_backend) return;
    m_backend->dropPrepared();
    commitBatch();
}

bool Connection::batchUncommitted() const { return m_batch && m_backend && m_backend->transactionOpen(); }

QStringList Connection::parameterDeclarations(const QString &sql)
{
    const ConnectionUse use(*this);
    if (!connected()) throw DatabaseError(QStringLiteral("The connection is closed."));
    return m_backend->parameterDeclarations(sql);
}

// Does not take the connection's use: the thread running the statement holds it, so waiting for it
// here would delay the cancel until the statement had ended.
void Connection::cancelOperation()
{
    if (m_backend) m_backend->cancel();
}

namespace {

std::function<void(bool)> &useWaitNotice()
{
    static std::function<void(bool)> notice;
    return notice;
}

bool onApplicationThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    // Without an application object this is false, and the caller then waits by blocking instead
    // of handling events.
    return app && QThread::currentThread() == app->thread();
}

} // namespace

ConnectionUse::ConnectionUse(Connection &connection) : m_connection(connection) { m_connection.acquireUse(); }

ConnectionUse::~ConnectionUse() { m_connection.releaseUse(); }

void ConnectionUse::setWaitNotice(std::function<void(bool)> notice) { useWaitNotice() = std::move(notice); }

// False also when the calling thread itself is the holder, so it tells whether taking the use now
// would mean waiting.
bool Connection::usedElsewhere() const
{
    const std::lock_guard<std::mutex> lock(m_useMutex);
    return m_useDepth > 0 && m_user != std::this_thread::get_id();
}

// The holder passes straight through and only raises the depth. With a ConnectionUse held around
// execute(), the depth goes from 1 to 2 and back to 1, and other threads get their turn when the
// outer one ends and it reaches 0.
void Connection::acquireUse()
{
    std::unique_lock<std::mutex> lock(m_useMutex);
    const std::thread::id me = std::this_thread::get_id();
    bool waitedWithEvents = false;
    if (m_useDepth > 0 && m_user != me) {
        if (onApplicationThread()) {
            waitHandlingEvents(lock);
            waitedWithEvents = true;
        } else {
            ++m_useWaiters;
            // The condition is tested again on each wake-up, because another waiter may have taken
            // the use first.
            m_useFree.wait(lock, [this] { return m_useDepth == 0; });
            --m_useWaiters;
        }
    }
    m_user = me;
    ++m_useDepth;
    lock.unlock();
    // Called with the mutex released, since the notice runs foreign code that may ask
    // usedElsewhere(), which locks the same mutex. The use is already held by then.
    if (waitedWithEvents && useWaitNotice()) useWaitNotice()(false);
}

void Connection::releaseUse()
{
    bool waited = false;
    {
        const std::lock_guard<std::mutex> lock(m_useMutex);
        if (--m_useDepth > 0) return;
        m_user = std::thread::id();
        // Read under the mutex, where waiters also change the count, so a thread that has begun to
        // wait is not missed.
        waited = m_useWaiters > 0;
    }
    if (!waited) return;
    // Waiters come in two kinds: blocked threads are woken by the condition variable, an event
    // loop by the signal. Both are told, and whichever locks the mutex first gets the use.
    m_useFree.notify_all();
    emit useReleased();
}

// Called with lock held and the use taken by another thread; returns with lock held and the use free.
void Connection::waitHandlingEvents(std::unique_lock<std::mutex> &lock)
{
    // Counted before the mutex is released; otherwise a release in between would see no waiters
    // and emit nothing.
    ++m_useWaiters;
    lock.unlock();
    if (useWaitNotice()) useWaitNotice()(true);
    QEventLoop loop;
    // Connected before the use is looked at again: a release in between still wakes the loop.
    const QMetaObject::Connection woken =
        connect(this, &Connection::useReleased, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    // A wake-up only says that the use was free at some moment, so the depth is looked at again
    // under the mutex each time. A quit queued before exec() starts is delivered inside it and is
    // not lost. Leaving the loop keeps the mutex locked, as acquireUse expects.
    for (;;) {
        lock.lock();
        if (m_useDepth == 0) break;
        lock.unlock();
        if (loop.exec() < 0) {
            // The application is ending and its event loops no longer run: the holder's statement
            // is cancelled, and its end waited for.
            cancelOperation();
            lock.lock();
            m_useFree.wait(lock, [this] { return m_useDepth == 0; });
            break;
        }
    }
    --m_useWaiters;
    disconnect(woken);
}

} // namespace kvarta
