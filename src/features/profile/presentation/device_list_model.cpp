/*
 * Holds the device cards and one optional id of the device being removed, from which the two
 * removal roles are worked out on each read. Changes of the entries are wrapped in the matching Qt
 * begin and end calls and followed by `countChanged`, while a change of the removal id only
 * refreshes those two roles.
 */
#include "features/profile/presentation/device_list_model.h"

DeviceListModel::DeviceListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int DeviceListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant DeviceListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const DeviceEntry &entry = m_entries.at(index.row());
    switch (role) {
    case IdRole:
        return entry.id;
    case NameRole:
        return entry.name;
    case CurrentRole:
        return entry.current;
    case IconRole:
        return entry.icon;
    case DetailsRole:
        return entry.details;
    case LastActiveRole:
        return entry.lastActive;
    case RemovingRole:
        // Matched by id and not by row, so the spinner stays with its device when the list is
        // reloaded during a removal.
        return m_removing && *m_removing == entry.id;
    case RemovableRole:
        return !m_removing.has_value();
    default:
        return {};
    }
}

QHash<int, QByteArray> DeviceListModel::roleNames() const
{
    return {{IdRole, "deviceId"},       {NameRole, "name"},          {CurrentRole, "current"},
            {IconRole, "icon"},         {DetailsRole, "details"},    {LastActiveRole, "lastActive"},
            {RemovingRole, "removing"}, {RemovableRole, "removable"}};
}

std::optional<DeviceEntry> DeviceListModel::find(const QString &id) const
{
    for (const DeviceEntry &entry : m_entries)
        if (entry.id == id)
            return entry;
    return std::nullopt;
}

void DeviceListModel::setEntries(QList<DeviceEntry> entries)
{
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
    Q_EMIT countChanged();
}

void DeviceListModel::remove(const QString &id)
{
    for (int row = 0; row < m_entries.size(); ++row) {
        if (m_entries.at(row).id != id)
            continue;
        // Views must hear of the removal before the list changes. With ids a, b, c, removing b
        // announces row 1 and leaves a, c.
        beginRemoveRows({}, row, row);
        m_entries.removeAt(row);
        endRemoveRows();
        Q_EMIT countChanged();
        return;
    }
}

void DeviceListModel::setRemoving(std::optional<QString> id)
{
    if (id == m_removing)
        return;
    m_removing = std::move(id);
    // The whole list is announced, since `removable` has the same value for all rows and changes
    // with them. An empty list has no first or last index to give.
    if (!m_entries.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_entries.size()) - 1), {RemovingRole, RemovableRole});
}
