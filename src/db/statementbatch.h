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
// Other servers: the statements are sent one by one.
#include <QString>
#include <QVariant>
#include <QVector>
#include <exception>
#include <functional>
#include <vector>

namespace kvarta {

class Connection;

// When data-changing statements are sent in blocks. Measured, a block pays off through a server
// (one round trip instead of one per statement) but costs more than it saves on a local file
// opened by the embedded engine, so by default only server connections use blocks.
// KVARTA_UNBATCHED=1 switches blocks off (a safety valve), KVARTA_BATCHING=always uses them on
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

    // Queues a statement (batchable() must hold; values bind its "?" markers in order, a null
    // QVariant is NULL). Returns false, queuing nothing, when the queue is full: run() first.
    bool add(const QString &sql, const QVector<QVariant> &values = {});
    int size() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    void clear() { m_items.clear(); m_textBytes = m_inputBytes = 0; }
    // Blocks sent so far (for tests and benchmarks: whether the statements really went together).
    int blocksSent() const { return m_blocksSent; }

    struct Outcome {
        QVector<qint64> rowsAffected;   // of each statement done, in queue order
        // The statement at index rowsAffected.size() failed when set (its changes undone); the
        // statements after it are still queued and not run.
        std::exception_ptr error;
    };
    // Sends the queued statements, in order, through the connection's current transaction (a
    // batch's, or each block in one of its own). Stops at the first statement that fails. When a
    // block fails as a whole (it did nothing: the server refused its text, the connection went
    // away, the statement was cancelled), its statements are sent one by one instead, unless
    // stopped() then says the run is being stopped: the first statement then takes the block's error.
    Outcome run(const std::function<bool()> &stopped = {});

private:
    struct Item {
        QString sql;
        QVector<QVariant> values;
        QStringList types;   // the declared types of its markers
        bool alone = false;  // cannot go in a block (a marker of a type no block input can have)
        int text = 0, input = 0;   // bytes it adds to a block's text and input message
    };
    int runBlock(int count, Outcome &outcome);   // statements done; raises what the block raised
    void runAlone(const Item &item, Outcome &outcome);
    QStringList typesOf(const QString &sql);

    Connection &m_connection;
    int m_max;
    std::vector<Item> m_items;
    int m_textBytes = 0;    // of the queued statements' texts
    int m_inputBytes = 0;   // of their inputs in the block's message
    QVector<QPair<QString, QStringList>> m_types;   // described statements, most recent last
    int m_restoreCache = -1;
    int m_blocksSent = 0;
};

} // namespace kvarta
