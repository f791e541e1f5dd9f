#pragma once
#include <QAbstractTableModel>
#include <QPointer>

#include "db/query.h"

namespace kvarta {

// Read-only table model over a Query for grids. Rows are fetched from the server only as the
// view asks for them, so the first screen of a huge result shows at once.
class QueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit QueryModel(QObject *parent = nullptr);
    void setQuery(Query *q);
    Query *query() const { return m_query; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

signals:
    // Reading more rows failed (server gone, a value that does not convert): the rows read so far
    // stay; whoever shows the grid reports the error.
    void fetchFailed(const QString &exceptionClass, const QString &message);

private:
    void resetFromQuery();
    QPointer<Query> m_query;
    QList<QMetaObject::Connection> m_links;
};

} // namespace kvarta
