// A connection's Firebird backend: the client library's attachment, the batch's transaction, the
// statements kept prepared and the cursors reading through the batch's transaction.
#include <QHash>
#include <QPointer>
#include <utility>
#include <vector>

#include "db/connection.h"
#include "db/connectionbackend.h"
#include "db/fbclient.h"
#include "util/errors.h"

namespace kvarta {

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

class FirebirdBackend : public ConnectionBackend {
public:
    FirebirdBackend(Connection &owner, std::unique_ptr<FbAttachment> attachment)
        : m_owner(owner), m_fb(std::move(attachment))
    {
    }
    ~FirebirdBackend() override;

    bool connected() const override { return m_fb->attached(); }
    Execution execute(const QString &sql, const QVector<QVariant> &values) override;
    bool transactionOpen() const override { return m_batchTr && m_batchTr->active(); }
    void commitTransaction() override;   // drains the batch's cursors first
    void dropPrepared() override { m_prepared.clear(); }
    QStringList parameterDeclarations(const QString &sql) override;
    void cancel() override { m_fb->cancel(); }
    void setNoneCharset(const TextCharset &charset) override { m_fb->setNoneCharset(charset); }

private:
    Execution executeInBatch(std::unique_ptr<FbStatement> st, const QString &sql, const QVector<QVariant> &values);
    Execution finishStatement(std::unique_ptr<FbStatement> st, FbTransaction *tr, std::unique_ptr<FbTransaction> own,
                              const QString &keepAs = {});
    void startTransaction();
    std::unique_ptr<FbStatement> takePrepared(const QString &sql);
    void keepPrepared(const QString &sql, std::unique_ptr<FbStatement> st);
    void drainBatchCursors();
    QString textTypeClause(int charset, int collation);

    Connection &m_owner;
    std::unique_ptr<FbAttachment> m_fb;
    std::unique_ptr<FbTransaction> m_batchTr;
    std::unique_ptr<FbStatement> m_spare;
    std::vector<std::pair<QString, std::unique_ptr<FbStatement>>> m_prepared;   // most recent last
    bool m_batchWork = false;          // the batch's transaction has done something since its start
    QVector<FbCursor *> m_cursors;
    QHash<int, QString> m_textClauses;   // charset + 256 * collation: " CHARACTER SET x COLLATE y"
};

FirebirdBackend::~FirebirdBackend()
{
    // Statements and transactions must go before the detach; readers still holding rows see the
    // end of their rows.
    const QVector<FbCursor *> cursors = m_cursors;
    m_cursors.clear();
    for (FbCursor *c : cursors) c->abandon();
    m_prepared.clear();
    m_textClauses.clear();
    m_batchTr.reset();
    m_spare.reset();
    m_fb.reset();
}

Execution FirebirdBackend::execute(const QString &sql, const QVector<QVariant> &values)
{
    // A statement handle is reused from one statement to the next (cursors take theirs along).
    std::unique_ptr<FbStatement> st = m_spare ? std::move(m_spare) : std::make_unique<FbStatement>(*m_fb);
    if (m_owner.inBatch()) return executeInBatch(std::move(st), sql, values);
    // Every statement in a transaction of its own.
    auto own = std::make_unique<FbTransaction>(*m_fb);
    own->start();
    st->prepare(*own, sql);
    if (!values.isEmpty()) st->bind(*own, values);
    return finishStatement(std::move(st), nullptr, std::move(own));
}

void FirebirdBackend::startTransaction()
{
    m_batchTr->start();
    transactionStarted();
}

Execution FirebirdBackend::executeInBatch(std::unique_ptr<FbStatement> st, const QString &sql,
                                          const QVector<QVariant> &values)
{
    if (!m_batchTr) m_batchTr = std::make_unique<FbTransaction>(*m_fb);
    if (!m_batchTr->active()) startTransaction();
    const bool reuse = m_owner.preparedStatementCache() > 0 && !values.isEmpty();
    if (std::unique_ptr<FbStatement> kept = reuse ? takePrepared(sql) : nullptr) {
        if (st) m_spare = std::move(st);
        st = std::move(kept);
        st->rearm();
    } else {
        st->prepare(*m_batchTr, sql);
    }
    switch (st->type()) {
    case FbStatementType::Commit:
        commitTransaction();
        return {};
    case FbStatementType::Rollback: {
        drainBatchCursors();
        m_batchTr->rollback();
        m_batchWork = false;
        return {};
    }
    case FbStatementType::StartTransaction:
        // The script chooses the options of its next transaction; what came before is kept.
        commitTransaction();
        m_batchTr->startWith(sql);
        transactionStarted();
        m_batchWork = true;   // its options hold until the script commits
        return {};
    case FbStatementType::Ddl: case FbStatementType::SetGenerator: {
        // The server checks structure changes when they are committed: what came before is
        // committed first, so a failing change cannot take it along. (A commit costs a write to
        // disk, so a transaction that did nothing yet is used as it is.)
        if (m_batchWork) {
            commitTransaction();
            startTransaction();
        }
        m_batchWork = true;
        if (!values.isEmpty()) st->bind(*m_batchTr, values);
        m_prepared.clear();   // what they were prepared against may have changed
        st->execute(*m_batchTr);
        m_spare = std::move(st);
        commitTransaction();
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
    return finishStatement(std::move(st), m_batchTr.get(), nullptr, keep ? sql : QString());
}

std::unique_ptr<FbStatement> FirebirdBackend::takePrepared(const QString &sql)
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

void FirebirdBackend::keepPrepared(const QString &sql, std::unique_ptr<FbStatement> st)
{
    const int limit = m_owner.preparedStatementCache();
    if (limit <= 0 || !m_owner.inBatch()) return;
    if (int(m_prepared.size()) >= limit) m_prepared.erase(m_prepared.begin());
    m_prepared.emplace_back(sql, std::move(st));
}

Execution FirebirdBackend::finishStatement(std::unique_ptr<FbStatement> st, FbTransaction *tr,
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
        e.cursor = std::make_unique<UsedCursor>(m_owner, std::move(cursor));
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

void FirebirdBackend::commitTransaction()
{
    if (!transactionOpen()) return;
    drainBatchCursors();
    m_batchWork = false;
    m_batchTr->commit();
}

// Rows still to be read through the batch's transaction are read into memory before it ends.
void FirebirdBackend::drainBatchCursors()
{
    const QVector<FbCursor *> cursors = m_cursors;   // a drained cursor leaves the list
    for (FbCursor *c : cursors)
        if (c->usesTransaction(m_batchTr.get())) c->drain();
}

QStringList FirebirdBackend::parameterDeclarations(const QString &sql)
{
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
QString FirebirdBackend::textTypeClause(int charset, int collation)
{
    const int key = charset + 256 * collation;
    const auto known = m_textClauses.constFind(key);
    if (known != m_textClauses.constEnd()) return *known;
    Execution e = m_owner.execute(QStringLiteral("SELECT TRIM(CS.RDB$CHARACTER_SET_NAME), TRIM(CO.RDB$COLLATION_NAME) "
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

} // namespace

std::unique_ptr<ConnectionBackend> openFirebirdBackend(Connection &owner, const DriverSettings &s,
                                                       const TextCharset &noneCharset)
{
    auto fb = std::make_unique<FbAttachment>();
    QString target = s.databaseName;
    if (!s.hostName.isEmpty())
        target = s.hostName + (s.port > 0 && s.port != 3050 ? u'/' + QString::number(s.port) : QString()) + u':' + target;
    fb->attach(target, s.userName, s.password);
    fb->setNoneCharset(noneCharset);
    return std::make_unique<FirebirdBackend>(owner, std::move(fb));
}

} // namespace kvarta
