#include "db/connection.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlQuery>

#include "db/relations.h"
#include "db/qtcursor.h"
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
    if (!driverText.isEmpty() && !text.contains(driverText) && error.databaseText().isEmpty())
        text = driverText;
    if (text.isEmpty()) text = QStringLiteral("Unknown database error");
    if (!context.isEmpty()) text = context + u'\n' + text;
    // MySQL/MariaDB errors of a server that went away: "Server shutdown in progress", "Connection
    // was killed", and the client's "MySQL server has gone away", "Lost connection to server during
    // query" and its variant with the system's reason.
    static const QStringList lostCodes = {QStringLiteral("1053"), QStringLiteral("1927"), QStringLiteral("2006"),
                                          QStringLiteral("2013"), QStringLiteral("2055")};
    if (connected && lostCodes.contains(error.nativeErrorCode())) throw ConnectionLostError(text);
    throw DatabaseError(text);
}


DatabaseKind databaseKindOf(const QString &driverId)
{
    if (driverId.compare(QLatin1String("MySQL"), Qt::CaseInsensitive) == 0) return DatabaseKind::MySql;
    if (driverId.compare(QLatin1String("MSSQL"), Qt::CaseInsensitive) == 0) return DatabaseKind::SqlServer;
    return DatabaseKind::Firebird;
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
    try {
        close();
    } catch (...) {
        // A destructor must not throw; whoever needed the last commit closed the connection first.
    }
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

bool Connection::throughServer() const
{
    const DriverSettings s = driverSettings(m_params);
    if (!s.hostName.isEmpty()) return true;
    // "host:path" or "host/port:path"; a local path starts with "/" (or a drive, "C:").
    const QString db = s.databaseName;
    return !db.startsWith(u'/') && db.indexOf(u':') > 1;
}

void Connection::setNoneCharset(const TextCharset &charset)
{
    m_noneCharset = charset;
    if (m_fb) m_fb->setNoneCharset(charset);
}

QSqlDatabase Connection::database() const { return QSqlDatabase::database(m_connName, false); }

bool Connection::connected() const
{
    if (m_fb) return m_fb->attached();
    return QSqlDatabase::contains(m_connName) && database().isOpen();
}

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
    if (connected()) return false;
    const DriverSettings s = driverSettings(m_params);
    m_batch = false;
    m_batchTransaction = false;
    if (kind() == DatabaseKind::Firebird) {
        auto fb = std::make_unique<FbAttachment>();
        QString target = s.databaseName;
        if (!s.hostName.isEmpty())
            target = s.hostName + (s.port > 0 && s.port != 3050 ? u'/' + QString::number(s.port) : QString()) + u':' + target;
        fb->attach(target, s.userName, s.password);
        fb->setNoneCharset(m_noneCharset);
        m_fb = std::move(fb);
        return true;
    }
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
        raiseDatabaseError(err, {}, false);
    }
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
    if (closed) emit afterDisconnect();
    if (failure) std::rethrow_exception(failure);
}

bool Connection::closeInUse(std::exception_ptr &failure)
{
    if (m_fb) {
        if (m_batchTr) {
            try {
                commitBatch();
            } catch (...) {
                failure = std::current_exception();
            }
        }
        // Statements and transactions must go before the detach; readers still holding rows
        // see the end of their rows.
        const QVector<FbCursor *> cursors = m_cursors;
        m_cursors.clear();
        for (FbCursor *c : cursors) c->abandon();
        m_prepared.clear();
        m_textClauses.clear();
        m_batchTr.reset();
        m_spare.reset();
        m_fb.reset();
        m_closedDuringBatch = m_batch;
        m_batch = false;
        return true;
    }
    if (!QSqlDatabase::contains(m_connName)) return false;
    QSqlDatabase db = database();
    if (!db.isOpen()) return false;
    if (m_batchTransaction) {
        try {
            commitQtBatch();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    db.close();
    m_batchTransaction = false;
    m_closedDuringBatch = m_batch;
    m_batch = false;
    return true;
}

QStringList Connection::tableNames(bool withSystem) const
{
    if (!connected()) return {};
    return tableListNames(readRelations(const_cast<Connection &>(*this)), withSystem);
}

Execution Connection::execute(const QString &sql, const QVector<QVariant> &values)
{
    const ConnectionUse use(*this);
    if (!connected()) throw DatabaseError(QStringLiteral("The connection is closed."));
    if (sql.contains(QChar(0)))
        throw DatabaseError(QStringLiteral("The statement contains a NUL character at position %1; it was not sent.")
                                .arg(sql.indexOf(QChar(0)) + 1));
    return m_fb ? executeFirebird(sql, values) : executeQtDriver(sql, values);
}

Execution Connection::executeFirebird(const QString &sql, const QVector<QVariant> &values)
{
    // A statement handle is reused from one statement to the next (cursors take theirs along).
    std::unique_ptr<FbStatement> st = m_spare ? std::move(m_spare) : std::make_unique<FbStatement>(*m_fb);
    if (!m_batch) {
        // Every statement in a transaction of its own.
        auto own = std::make_unique<FbTransaction>(*m_fb);
        own->start();
        st->prepare(*own, sql);
        if (!values.isEmpty()) st->bind(*own, values);
        return finishStatement(std::move(st), nullptr, std::move(own));
    }

    if (!m_batchTr) m_batchTr = std::make_unique<FbTransaction>(*m_fb);
    if (!m_batchTr->active()) {
        m_batchTr->start();
        m_sinceCommit.start();
    }
    const bool reuse = m_preparedLimit > 0 && !values.isEmpty();
    if (std::unique_ptr<FbStatement> kept = reuse ? takePrepared(sql) : nullptr) {
        if (st) m_spare = std::move(st);
        st = std::move(kept);
        st->rearm();
    } else {
        st->prepare(*m_batchTr, sql);
    }
    switch (st->type()) {
    case FbStatementType::Commit:
        commitBatch();
        return {};
    case FbStatementType::Rollback: {
        drainBatchCursors();
        m_batchTr->rollback();
        m_batchWork = false;
        return {};
    }
    case FbStatementType::StartTransaction:
        // The script chooses the options of its next transaction; what came before is kept.
        commitBatch();
        m_batchTr->startWith(sql);
        m_sinceCommit.start();
        m_batchWork = true;   // its options hold until the script commits
        return {};
    case FbStatementType::Ddl: case FbStatementType::SetGenerator: {
        // The server checks structure changes when they are committed: what came before is
        // committed first, so a failing change cannot take it along. (A commit costs a write to
        // disk, so a transaction that did nothing yet is used as it is.)
        if (m_batchWork) {
            commitBatch();
            m_batchTr->start();
        }
        m_batchWork = true;
        if (!values.isEmpty()) st->bind(*m_batchTr, values);
        m_prepared.clear();   // what they were prepared against may have changed
        st->execute(*m_batchTr);
        m_spare = std::move(st);
        commitBatch();
        return {};
    }
    default:
        break;
    }
    if (!values.isEmpty()) st->bind(*m_batchTr, values);
    m_batchWork = true;
    const FbStatementType type = st->type();
    // Statements with RETURNING count as procedure calls; their one row is read at once below.
    const bool keep = reuse && (type == FbStatementType::Select || type == FbStatementType::Insert
                                || type == FbStatementType::Update || type == FbStatementType::Delete
                                || type == FbStatementType::ExecProcedure);
    Execution e = finishStatement(std::move(st), m_batchTr.get(), nullptr, keep ? sql : QString());
    if (m_batchTr->active() && m_sinceCommit.elapsed() >= 2000) commitBatch();
    return e;
}

namespace {

// The one row of EXECUTE PROCEDURE or RETURNING, read at once so the statement can be committed.
class RowsCursor : public Cursor {
public:
    RowsCursor(QVector<FieldDef> fields, QVector<QVector<QVariant>> rows) : m_rows(std::move(rows))
    {
        m_fields = std::move(fields);
    }
    bool fetch(QVector<QVariant> &row) override
    {
        if (m_next >= m_rows.size()) return false;
        row = m_rows.at(m_next++);
        return true;
    }

private:
    QVector<QVector<QVariant>> m_rows;
    int m_next = 0;
};

// The rows of a Firebird statement, read while holding the connection's use: a grid may read on
// lazily while another thread works with the connection.
class UsedCursor : public Cursor {
public:
    UsedCursor(Connection &connection, std::unique_ptr<FbCursor> rows) : m_connection(&connection), m_rows(std::move(rows))
    {
        m_fields = m_rows->fields();
    }
    ~UsedCursor() override
    {
        // Without the connection the rows were abandoned when it closed: nothing reaches the database.
        if (!m_connection) return;
        const ConnectionUse use(*m_connection);
        m_rows.reset();
    }
    bool fetch(QVector<QVariant> &row) override
    {
        if (!m_connection) return m_rows->fetch(row);
        const ConnectionUse use(*m_connection);
        return m_rows->fetch(row);
    }

private:
    QPointer<Connection> m_connection;
    std::unique_ptr<FbCursor> m_rows;
};

} // namespace

std::unique_ptr<FbStatement> Connection::takePrepared(const QString &sql)
{
    for (auto it = m_prepared.begin(); it != m_prepared.end(); ++it) {
        if (it->first == sql) {
            std::unique_ptr<FbStatement> st = std::move(it->second);
            m_prepared.erase(it);
            return st;
        }
    }
    return nullptr;
}

void Connection::keepPrepared(const QString &sql, std::unique_ptr<FbStatement> st)
{
    if (m_preparedLimit <= 0 || !m_fb || !m_batch) return;
    if (int(m_prepared.size()) >= m_preparedLimit) m_prepared.erase(m_prepared.begin());
    m_prepared.emplace_back(sql, std::move(st));
}

void Connection::setPreparedStatementCache(int size)
{
    const ConnectionUse use(*this);
    m_preparedLimit = qMax(0, size);
    if (m_preparedLimit == 0) m_prepared.clear();
}

Execution Connection::finishStatement(std::unique_ptr<FbStatement> st, FbTransaction *tr,
                                      std::unique_ptr<FbTransaction> own, const QString &keepAs)
{
    FbTransaction &run = own ? *own : *tr;
    Execution e;
    const FbStatementType type = st->type();
    if (!own || (type != FbStatementType::Commit && type != FbStatementType::Rollback
                 && type != FbStatementType::StartTransaction))
        st->execute(run);
    if (st->opensCursor()) {
        auto cursor = std::make_unique<FbCursor>(std::move(st), tr, std::move(own),
                                                 [this](FbCursor *c) { m_cursors.removeAll(c); });
        if (!keepAs.isEmpty())
            cursor->setRecycle([this, keepAs](std::unique_ptr<FbStatement> done) { keepPrepared(keepAs, std::move(done)); });
        m_cursors << cursor.get();
        e.cursor = std::make_unique<UsedCursor>(*this, std::move(cursor));
        return e;
    }
    if (type == FbStatementType::Insert || type == FbStatementType::Update || type == FbStatementType::Delete
        || type == FbStatementType::ExecProcedure)
        e.rowsAffected = st->rowsAffected();
    if (st->hasOutput()) {
        QVector<QVector<QVariant>> rows;
        QVector<QVariant> row;
        if (st->fetch(run, row)) rows << row;
        e.cursor = std::make_unique<RowsCursor>(st->fields(), rows);
    }
    if (!keepAs.isEmpty()) keepPrepared(keepAs, std::move(st));
    else m_spare = std::move(st);
    if (own) own->commit();   // a failed commit is the failure of this statement
    return e;
}

void Connection::commitBatch()
{
    if (!m_batchTr || !m_batchTr->active()) return;
    drainBatchCursors();
    m_batchWork = false;
    m_batchTr->commit();
}

// Rows still to be read through the run's transaction are read into memory before it ends.
void Connection::drainBatchCursors()
{
    const QVector<FbCursor *> cursors = m_cursors;   // a drained cursor leaves the list
    for (FbCursor *c : cursors)
        if (c->usesTransaction(m_batchTr.get())) c->drain();
}

Execution Connection::executeQtDriver(const QString &sql, const QVector<QVariant> &values)
{
    const StatementKind kind = statementKind(sql);
    if (m_batch) {
        if (kind == StatementKind::Dml) {
            if (!m_batchTransaction && database().transaction()) {
                m_batchTransaction = true;
                m_sinceCommit.start();
            }
        } else if (m_batchTransaction) {
            commitQtBatch();
        }
    }
    Execution e = executeQt(database(), this->kind() == DatabaseKind::MySql ? QtDialect::MySql : QtDialect::SqlServer,
                            sql, values, kind == StatementKind::Dml);
    if (m_batchTransaction && kind == StatementKind::Dml && m_sinceCommit.elapsed() >= 2000) commitQtBatch();
    return e;
}

void Connection::beginBatch()
{
    m_closedDuringBatch = false;
    m_batch = true;
    m_batchTransaction = false;
}

void Connection::endBatch()
{
    const ConnectionUse use(*this);
    m_closedDuringBatch = false;
    m_batch = false;   // also when the final commit fails
    m_prepared.clear();
    if (m_fb) {
        commitBatch();
        return;
    }
    if (m_batchTransaction) commitQtBatch();
}

void Connection::commitQtBatch()
{
    m_batchTransaction = false;
    QSqlDatabase db = database();
    if (!db.commit()) {
        const QSqlError err = db.lastError();
        db.rollback();
        raiseDatabaseError(err, QStringLiteral("Commit failed"));
    }
}

bool Connection::batchUncommitted() const
{
    if (!m_batch) return false;
    if (m_fb) return m_batchTr && m_batchTr->active();
    return m_batchTransaction;
}

QStringList Connection::parameterDeclarations(const QString &sql)
{
    const ConnectionUse use(*this);
    if (!connected()) throw DatabaseError(QStringLiteral("The connection is closed."));
    if (!m_fb) return {};
    FbStatement st(*m_fb);
    FbTransaction tr(*m_fb);
    tr.start();
    st.prepare(tr, sql);
    const QStringList types =
        st.parameterDeclarations([this](int charset, int collation) { return textTypeClause(charset, collation); });
    st.free();
    tr.rollback();
    return types;
}

// The clause that declares text of a character set and collation as the server names them.
QString Connection::textTypeClause(int charset, int collation)
{
    const int key = charset + 256 * collation;
    const auto known = m_textClauses.constFind(key);
    if (known != m_textClauses.constEnd()) return *known;
    Execution e = execute(QStringLiteral("SELECT TRIM(CS.RDB$CHARACTER_SET_NAME), TRIM(CO.RDB$COLLATION_NAME) "
                                         "FROM RDB$CHARACTER_SETS CS JOIN RDB$COLLATIONS CO "
                                         "ON CO.RDB$CHARACTER_SET_ID = CS.RDB$CHARACTER_SET_ID "
                                         "WHERE CS.RDB$CHARACTER_SET_ID = ? AND CO.RDB$COLLATION_ID = ?"),
                          {charset, collation});
    QVector<QVariant> row;
    QString clause;
    if (e.cursor && e.cursor->fetch(row)) {
        clause = QStringLiteral(" CHARACTER SET ") + row.value(0).toString();
        const QString coll = row.value(1).toString();
        if (!coll.isEmpty() && coll != row.value(0).toString()) clause += QStringLiteral(" COLLATE ") + coll;
        while (e.cursor->fetch(row)) {}
    }
    m_textClauses.insert(key, clause);
    return clause;
}

void Connection::cancelOperation()
{
    if (m_fb) m_fb->cancel();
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
    return app && QThread::currentThread() == app->thread();
}

} // namespace

ConnectionUse::ConnectionUse(Connection &connection) : m_connection(connection) { m_connection.acquireUse(); }

ConnectionUse::~ConnectionUse() { m_connection.releaseUse(); }

void ConnectionUse::setWaitNotice(std::function<void(bool)> notice) { useWaitNotice() = std::move(notice); }

bool Connection::usedElsewhere() const
{
    const std::lock_guard<std::mutex> lock(m_useMutex);
    return m_useDepth > 0 && m_user != std::this_thread::get_id();
}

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
            m_useFree.wait(lock, [this] { return m_useDepth == 0; });
            --m_useWaiters;
        }
    }
    m_user = me;
    ++m_useDepth;
    lock.unlock();
    if (waitedWithEvents && useWaitNotice()) useWaitNotice()(false);
}

void Connection::releaseUse()
{
    bool waited = false;
    {
        const std::lock_guard<std::mutex> lock(m_useMutex);
        if (--m_useDepth > 0) return;
        m_user = std::thread::id();
        waited = m_useWaiters > 0;
    }
    if (!waited) return;
    m_useFree.notify_all();
    emit useReleased();
}

// Called with lock held and the use taken by another thread; returns with lock held and the use free.
void Connection::waitHandlingEvents(std::unique_lock<std::mutex> &lock)
{
    ++m_useWaiters;
    lock.unlock();
    if (useWaitNotice()) useWaitNotice()(true);
    QEventLoop loop;
    // Connected before the use is looked at again: a release in between still wakes the loop.
    const QMetaObject::Connection woken =
        connect(this, &Connection::useReleased, &loop, &QEventLoop::quit, Qt::QueuedConnection);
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
