#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class ConnectionNotices;
class VpnService;

/// The profile's "Connection" switches:
/// - "Allow local network" (`allowLan`, store key "allowLocalNetwork", default off): the leak block lets
///   the local network through (never its DNS);
/// - "Block traffic if the VPN drops" (`blockOnDrop`, store key "blockOnDrop", default on): the block
///   outlives a link lost without the user asking. While a link is up the block always applies to a full
///   tunnel; these two only shape it;
/// - "Launch at login" (`launchAtLogin`, default off): the XDG autostart entry exists (see `Autostart`);
///   the file is the setting, so removing it by hand turns the switch off;
/// - "Connect when Quorvel starts" (`connectOnLaunch`, store key "connectOnLaunch", default off), read by
///   the start-up;
/// - "Notifications" (`notifications`, store key "connectionNotifications", default on): the connection's
///   desktop notifications (`ConnectionNotices`).
class ConnectionSettings : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool allowLan READ allowLan WRITE setAllowLan NOTIFY changed)
    Q_PROPERTY(bool blockOnDrop READ blockOnDrop WRITE setBlockOnDrop NOTIFY changed)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin WRITE setLaunchAtLogin NOTIFY changed)
    Q_PROPERTY(bool connectOnLaunch READ connectOnLaunch WRITE setConnectOnLaunch NOTIFY changed)
    Q_PROPERTY(bool notifications READ notifications WRITE setNotifications NOTIFY changed)

public:
    /// Over `VpnService::instance()` and `ConnectionNotices::instance()`, read from the store at once;
    /// created on first use.
    static ConnectionSettings &instance();
    static ConnectionSettings *create(class QQmlEngine *, class QJSEngine *);

    /// Over `vpn` and `notices` (not owned; they must outlive this object). Reads the store when it is
    /// open; a stored value of another type is ignored and the default stays.
    ConnectionSettings(VpnService &vpn, ConnectionNotices &notices, QObject *parent);

    bool allowLan() const { return m_allowLan; }
    bool blockOnDrop() const { return m_blockOnDrop; }
    bool launchAtLogin() const;
    bool connectOnLaunch() const { return m_connectOnLaunch; }
    bool notifications() const { return m_notifications; }
    /// Applies at once and stores the choice without waiting for the disk; a failed write is logged and
    /// the choice holds for this run.
    void setAllowLan(bool allow);
    void setBlockOnDrop(bool keep);
    void setConnectOnLaunch(bool connect);
    void setNotifications(bool show);
    /// Writes or removes the autostart entry; when that fails the switch stays as it was and an error
    /// toast says why.
    void setLaunchAtLogin(bool launch);

Q_SIGNALS:
    void changed();

private:
    void apply();
    /// Sets one switch, applies it and stores it under `key`.
    void update(bool &setting, bool value, const char *key);

    VpnService &m_vpn;
    ConnectionNotices &m_notices;
    bool m_allowLan = false;
    bool m_blockOnDrop = true;
    bool m_connectOnLaunch = false;
    bool m_notifications = true;
};
