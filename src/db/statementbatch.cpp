#include "db/statementbatch.h"

#include <QStringList>

#include <limits>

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

// The type a plain literal has in a statement (dialect 3, the connection's character set UTF8) and
// its value as text; an empty type for a literal that stays in the text: other quotings, numbers
// with an exponent or beyond 18 digits, texts beyond the longest input a block can take.
QString literalType(const SqlToken &t, QStringView text, QString &value, bool asciiTextOnly)
{
    if (t.kind == SqlToken::String) {
        if (!text.startsWith(u'\'') || text.size() < 2) return {};
        value = text.mid(1, text.size() - 2).toString().replace(QLatin1String("''"), QLatin1String("'"));
        if (asciiTextOnly)
            for (QChar c : value)
                if (c.unicode() >= 0x80) return {};
        // The declared length only has to hold the text (a literal is CHAR of its own length, but
        // where it is replaced only its value counts); a few lengths keep the statements alike.
        for (int length : {32, 128, 512, 2048, 8191})
            if (value.size() <= length) return QStringLiteral("VARCHAR(%1) CHARACTER SET UTF8").arg(length);
        return {};
    }
    if (t.kind != SqlToken::Number) return {};
    const int dot = int(text.indexOf(u'.'));
    const QStringView whole = dot < 0 ? text : text.left(dot);
    const QStringView fraction = dot < 0 ? QStringView() : text.mid(dot + 1);
    if (dot >= 0 && fraction.isEmpty()) return {};
    int significant = 0;
    for (QStringView part : {whole, fraction})
        for (QChar c : part) {
            if (c < u'0' || c > u'9') return {};
            if (significant > 0 || c != u'0') ++significant;
        }
    if (significant > 18 || fraction.size() > 18) return {};
    value = text.toString();
    // An exact number with a scale is NUMERIC; an integer INTEGER when it fits 32 bits, else BIGINT.
    if (dot >= 0) return QStringLiteral("NUMERIC(18, %1)").arg(fraction.size());
    return text.toLongLong() <= std::numeric_limits<qint32>::max() ? QStringLiteral("INTEGER") : QStringLiteral("BIGINT");
}

bool isSymbol(QStringView sql, const SqlToken &t, char16_t c)
{
    return t.kind == SqlToken::Symbol && sql.at(t.start) == QChar(c);
}

bool isWord(QStringView sql, const SqlToken &t, const char *word)
{
    return t.kind == SqlToken::Word && sql.mid(t.start, t.length).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Firebird allows one statement 256 contexts (each use of a table, view or procedure). Measured
// in blocks on Firebird 3: an INSERT takes 1, a DELETE 1, an UPDATE 2, an UPDATE OR INSERT 3, and
// a SELECT inside a statement at least 2 more. A view takes one per table it reads, which the text
// does not tell: a block that still passes the limit is sent statement by statement, and the
// blocks after it are made smaller.
constexpr int ContextLimit = 240;

int contextsOf(const QString &sql, const QVector<SqlToken> &tokens)
{
    int n = 0, word = 0;
    for (const SqlToken &t : tokens) {
        if (t.isBlank()) continue;
        if (word == 0) n = isWord(sql, t, "UPDATE") ? 2 : 1;
        else if (word == 1 && n == 2 && isWord(sql, t, "OR")) n = 3;
        else if (isWord(sql, t, "SELECT")) n += 2;
        else if (isWord(sql, t, "JOIN")) n += 1;
        ++word;
    }
    return n;
}

bool tooManyContexts(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Error &e) {
        return e.message().contains(QLatin1String("Too many Contexts"), Qt::CaseInsensitive);
    } catch (...) {
    }
    return false;
}

} // namespace

Batching statementBatching() { return batchingMode(); }
void setStatementBatching(Batching mode) { batchingMode() = mode; }

bool StatementBatch::batchable(const QString &sql) { return batchable(sql, sqlTokens(sql)); }

bool StatementBatch::batchable(const QString &sql, const QVector<SqlToken> &tokens)
{
    const SqlToken *first = nullptr;
    for (const SqlToken &t : tokens)
        if (!t.isBlank()) {
            first = &t;
            break;
        }
    if (!first || first->kind != SqlToken::Word) return false;
    const QStringView word = QStringView(sql).mid(first->start, first->length);
    if (word.compare(u"INSERT", Qt::CaseInsensitive) != 0 && word.compare(u"UPDATE", Qt::CaseInsensitive) != 0
        && word.compare(u"DELETE", Qt::CaseInsensitive) != 0)
        return false;
    for (const SqlToken &t : tokens) {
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

QString StatementBatch::literalsAsParameters(const QString &sql, QVector<QVariant> &values, bool asciiTextOnly)
{
    return literalsAsParameters(sql, sqlTokens(sql), values, asciiTextOnly);
}

QString StatementBatch::literalsAsParameters(const QString &sql, const QVector<SqlToken> &all, QVector<QVariant> &values,
                                             bool asciiTextOnly)
{
    values.clear();
    QVector<SqlToken> tokens;   // without blanks and comments
    tokens.reserve(all.size());
    for (const SqlToken &t : all) {
        if (t.kind == SqlToken::Parameter || t.open) return {};
        if (!t.isBlank()) tokens << t;
    }
    if (tokens.isEmpty()) return {};
    const QStringView text(sql);
    const bool update = isWord(text, tokens.at(0), "UPDATE")
                        && !(tokens.size() > 1 && isWord(text, tokens.at(1), "OR"));   // UPDATE OR INSERT: a VALUES list
    const bool remove = isWord(text, tokens.at(0), "DELETE");
    const bool insert = !update && !remove;
    enum Clause { None, Values, Set, Where } clause = None;
    int depth = 0;
    int valuesDepth = -1;   // the VALUES list's parenthesis is open at this depth
    QVector<QPair<int, QString>> replaced;   // token index, type
    auto at = [&](int i) -> const SqlToken * { return i >= 0 && i < tokens.size() ? &tokens.at(i) : nullptr; };
    // The words that end a statement's WHERE and SET: its ordering, row limit and plan.
    auto startsTail = [&](const SqlToken &w) { return isWord(text, w, "ORDER") || isWord(text, w, "ROWS") || isWord(text, w, "PLAN"); };
    for (int i = 0; i < tokens.size(); ++i) {
        const SqlToken &t = tokens.at(i);
        if (isSymbol(text, t, u'(')) {
            ++depth;
            if (insert && clause == Values && valuesDepth < 0 && depth == 1) valuesDepth = 1;
            continue;
        }
        if (isSymbol(text, t, u')')) {
            if (depth == valuesDepth) clause = None;   // one list of values
            --depth;
            continue;
        }
        if (t.kind == SqlToken::Word && depth == 0) {
            if (insert && isWord(text, t, "VALUES") && valuesDepth < 0) clause = Values;
            else if (update && isWord(text, t, "SET")) clause = Set;
            else if ((update || remove) && isWord(text, t, "WHERE")) clause = Where;
            else if (startsTail(t) || isWord(text, t, "MATCHING")) clause = None;
            continue;
        }
        if (t.kind != SqlToken::String && t.kind != SqlToken::Number) continue;
        // What comes before the literal, past a minus sign before a number.
        int before = i - 1;
        if (t.kind == SqlToken::Number && at(before) && isSymbol(text, *at(before), u'-')) --before;
        const SqlToken *prev = at(before), *next = at(i + 1);
        if (!prev) continue;
        bool whole = false;
        if (clause == Values && depth == valuesDepth) {
            // A whole item of the list.
            whole = (isSymbol(text, *prev, u'(') || isSymbol(text, *prev, u','))
                    && next && (isSymbol(text, *next, u',') || isSymbol(text, *next, u')'));
        } else if (clause == Set && depth == 0) {
            // column = literal
            const SqlToken *column = at(before - 1), *lead = at(before - 2);
            whole = isSymbol(text, *prev, u'=') && column
                    && (column->kind == SqlToken::Word || column->kind == SqlToken::QuotedIdentifier) && lead
                    && (isWord(text, *lead, "SET") || isSymbol(text, *lead, u',') || isSymbol(text, *lead, u'.'))
                    && (!next || isSymbol(text, *next, u',') || isWord(text, *next, "WHERE") || startsTail(*next));
        } else if (clause == Where && depth == 0 && t.kind == SqlToken::Number) {
            // A number compared: the same comparison whatever exact type it is cast from.
            whole = (isSymbol(text, *prev, u'=') || isSymbol(text, *prev, u'<') || isSymbol(text, *prev, u'>'))
                    && (!next || isWord(text, *next, "AND") || isWord(text, *next, "OR") || startsTail(*next));
        }
        if (!whole) continue;
        QString value;
        const QString type = literalType(t, text.mid(t.start, t.length), value, asciiTextOnly);
        if (type.isEmpty()) continue;
        replaced << qMakePair(i, type);
        values << value;
    }
    if (replaced.isEmpty()) return {};
    QString shape;
    int from = 0;
    for (const auto &r : replaced) {
        const SqlToken &t = tokens.at(r.first);
        shape += text.mid(from, t.start - from);
        shape += QStringLiteral("CAST(? AS ") + r.second + u')';
        from = t.end();
    }
    shape += text.mid(from);
    return shape;
}

StatementBatch::StatementBatch(Connection &connection, int maxStatements)
    : m_connection(connection), m_max(qMax(1, maxStatements)), m_contextLimit(ContextLimit)
{
    m_queues = connection.kind() == DatabaseKind::Firebird && statementBatching() != Batching::Off;
    m_blocks = m_queues && (statementBatching() == Batching::Always || connection.throughServer());
    // For measuring the block size (bench/run_vs_isql.sh).
    const int size = qEnvironmentVariableIntValue("KVARTA_BATCH_SIZE");
    if (size > 0 && maxStatements == DefaultSize) m_max = size;
    // A block or statement of the same shape comes back with new values: it is kept prepared.
    if (queues() && m_connection.preparedStatementCache() < 16) {
        m_restoreCache = m_connection.preparedStatementCache();
        m_connection.setPreparedStatementCache(16);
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

bool StatementBatch::queues() const { return m_queues; }

bool StatementBatch::blocks() const { return m_blocks; }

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
    const QVector<SqlToken> tokens = sqlTokens(sql);
    if (!batchable(sql, tokens)) throw ProgramError(QStringLiteral("This statement cannot be batched: %1").arg(sql.left(80)));
    return add(sql, tokens, values);
}

StatementBatch::Offer StatementBatch::offer(const QString &sql) { return offer(prepare(sql, asciiTextOnly())); }

StatementBatch::Prepared StatementBatch::prepare(const QString &sql, bool asciiTextOnly)
{
    Prepared p;
    p.sql = sql;
    const QVector<SqlToken> tokens = sqlTokens(sql);
    p.batchable = batchable(sql, tokens);
    if (p.batchable) {
        p.shape = literalsAsParameters(sql, tokens, p.literals, asciiTextOnly);
        p.contexts = contextsOf(sql, tokens);
    }
    return p;
}

// Text beyond ASCII is written in the connection's set for columns without one (see
// noneCharsetLiterals); as a UTF8 parameter it would not be.
bool StatementBatch::asciiTextOnly() const { return !m_connection.noneCharset().isUtf8(); }

StatementBatch::Offer StatementBatch::offer(const Prepared &statement)
{
    if (!statement.batchable) return Offer::NotBatchable;
    return queue(statement.sql, {}, statement.shape, statement.literals, statement.contexts) ? Offer::Queued : Offer::Full;
}

bool StatementBatch::add(const QString &sql, const QVector<SqlToken> &tokens, const QVector<QVariant> &values)
{
    if (size() >= m_max) return false;
    QVector<QVariant> literals;
    const QString shape = values.isEmpty() && queues() ? literalsAsParameters(sql, tokens, literals, asciiTextOnly()) : QString();
    return queue(sql, values, shape, literals, contextsOf(sql, tokens));
}

bool StatementBatch::queue(const QString &sql, const QVector<QVariant> &values, const QString &shape,
                           const QVector<QVariant> &literals, int contexts)
{
    if (size() >= m_max) return false;
    Item item{sql, sql, values, {}, false};
    if (values.isEmpty() && queues() && !shape.isEmpty() && !m_shapesRefused.contains(shape)) {
        item.shape = shape;
        item.values = literals;
    }
    int text = 0, input = 0;
    if (blocks()) {
        text = int(item.shape.toUtf8().size()) + PerStatementText;
        if (!item.values.isEmpty()) {
            item.types = typesOf(item.shape);
            item.alone = item.types.size() != item.values.size() || item.types.contains(QString());
            if (item.alone && item.shape != item.sql) {
                // Its literals stay in the text.
                item = Item{sql, sql, values, {}, false};
                text = int(sql.toUtf8().size()) + PerStatementText;
            }
            if (!item.alone)
                for (const QString &t : item.types) input += inputBytes(t) + 40;   // its declaration too
            text += input / 2;
        }
        item.contexts = contexts;
        if (!m_items.empty()
            && (m_textBytes + text > TextLimit || m_inputBytes + input > InputLimit
                || m_contexts + item.contexts > m_contextLimit))
            return false;
    }
    item.text = text;
    item.input = input;
    m_textBytes += text;
    m_inputBytes += input;
    m_contexts += item.contexts;
    m_items.push_back(std::move(item));
    return true;
}

void StatementBatch::runAlone(const Item &item, Outcome &outcome)
{
    try {
        Execution e = m_connection.execute(item.sql, item.shape == item.sql ? item.values : QVector<QVariant>());
        outcome.rowsAffected << e.rowsAffected;
    } catch (...) {
        outcome.error = std::current_exception();
    }
}

void StatementBatch::runShaped(const Item &item, Outcome &outcome, const std::function<bool()> &stopped)
{
    if (item.shape == item.sql) {
        runAlone(item, outcome);
        return;
    }
    try {
        Execution e = m_connection.execute(item.shape, item.values);
        outcome.rowsAffected << e.rowsAffected;
        ++m_literalsSent;
        if (m_shapesRun.size() >= 256) m_shapesRun.clear();
        m_shapesRun.insert(item.shape);
    } catch (const ConnectionLostError &) {
        outcome.error = std::current_exception();
    } catch (...) {
        // A shape that ran before failed on its values: the same failure as its literals' (the
        // same conversions and checks). So did a shape the server prepares: it ran, and sending
        // the statement again would run its triggers twice (a sequence they move would move
        // twice). Otherwise the server refused the shape itself, and the statement is sent as it
        // stands, which settles both whether it fails and the server's own message for it.
        if (m_shapesRun.contains(item.shape) || (stopped && stopped()) || prepares(item.shape)) {
            outcome.error = std::current_exception();
            return;
        }
        runAlone(item, outcome);
        // The shape itself is refused (a literal where the server wants one): not tried again.
        if (!outcome.error) m_shapesRefused.insert(item.shape);
    }
}

bool StatementBatch::prepares(const QString &sql)
{
    try {
        m_connection.parameterDeclarations(sql);
        return true;
    } catch (const Error &) {
        return false;
    }
}

int StatementBatch::runBlock(int count, Outcome &outcome)
{
    QVector<QVariant> values;
    // The same statements as the block before (rows of one shape): the same text, kept prepared.
    bool same = count == m_lastShapes.size();
    for (int i = 0; same && i < count; ++i) same = m_items.at(size_t(i)).shape == m_lastShapes.at(i);
    if (same) {
        for (int i = 0; i < count; ++i) values += m_items.at(size_t(i)).values;
        return finishBlock(m_lastBlock, values, count, outcome);
    }
    QStringList inputs, outputs{QStringLiteral("KV$DONE INTEGER")};
    QString body;
    m_lastShapes.clear();
    for (int i = 0; i < count; ++i) {
        const Item &item = m_items.at(size_t(i));
        m_lastShapes << item.shape;
        QString sql;
        int from = 0, marker = 0;
        for (const SqlToken &t : sqlTokens(item.shape)) {
            if (t.kind != SqlToken::Parameter) continue;
            const QString name = QStringLiteral("KV$P%1").arg(inputs.size() + 1);
            inputs << name + u' ' + item.types.at(marker++) + QStringLiteral(" = ?");
            sql += item.shape.mid(from, t.start - from) + u':' + name;
            from = t.end();
        }
        sql += item.shape.mid(from);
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
    m_lastBlock = block;
    return finishBlock(block, values, count, outcome);
}

int StatementBatch::finishBlock(const QString &block, const QVector<QVariant> &values, int count, Outcome &outcome)
{
    Execution e = m_connection.execute(block, values);
    QVector<QVariant> row;
    if (!e.cursor || !e.cursor->fetch(row) || row.size() != count + 1)
        throw DatabaseError(QStringLiteral("The block of statements returned no counts."));
    ++m_blocksSent;
    const int done = row.at(0).toInt();
    QVector<QVariant> none;
    while (e.cursor->fetch(none)) {}   // the end of its rows lets the block be kept prepared
    for (int i = 0; i < done; ++i) {
        outcome.rowsAffected << row.at(i + 1).toLongLong();
        if (m_items.at(size_t(i)).shape != m_items.at(size_t(i)).sql) ++m_literalsSent;
    }
    return done;
}

StatementBatch::Outcome StatementBatch::run(const std::function<bool()> &stopped, std::atomic<bool> *working)
{
    Outcome outcome;
    auto dropFront = [this](int n) {
        for (int i = 0; i < n; ++i) {
            m_textBytes -= m_items.at(size_t(i)).text;
            m_inputBytes -= m_items.at(size_t(i)).input;
            m_contexts -= m_items.at(size_t(i)).contexts;
        }
        m_items.erase(m_items.begin(), m_items.begin() + n);
    };
    // Marks the time a statement or block is on the server.
    struct OnServer {
        std::atomic<bool> *flag;
        explicit OnServer(std::atomic<bool> *f) : flag(f) { if (flag) *flag = true; }
        ~OnServer() { if (flag) *flag = false; }
    };
    auto alone = [&](bool shaped) {
        {
            const OnServer on(working);
            if (shaped) runShaped(m_items.front(), outcome, stopped);
            else runAlone(m_items.front(), outcome);
        }
        dropFront(1);
        return !outcome.error;
    };
    if (!blocks()) {
        // One by one; a "Stop" between two statements ends here.
        while (!m_items.empty()) {
            if (stopped && stopped()) {
                outcome.stopped = true;
                return outcome;
            }
            if (!alone(true)) return outcome;
        }
        return outcome;
    }
    while (!m_items.empty()) {
        int count = 0;
        while (count < size() && !m_items.at(size_t(count)).alone) ++count;
        if (count < 2) {
            if (!alone(true)) return outcome;
            continue;
        }
        int done = 0;
        try {
            const OnServer on(working);
            done = runBlock(count, outcome);
        } catch (...) {
            // The block did nothing.
            if (tooManyContexts(std::current_exception())) m_contextLimit = qMax(8, m_contextLimit / 2);
            if (stopped && stopped()) {
                outcome.error = std::current_exception();
                dropFront(1);
                return outcome;
            }
            for (int i = 0; i < count; ++i)
                if (!alone(true)) return outcome;
            continue;
        }
        dropFront(done);
        if (done < count) {
            // Its error, as the server words it for the statement alone.
            if (!alone(false)) return outcome;
        }
    }
    return outcome;
}

} // namespace kvarta
