#include "db/statementbatch.h"

#include <QStringList>

#include "db/connection.h"
#include "db/sqlscanner.h"
#include "util/errors.h"

namespace kvarta {

namespace {

// The server's limits are 64 KB for a statement's text and for its input message; a block stays
// below both with room to spare.
constexpr int TextLimit = 60000;
constexpr int InputLimit = 60000;
// What a block adds around each statement ("BEGIN ... KV$R123 = ROW_COUNT; ... END"), roughly.
constexpr int PerStatementText = 90;

Batching &batchingMode()
{
    static Batching mode = qEnvironmentVariable("KVARTA_UNBATCHED") == QLatin1String("1") ? Batching::Off
                           : qEnvironmentVariable("KVARTA_BATCHING") == QLatin1String("always") ? Batching::Always
                                                                                                : Batching::ServersOnly;
    return mode;
}

// Bytes a declared input takes in the block's message at most (text counted as 4 bytes a
// character, the widest set), with its null flag and alignment.
int inputBytes(const QString &type)
{
    const int open = type.indexOf(u'(');
    if (type.startsWith(QLatin1String("VARCHAR")) || type.startsWith(QLatin1String("CHAR"))) {
        const int close = type.indexOf(u')', open);
        return 4 * type.mid(open + 1, close - open - 1).toInt() + 8;
    }
    return 16;
}

QString counterName(int i) { return QStringLiteral("KV$R%1").arg(i); }

} // namespace

Batching statementBatching() { return batchingMode(); }
void setStatementBatching(Batching mode) { batchingMode() = mode; }

bool StatementBatch::batchable(const QString &sql)
{
    const QString first = sqlFirstKeyword(sql);
    if (first != QLatin1String("INSERT") && first != QLatin1String("UPDATE") && first != QLatin1String("DELETE"))
        return false;
    for (const SqlToken &t : sqlTokens(sql)) {
        if (t.open || t.kind == SqlToken::Terminator) return false;
        const QStringView text = QStringView(sql).mid(t.start, t.length);
        if (t.kind == SqlToken::Parameter && text != u"?") return false;
        if (t.kind == SqlToken::Word) {
            // RETURNING gives rows; the time of day is read once per block, not once per statement.
            static const QStringList refused = {QStringLiteral("RETURNING"), QStringLiteral("CURRENT_TIMESTAMP"),
                                                QStringLiteral("CURRENT_TIME"), QStringLiteral("LOCALTIMESTAMP"),
                                                QStringLiteral("LOCALTIME")};
            for (const QString &r : refused)
                if (text.compare(r, Qt::CaseInsensitive) == 0) return false;
        }
        if (t.kind == SqlToken::String && text.compare(u"'NOW'", Qt::CaseInsensitive) == 0) return false;
    }
    return true;
}

StatementBatch::StatementBatch(Connection &connection, int maxStatements)
    : m_connection(connection), m_max(qMax(1, maxStatements))
{
    // For measuring the block size (bench/run_vs_isql.sh).
    const int size = qEnvironmentVariableIntValue("KVARTA_BATCH_SIZE");
    if (size > 0 && maxStatements == DefaultSize) m_max = size;
    // A block of the same statements comes back with new values: it is kept prepared.
    if (blocks() && m_connection.preparedStatementCache() < 4) {
        m_restoreCache = m_connection.preparedStatementCache();
        m_connection.setPreparedStatementCache(4);
    }
}

StatementBatch::~StatementBatch()
{
    if (m_restoreCache >= 0) {
        try {
            m_connection.setPreparedStatementCache(m_restoreCache);
        } catch (...) {
        }
    }
}

bool StatementBatch::blocks() const
{
    if (m_connection.kind() != DatabaseKind::Firebird) return false;
    switch (statementBatching()) {
    case Batching::Off: return false;
    case Batching::Always: return true;
    case Batching::ServersOnly: break;
    }
    return m_connection.throughServer();
}

QStringList StatementBatch::typesOf(const QString &sql)
{
    for (int i = int(m_types.size()) - 1; i >= 0; --i)
        if (m_types.at(i).first == sql) return m_types.at(i).second;
    QStringList types;
    try {
        types = m_connection.parameterDeclarations(sql);
    } catch (const DatabaseError &) {
        types = {QString()};   // it fails when it runs, alone
    }
    if (m_types.size() >= 16) m_types.removeFirst();
    m_types.append({sql, types});
    return types;
}

bool StatementBatch::add(const QString &sql, const QVector<QVariant> &values)
{
    if (!batchable(sql)) throw ProgramError(QStringLiteral("This statement cannot be batched: %1").arg(sql.left(80)));
    if (size() >= m_max) return false;
    Item item{sql, values, {}, false};
    int text = 0, input = 0;
    if (blocks()) {
        text = int(sql.toUtf8().size()) + PerStatementText;
        if (!values.isEmpty()) {
            item.types = typesOf(sql);
            item.alone = item.types.size() != values.size() || item.types.contains(QString());
            if (!item.alone)
                for (const QString &t : item.types) input += inputBytes(t) + 40;   // its declaration too
            text += input / 2;
        }
        if (!m_items.empty() && (m_textBytes + text > TextLimit || m_inputBytes + input > InputLimit)) return false;
    }
    item.text = text;
    item.input = input;
    m_items.push_back(std::move(item));
    m_textBytes += text;
    m_inputBytes += input;
    return true;
}

void StatementBatch::runAlone(const Item &item, Outcome &outcome)
{
    try {
        Execution e = m_connection.execute(item.sql, item.values);
        outcome.rowsAffected << e.rowsAffected;
    } catch (...) {
        outcome.error = std::current_exception();
    }
}

int StatementBatch::runBlock(int count, Outcome &outcome)
{
    QStringList inputs, outputs{QStringLiteral("KV$DONE INTEGER")};
    QString body;
    QVector<QVariant> values;
    for (int i = 0; i < count; ++i) {
        const Item &item = m_items.at(size_t(i));
        QString sql;
        int from = 0, marker = 0;
        for (const SqlToken &t : sqlTokens(item.sql)) {
            if (t.kind != SqlToken::Parameter) continue;
            const QString name = QStringLiteral("KV$P%1").arg(inputs.size() + 1);
            inputs << name + u' ' + item.types.at(marker++) + QStringLiteral(" = ?");
            sql += item.sql.mid(from, t.start - from) + u':' + name;
            from = t.end();
        }
        sql += item.sql.mid(from);
        values += item.values;
        outputs << counterName(i + 1) + QStringLiteral(" INTEGER");
        // Each statement in a block of its own: a failure undoes only its changes, and the
        // statements after it are skipped.
        body += QStringLiteral("IF (KV$DONE = %1) THEN BEGIN\n%2\n;\n%3 = ROW_COUNT;\nKV$DONE = %4;\n"
                               "WHEN ANY DO BEGIN END\nEND\n")
                    .arg(i)
                    .arg(sql, counterName(i + 1))
                    .arg(i + 1);
    }
    QString block = QStringLiteral("EXECUTE BLOCK ");
    if (!inputs.isEmpty()) block += u'(' + inputs.join(QStringLiteral(", ")) + QStringLiteral(") ");
    block += QStringLiteral("RETURNS (") + outputs.join(QStringLiteral(", ")) + QStringLiteral(")\nAS\nBEGIN\nKV$DONE = 0;\n")
             + body + QStringLiteral("SUSPEND;\nEND");
    Execution e = m_connection.execute(block, values);
    QVector<QVariant> row;
    if (!e.cursor || !e.cursor->fetch(row) || row.size() != count + 1)
        throw DatabaseError(QStringLiteral("The block of statements returned no counts."));
    ++m_blocksSent;
    const int done = row.at(0).toInt();
    QVector<QVariant> none;
    while (e.cursor->fetch(none)) {}   // the end of its rows lets the block be kept prepared
    for (int i = 0; i < done; ++i) outcome.rowsAffected << row.at(i + 1).toLongLong();
    return done;
}

StatementBatch::Outcome StatementBatch::run(const std::function<bool()> &stopped)
{
    Outcome outcome;
    auto dropFront = [this](int n) {
        for (int i = 0; i < n; ++i) {
            m_textBytes -= m_items.at(size_t(i)).text;
            m_inputBytes -= m_items.at(size_t(i)).input;
        }
        m_items.erase(m_items.begin(), m_items.begin() + n);
    };
    while (!m_items.empty()) {
        int count = 0;
        if (blocks())
            while (count < size() && !m_items.at(size_t(count)).alone) ++count;
        if (count < 2) {
            runAlone(m_items.front(), outcome);
            dropFront(1);
            if (outcome.error) return outcome;
            continue;
        }
        int done = 0;
        try {
            done = runBlock(count, outcome);
        } catch (...) {
            // The block did nothing.
            if (stopped && stopped()) {
                outcome.error = std::current_exception();
                dropFront(1);
                return outcome;
            }
            for (int i = 0; i < count; ++i) {
                runAlone(m_items.front(), outcome);
                dropFront(1);
                if (outcome.error) return outcome;
            }
            continue;
        }
        dropFront(done);
        if (done < count) {
            // Its error, as the server words it for the statement alone.
            runAlone(m_items.front(), outcome);
            dropFront(1);
            if (outcome.error) return outcome;
        }
    }
    return outcome;
}

} // namespace kvarta
