/*
 * Flattens the controller's state into rows that QML delegates read by role name. The constructor
 * and each stateChanged run the same path: the state is compared with the copies kept here, and
 * either everything is reset, only the rows touched by a selection change are announced, or
 * nothing happens. Ranks for the least loaded rows are worked out once per reset, so reads are
 * plain lookups, and the rank list has one entry per server.
 */
#include "features/servers/presentation/server_list_model.h"

#include "features/servers/presentation/server_chips.h"
#include "features/servers/presentation/servers_bloc.h"
#include "widgets/brand_style.h"

#include <algorithm>
#include <numeric>

ServerListModel::ServerListModel(ServersBloc &bloc, QObject *parent)
    : QAbstractListModel(parent)
    , m_bloc(bloc)
{
    connect(&m_bloc, &ServersBloc::stateChanged, this, &ServerListModel::sync);
    sync();
}

QString ServerListModel::titleOf(const VpnServerEntity &server)
{
    return server.name().isEmpty() ? server.countryName() : server.name();
}

bool ServerListModel::isSelected(const VpnServerEntity &server) const
{
    return m_selectedId && *m_selectedId == server.id();
}

void ServerListModel::sync()
{
    const ServersState &state = m_bloc.state();
    // With no catalogue this is an empty list; otherwise it is a shallow copy that shares the
    // state's buffer, which is what makes the pointer comparison below meaningful.
    const QList<VpnServerEntity> &servers = state.vpnServers ? *state.vpnServers : QList<VpnServerEntity>();
    std::optional<QString> selectedId;
    if (state.selectedServer)
        selectedId = state.selectedServer->id();

    // A list the controller still shares with this model is the same catalogue; any other is new.
    if (servers.constData() != m_servers.constData() || servers.size() != m_servers.size()) {
        // Taken before m_servers is replaced, since afterwards the old size is gone.
        const bool countChanges = servers.size() != m_servers.size();
        beginResetModel();
        m_servers = servers;
        m_selectedId = selectedId;
        QList<int> order(m_servers.size());
        std::iota(order.begin(), order.end(), 0);
        // Sorts row numbers, not servers, so rows keep the panel's order. Loads 40, 10, 10, 70
        // give the order 1, 2, 0, 3 and so the ranks 2, 0, 1, −1.
        std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
            return m_servers.at(a).loadPercent() < m_servers.at(b).loadPercent();
        });
        m_topRank = QList<int>(m_servers.size(), -1);
        // A catalogue shorter than TopCount ranks every row it has.
        for (int rank = 0; rank < std::min<qsizetype>(TopCount, order.size()); ++rank)
            m_topRank[order.at(rank)] = rank;
        endResetModel();
        if (countChanges)
            Q_EMIT countChanged();
        return;
    }
    // Changes of status or message alone end here without a signal, as no row shows them.
    if (selectedId == m_selectedId)
        return;
    const std::optional<QString> previous = m_selectedId;
    m_selectedId = selectedId;
    // The row losing the selection and the one gaining it both have to be read again; an id that
    // is absent from the list simply matches nothing.
    for (int row = 0; row < m_servers.size(); ++row) {
        const QString &id = m_servers.at(row).id();
        if ((previous && *previous == id) || (selectedId && *selectedId == id)) {
            const QModelIndex at = index(row);
            Q_EMIT dataChanged(at, at, {SelectedRole, ChipRole, ChipToneRole, SpokenDetailRole});
        }
    }
}

int ServerListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_servers.size());
}

QVariant ServerListModel::data(const QModelIndex &index, int role) const
{
    // Rejects indexes that are out of range or belong to another model, so the row fits both
    // m_servers and m_topRank.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const VpnServerEntity &server = m_servers.at(index.row());
    switch (role) {
    case ServerRole:
        return QVariant::fromValue(server);
    case IdRole:
        return server.id();
    case Qt::DisplayRole:
    case TitleRole:
        return titleOf(server);
    case LocationRole:
        return server.location();
    case ShowsLocationRole:
        return server.location() != titleOf(server);
    case FlagAssetRole:
        return server.flagAsset();
    case FlagFallbackRole:
        return server.flag().value_or(QString());
    case LoadRole:
        return server.loadPercent();
    case LockedRole:
        return server.locked();
    case PremiumRole:
        return server.premium();
    case SelectedRole:
        return isSelected(server);
    case LoadToneRole:
        return ServerChips::loadTone(server.loadPercent());
    case LoadLabelRole:
        return ServerChips::loadLabel(server.loadPercent());
    // A locked location shows Premium even while it is selected; its spoken detail still says
    // Selected.
    case ChipRole:
        if (server.locked())
            return QStringLiteral("Premium");
        return isSelected(server) ? QStringLiteral("Selected") : QString();
    case ChipToneRole:
        return server.locked() ? int(ChipTone::Warn) : int(ChipTone::Accent);
    case TopRankRole:
        return m_topRank.at(index.row());
    case SpokenRole:
        return server.locked() ? server.location() + QStringLiteral(", premium") : server.location();
    case SpokenDetailRole:
        return isSelected(server)
                   ? QStringLiteral("Selected, ") + ServerChips::loadLabel(server.loadPercent())
                   : ServerChips::loadLabel(server.loadPercent());
    }
    return {};
}

QHash<int, QByteArray> ServerListModel::roleNames() const
{
    // Replaces the base class's names, so Qt::DisplayRole has none here and QML reads the title as
    // "title".
    return {{ServerRole, "server"},
            {IdRole, "serverId"},
            {TitleRole, "title"},
            {LocationRole, "location"},
            {ShowsLocationRole, "showsLocation"},
            {FlagAssetRole, "flagAsset"},
            {FlagFallbackRole, "flagFallback"},
            {LoadRole, "loadPercent"},
            {LockedRole, "locked"},
            {PremiumRole, "premium"},
            {SelectedRole, "selected"},
            {LoadToneRole, "loadTone"},
            {LoadLabelRole, "loadLabel"},
            {ChipRole, "chip"},
            {ChipToneRole, "chipTone"},
            {TopRankRole, "topRank"},
            {SpokenRole, "spoken"},
            {SpokenDetailRole, "spokenDetail"}};
}
