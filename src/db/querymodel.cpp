#include "db/querymodel.h"

#include "util/errors.h"

namespace kvarta {

QueryModel::QueryModel(QObject *parent) : QAbstractTableModel(parent) {}

void QueryModel::setQuery(Query *q)
{
    for (const auto &c : m_links) disconnect(c);
    m_links.clear();
    m_query = q;
    if (q) {
        m_links << connect(q, &Query::afterOpen, this, &QueryModel::resetFromQuery);
        m_links << connect(q, &Query::afterClose, this, &QueryModel::resetFromQuery);
        m_links << connect(q, &Query::controlsEnabled, this, &QueryModel::resetFromQuery);
        m_links << connect(q, &Query::rowsAboutToBeAppended, this, [this](int first, int last) {
            beginInsertRows({}, first, last);
        });
        m_links << connect(q, &Query::rowsAppended, this, [this] { endInsertRows(); });
        m_links << connect(q, &QObject::destroyed, this, [this] {
            beginResetModel();
            m_query = nullptr;
            endResetModel();
        });
    }
    resetFromQuery();
}

void QueryModel::resetFromQuery()
{
    beginResetModel();
    endResetModel();
}

int QueryModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_query || !m_query->active()) return 0;
    return m_query->fetchedCount();
}

int QueryModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_query || !m_query->active()) return 0;
    return m_query->fieldCount();
}

QVariant QueryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_query) return {};
    const FieldDef &f = m_query->fields().at(index.column());
    if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::ToolTipRole)
        return Query::displayText(m_query->valueAt(index.row(), index.column()), f.dataType);
    if (role == Qt::TextAlignmentRole) {
        switch (f.dataType) {
        case FieldType::ftString: case FieldType::ftFixedChar: case FieldType::ftWideString:
        case FieldType::ftMemo: case FieldType::ftWideMemo: case FieldType::ftBlob:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    return {};
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !m_query) return {};
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= m_query->fieldCount()) return {};
        return m_query->fields().at(section).displayLabel;
    }
    return section + 1;
}

bool QueryModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_query && m_query->active() && !m_query->allFetched();
}

void QueryModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent)) return;
    // Called by the view inside event handling, where no exception may pass.
    try {
        m_query->fetchMore(256);
    } catch (const Error &e) {
        emit fetchFailed(e.className(), e.message());
    } catch (const std::exception &e) {
        emit fetchFailed(QStringLiteral("Exception"), QString::fromUtf8(e.what()));
    }
}

} // namespace kvarta
