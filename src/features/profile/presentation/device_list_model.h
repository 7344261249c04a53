#pragma once

#include "features/profile/presentation/device_entry.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

/// The account's devices for the devices screen, in the panel's order, with the removal in progress.
/// Roles: `deviceId`, `name`, `current`, `icon`, `details`, `lastActive`, `removing` (this device is
/// being removed: its card shows a spinner) and `removable` (no removal is running, so the card offers
/// its delete button).
class DeviceListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The devices screen owns its list")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        CurrentRole,
        IconRole,
        DetailsRole,
        LastActiveRole,
        RemovingRole,
        RemovableRole
    };

    explicit DeviceListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_entries.size()); }
    const QList<DeviceEntry> &entries() const { return m_entries; }
    /// The entry with `id`, if listed.
    std::optional<DeviceEntry> find(const QString &id) const;

    void setEntries(QList<DeviceEntry> entries);
    /// Drops the entry with `id` (nothing when it is not listed).
    void remove(const QString &id);
    /// The device being removed, or none.
    void setRemoving(std::optional<QString> id);

Q_SIGNALS:
    void countChanged();

private:
    QList<DeviceEntry> m_entries;
    std::optional<QString> m_removing;
};
