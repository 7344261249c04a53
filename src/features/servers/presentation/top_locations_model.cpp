/*
 * Narrows the list model to its ranked rows and orders them by rank, so ranks 2, 0, 1, −1 come out
 * as source rows 1, 2, 0.
 */
#include "features/servers/presentation/top_locations_model.h"

#include "features/servers/presentation/server_list_model.h"

TopLocationsModel::TopLocationsModel(ServerListModel &source, QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setSourceModel(&source);
    setSortRole(ServerListModel::TopRankRole);
    // Without this call the proxy would keep the source's order; setting the role alone sorts
    // nothing.
    sort(0, Qt::AscendingOrder);
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(this, signal, this, &TopLocationsModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &TopLocationsModel::countChanged);
}

bool TopLocationsModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    return sourceModel()->index(sourceRow, 0, sourceParent).data(ServerListModel::TopRankRole).toInt() >= 0;
}
