#pragma once

#include "core/models/vpn_server_entity.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <optional>

class ServersBloc;

/// The catalogue of a `ServersBloc` as a list: one row per location, in the panel's order, following
/// every state of the controller (a new list resets the model; a new selection changes only the rows it
/// concerns). Rows are read by the location lists' delegates through the roles below.
class ServerListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        /// The location itself, as the opaque value the controllers take back (`VpnServerEntity`).
        ServerRole = Qt::UserRole + 1,
        IdRole,
        /// The name, or the country name when the name is empty.
        TitleRole,
        /// "City, Country" or the country alone.
        LocationRole,
        /// Whether the location differs from the title (a tile shows it only then).
        ShowsLocationRole,
        FlagAssetRole,
        /// The text shown when the flag picture cannot be loaded ("" for the globe).
        FlagFallbackRole,
        LoadRole,
        LockedRole,
        PremiumRole,
        /// Same id as the controller's selected location.
        SelectedRole,
        /// `ServerChips::loadTone` of the load.
        LoadToneRole,
        /// `ServerChips::loadLabel` of the load.
        LoadLabelRole,
        /// A tile's chip: "Premium" when locked, else "Selected" when selected, else "".
        ChipRole,
        /// The tile chip's tone: warn for "Premium", accent for "Selected".
        ChipToneRole,
        /// 0, 1 or 2 for the three least loaded locations of the whole list (lowest first; equal loads
        /// keep list order), −1 for every other.
        TopRankRole,
        /// What a screen reader says for the location: "Frankfurt, Germany", with ", premium" when locked.
        SpokenRole,
        /// What a screen reader adds after the name: the load ("20% load"), after "Selected, " when selected.
        SpokenDetailRole,
    };
    Q_ENUM(Role)

    /// How many locations "Top locations" lists.
    static constexpr int TopCount = 3;

    explicit ServerListModel(ServersBloc &bloc, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// The location of a row.
    const VpnServerEntity &serverAt(int row) const { return m_servers.at(row); }

    /// A tile's title: the name, or the country name when the name is empty.
    static QString titleOf(const VpnServerEntity &server);

Q_SIGNALS:
    void countChanged();

private:
    void sync();
    bool isSelected(const VpnServerEntity &server) const;

    ServersBloc &m_bloc;
    QList<VpnServerEntity> m_servers;
    QList<int> m_topRank;
    std::optional<QString> m_selectedId;
};
