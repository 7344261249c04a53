/*
 * Filters the list model by a normalised query, keeping its order, and reports changes in its rows
 * as countChanged.
 */
#include "features/servers/presentation/server_search_model.h"

#include "features/servers/presentation/server_list_model.h"

ServerSearchModel::ServerSearchModel(ServerListModel &source, QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_source(source)
{
    setSourceModel(&source);
    // Rows can come and go one by one, by reset or by layout change, so each of these routes has
    // to announce the count.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(this, signal, this, &ServerSearchModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &ServerSearchModel::countChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &ServerSearchModel::countChanged);
}

void ServerSearchModel::setQuery(const QString &text)
{
    const QString query = text.trimmed().toLower();
    if (query == m_query)
        return;
    m_query = query;
    // m_query must already hold the new text, because refiltering calls filterAcceptsRow, which
    // reads it; queryChanged follows once the rows fit the query.
    invalidateFilter();
    Q_EMIT queryChanged();
}

bool ServerSearchModel::matches(const VpnServerEntity &server, const QString &query)
{
    if (query.isEmpty())
        return true;
    return server.name().toLower().contains(query) || server.countryName().toLower().contains(query)
           || server.location().toLower().contains(query);
}

bool ServerSearchModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // serverAt needs a row within range, so that is settled first.
    if (sourceParent.isValid() || sourceRow < 0 || sourceRow >= m_source.rowCount())
        return false;
    return matches(m_source.serverAt(sourceRow), m_query);
}
