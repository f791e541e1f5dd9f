#pragma once
// Reads windows of a result and its row count on a thread of its own, over a connection of its
// own: a Firebird attachment must never be used from two threads at once, and a window's thread
// must not wait for the server. Answers arrive as calls on the receiver's thread.
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <QVariant>
#include <QVector>
#include <QWaitCondition>
#include <functional>
#include <memory>

#include "db/fieldtype.h"
#include "db/textcharset.h"
#include "db/windowedresult.h"

namespace kvarta {

class Connection;

class RowReader {
public:
    // What to read: the connection parameters (a second connection is opened with them), the
    // statement with "?" markers and their values, and the result's columns.
    struct Source {
        QStringList params;
        TextCharset noneCharset;   // the connection's set of Firebird NONE text
        QString sql;
        QVector<QVariant> values;
        QVector<FieldDef> fields;
    };
    using Rows = QVector<QVector<QVariant>>;
    struct Answers {
        std::function<void(int tag, qint64 offset, const Rows &rows)> window;
        std::function<void(int tag, qint64 count)> count;
        // A request was dropped unread (newer ones came); the receiver may ask again.
        std::function<void(int tag, qint64 offset)> dropped;
        std::function<void(int tag, const QString &message)> failed;
    };

    // receiver: the object on whose thread the answers are called; none after it is gone.
    RowReader(QObject *receiver, Answers answers);
    ~RowReader();   // cancels what runs and waits for the thread
    RowReader(const RowReader &) = delete;
    RowReader &operator=(const RowReader &) = delete;

    // Drops the queue, cancels a running read and reads from source from now on.
    void setSource(const Source &source);
    // Requests are served newest first; at most a few wait, older ones are dropped.
    void requestWindow(int tag, qint64 offset, int count, const SortOrder &order);
    void requestCount(int tag);
    // Drops the waiting requests and cancels the running one.
    void cancel();
    // As cancel, and closes the second connection (until the next source): a grid that shows
    // nothing by windows must not keep the database attached (a Firebird file stays locked).
    void release();

private:
    struct Request {
        bool count = false;
        bool warmUp = false;   // only opens the connection
        int tag = 0;
        qint64 offset = 0;
        int rows = 0;
        SortOrder order;
    };
    void run();
    void cancelRunningLocked();
    void post(std::function<void()> f);

    QPointer<QObject> m_receiver;
    Answers m_answers;
    QMutex m_mutex;
    QWaitCondition m_wake;
    QVector<Request> m_queue;
    Source m_source;
    int m_sourceVersion = 0;
    bool m_stop = false;
    bool m_release = false;
    bool m_busy = false;
    Connection *m_conn = nullptr;   // lives on the reading thread; guarded by m_mutex for cancel
    std::unique_ptr<QThread> m_thread;
};

} // namespace kvarta
