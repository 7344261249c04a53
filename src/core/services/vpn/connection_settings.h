#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class VpnService;

/// The profile's "Connection" switches, kept in the store and handed to the VPN service:
/// - "Allow local network" (`allowLan`, store key "allowLocalNetwork", default off): the leak block lets
///   the local network through (never its DNS);
/// - "Block traffic if the VPN drops" (`blockOnDrop`, store key "blockOnDrop", default on): the block
///   outlives a link lost without the user asking.
/// While a link is up the block always applies to a full tunnel; these only shape it.
class ConnectionSettings : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool allowLan READ allowLan WRITE setAllowLan NOTIFY changed)
    Q_PROPERTY(bool blockOnDrop READ blockOnDrop WRITE setBlockOnDrop NOTIFY changed)

public:
    /// Over `VpnService::instance()`, read from the store at once; created on first use.
    static ConnectionSettings &instance();
    static ConnectionSettings *create(class QQmlEngine *, class QJSEngine *);

    /// Over `vpn` (not owned; it must outlive this object). Reads the store when it is open; a stored
    /// value of another type is ignored and the default stays.
    ConnectionSettings(VpnService &vpn, QObject *parent);

    bool allowLan() const { return m_allowLan; }
    bool blockOnDrop() const { return m_blockOnDrop; }
    /// Applies at once and stores the choice without waiting for the disk; a failed write is logged and
    /// the choice holds for this run.
    void setAllowLan(bool allow);
    void setBlockOnDrop(bool keep);

Q_SIGNALS:
    void changed();

private:
    void apply();
    /// Sets one switch, applies it and stores it under `key`.
    void update(bool &setting, bool value, const char *key);

    VpnService &m_vpn;
    bool m_allowLan = false;
    bool m_blockOnDrop = true;
};
