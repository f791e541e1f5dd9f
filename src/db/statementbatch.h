#pragma once
// Runs of data-changing statements sent to the server several at a time, with each statement's
// outcome kept as if it had been sent alone: the one path for bulk writes (script runs, INSERT
// scripts read back, the import's row statements).
//
// Firebird: consecutive INSERT, UPDATE, DELETE and UPDATE OR INSERT statements go as one EXECUTE
// BLOCK, each statement in a block of its own that records ROW_COUNT and stops the run at the
// first error (its changes undone, those of the statements before it kept, as when they are sent
// one by one). The statement that failed is then sent alone, so its error is the server's own
// message for it. "?" markers become typed inputs of the block, declared with the types the server
// describes for the statement itself, so every value goes through the same conversion; a block of
// the same statements is prepared once and run again (inside a batch, see Connection).
// Statements queued without values have their plain literals (numbers, texts) sent as parameters
// of exactly the literal's type and value (see literalsAsParameters), so that statements that
// differ only in their values share one prepared statement or block.
// On a local file opened by the embedded engine the statements go one by one (a block costs
// more than it saves there), their literals still sent as parameters.
// Other servers: the statements are sent one by one, as they stand.
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVector>
#include <atomic>
#include <exception>
#include <functional>
#include <deque>

namespace kvarta {

class Connection;
struct SqlToken;

// How data-changing statements are sent. Measured, a block pays off through a server (one round
// trip instead of one per statement) but not on a local file opened by the embedded engine, where
// a statement prepared once and run again with new values costs as little as its share of a block:
// so by default only server connections use blocks, and local files get their statements one by
// one with literals as parameters. Off sends every statement alone as it stands.
// KVARTA_UNBATCHED=1 switches all this off (a safety valve), KVARTA_BATCHING=always uses blocks on
// local files too; tests set the mode here.
enum class Batching { Off, ServersOnly, Always };
Batching statementBatching();
void setStatementBatching(Batching mode);

class StatementBatch {
public:
    // At most this many statements go in one block; fewer when the block's text or its input
    // message would pass the server's 64 KB limits.
    static constexpr int DefaultSize = 200;

    explicit StatementBatch(Connection &connection, int maxStatements = DefaultSize);
    ~StatementBatch();
    StatementBatch(const StatementBatch &) = delete;
    StatementBatch &operator=(const StatementBatch &) = delete;

    // Whether a statement (one, without terminator; "?" markers allowed) may go into a block:
    // INSERT, UPDATE, DELETE, UPDATE OR INSERT without RETURNING, without named parameters, and
    // without the current time (a block would read it once for all its statements).
    static bool batchable(const QString &sql);
    // Whether statements on this connection go in blocks (Firebird, and the mode above).
    bool blocks() const;
    // Whether statements are queued here at all (Firebird, mode not Off); otherwise the caller
    // sends each statement as it stands.
    bool queues() const;

    // The statement with its plain literals replaced by "?" markers cast to the literal's own
    // type ("CAST(? AS INTEGER)", "NUMERIC(18, 2)", "VARCHAR(n) CHARACTER SET UTF8"), and in
    // values the literals' texts; an empty text when nothing is replaced. Only literals whose
    // place makes the cast value behave exactly as the literal are replaced: whole items of an
    // INSERT's VALUES list, whole values of an UPDATE's SET, and numbers compared with "=", "<",
    // ">" (and their combinations) at the top level of a WHERE. Statements with "?" markers of
    // their own are left as they are; with asciiTextOnly, also texts with characters beyond ASCII.
    static QString literalsAsParameters(const QString &sql, QVector<QVariant> &values, bool asciiTextOnly = false);

    // Queues a statement (batchable() must hold; values bind its "?" markers in order, a null
    // QVariant is NULL). Returns false, queuing nothing, when the queue is full: run() first.
    bool add(const QString &sql, const QVector<QVariant> &values = {});
    // A statement of a script: queued when it is batchable() and the queue has room.
    enum class Offer { Queued, Full, NotBatchable };
    Offer offer(const QString &sql);

    // A statement of a script looked at before it is offered, on any thread (a script is read
    // ahead of its run): whether it is batchable(), and its literals as parameters.
    struct Prepared {
        QString sql;
        bool batchable = false;
        QString shape;   // literalsAsParameters(), empty when nothing is replaced
        QVector<QVariant> literals;
        int contexts = 0;   // the server's contexts it takes in a block
    };
    static Prepared prepare(const QString &sql, bool asciiTextOnly);
    // What prepare() is given for this connection: texts beyond ASCII stay in the text when its
    // columns without a character set take another set than UTF8 (see noneCharsetLiterals).
    bool asciiTextOnly() const;
    Offer offer(const Prepared &statement);
    int size() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    void clear() { m_items.clear(); m_textBytes = m_inputBytes = m_contexts = 0; }
    // Blocks sent so far (for tests and benchmarks: whether the statements really went together).
    int blocksSent() const { return m_blocksSent; }
    // Statements done so far whose literals went as parameters (alone or in a block).
    int literalsSent() const { return m_literalsSent; }

    struct Outcome {
        QVector<qint64> rowsAffected;   // of each statement done, in queue order
        // The statement at index rowsAffected.size() failed when set (its changes undone); the
        // statements after it are still queued and not run.
        std::exception_ptr error;
        // stopped() said so between two statements sent one by one: the statement at index
        // rowsAffected.size() and those after it are still queued and not run.
        bool stopped = false;
    };
    // Sends the queued statements, in order, through the connection's current transaction (a
    // batch's, or each block in one of its own). Stops at the first statement that fails. When a
    // block fails as a whole (it did nothing: the server refused its text, the connection went
    // away, the statement was cancelled), its statements are sent one by one instead, unless
    // stopped() then says the run is being stopped: the first statement then takes the block's error.
    // working, when given, is true while a statement or block is on the server (what a "Stop"
    // may cancel), false in between.
    Outcome run(const std::function<bool()> &stopped = {}, std::atomic<bool> *working = nullptr);

private:
    struct Item {
        QString sql;      // as given
        QString shape;    // what is sent: sql, or sql with its literals as parameters
        QVector<QVariant> values;   // for the markers of shape
        QStringList types;   // the declared types of its markers
        bool alone = false;  // cannot go in a block (a marker of a type no block input can have)
        int text = 0, input = 0;   // bytes it adds to a block's text and input message
        int contexts = 0;          // the server's contexts it takes in a block (see contextsOf)
    };
    int runBlock(int count, Outcome &outcome);   // statements done; raises what the block raised
    int finishBlock(const QString &block, const QVector<QVariant> &values, int count, Outcome &outcome);
    void runAlone(const Item &item, Outcome &outcome);   // sent as given
    void runShaped(const Item &item, Outcome &outcome, const std::function<bool()> &stopped);   // as shaped
    QStringList typesOf(const QString &sql);
    bool prepares(const QString &sql);   // whether the server takes the statement's text
    static bool batchable(const QString &sql, const QVector<SqlToken> &tokens);
    bool add(const QString &sql, const QVector<SqlToken> &tokens, const QVector<QVariant> &values);
    bool queue(const QString &sql, const QVector<QVariant> &values, const QString &shape, const QVector<QVariant> &literals,
               int contexts);
    static QString literalsAsParameters(const QString &sql, const QVector<SqlToken> &tokens, QVector<QVariant> &values,
                                        bool asciiTextOnly);

    Connection &m_connection;
    bool m_queues = false;   // queues() and blocks(), as the mode was when the batch was made
    bool m_blocks = false;
    int m_max;
    std::deque<Item> m_items;
    int m_textBytes = 0;    // of the queued statements' texts
    int m_inputBytes = 0;   // of their inputs in the block's message
    int m_contexts = 0;     // of the queued statements
    int m_contextLimit;     // a block's, lowered when the server refused a block for its contexts
    QVector<QPair<QString, QStringList>> m_types;   // described statements, most recent last
    QStringList m_lastShapes;   // of the block sent last, and its text
    QString m_lastBlock;
    QSet<QString> m_shapesRun;       // shaped statements that prepared and ran at least once
    QSet<QString> m_shapesRefused;   // shaped statements the server did not take
    int m_restoreCache = -1;
    int m_blocksSent = 0;
    int m_literalsSent = 0;
};

} // namespace kvarta
