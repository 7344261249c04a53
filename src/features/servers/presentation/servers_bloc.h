#pragma once

#include "features/servers/presentation/servers_event.h"
#include "features/servers/presentation/servers_state.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
class SessionStore;
class VpnService;

/// The catalogue's controller: loads the list, holds the location of the next connect and chooses a
/// default one. Precedence of that location: the user's last tap in this run; at start-up with the
/// tunnel up, the remembered location; otherwise the panel's recommendation; otherwise the first in
/// catalogue order. The remembered location is not a default while the tunnel is down.
///
/// Each event runs in its own asynchronous handler; handlers run concurrently (a slow recommendation can
/// overwrite a tap made meanwhile) and each derives its new state from the state current when it
/// emits. Failures never escape a handler: they become `status` error with the failure's message, except
/// a failed recommendation, which is silent.
///
/// The catalogue's locks follow the account: when the signed-in user or their entitlements change (premium
/// granted after a purchase, say) the catalogue is loaded again, and every load refreshes the selected
/// location from the new list. Signing out forgets the catalogue and the selection, so a second account
/// in the same run never sees the first one's locks.
class ServersBloc : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(StatusNs::Status status READ status NOTIFY stateChanged)
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    Q_PROPERTY(bool hasSelectedServer READ hasSelectedServer NOTIFY stateChanged)
    /// The location of the next connect as an opaque value that QML hands back to the controllers (a
    /// `VpnServerEntity` in a QVariant), or an invalid QVariant when none is selected.
    Q_PROPERTY(QVariant selectedServer READ selectedServerValue NOTIFY stateChanged)
    /// Whether a catalogue has been loaded (it may be empty).
    Q_PROPERTY(bool hasCatalogue READ hasCatalogue NOTIFY stateChanged)

public:
    /// The application's controller, created on first use and sent `GetConnectedServer` at once.
    static ServersBloc &instance();
    static ServersBloc *create(QQmlEngine *, QJSEngine *);

    ServersBloc(VpnService &vpn, SessionStore &session, QObject *parent = nullptr);

    const ServersState &state() const { return m_state; }

    /// Sends an event: its handler starts at once and runs on without being awaited.
    void add(ServersEvent event);
    /// Runs an event's handler; completes when it has finished. Never throws.
    QCoro::Task<> handle(ServersEvent event);

    Q_INVOKABLE void getVpnServers() { add(GetVpnServers{}); }
    /// `SelectServer` with a location value; anything else is ignored.
    Q_INVOKABLE void selectServer(const QVariant &server);
    /// `SaveConnectedServer` with a location value; anything else is ignored.
    Q_INVOKABLE void saveConnectedServer(const QVariant &server);
    /// `DefaultServer` with the loaded catalogue, or an empty list when none is loaded.
    Q_INVOKABLE void defaultServer();

    /// The location in a value from QML, or nothing when it holds none.
    static std::optional<VpnServerEntity> serverOf(const QVariant &value);

    Status status() const { return m_state.status; }
    QString message() const { return m_state.message.value_or(QString()); }
    bool hasSelectedServer() const { return m_state.selectedServer.has_value(); }
    QVariant selectedServerValue() const;
    bool hasCatalogue() const { return m_state.vpnServers.has_value(); }

    // What the location lists show for the status: a loading view while the list is fetched, the list
    // once loaded, and for any other status (nothing asked yet, a failure) the error view with
    // `errorText`: the last failure's message, or "Something went wrong" without one.
    bool listLoading() const { return m_state.status == Status::Loading; }
    bool listFailed() const { return m_state.status != Status::Loading && m_state.status != Status::Success; }
    QString errorText() const { return m_state.message.value_or(QStringLiteral("Something went wrong")); }

Q_SIGNALS:
    void stateChanged();

private:
    void emitState(const ServersState::Changes &changes);

    QCoro::Task<> onGetVpnServers();
    QCoro::Task<> onDefaultServer(QList<VpnServerEntity> servers);
    QCoro::Task<> onSelectServer(VpnServerEntity server);
    QCoro::Task<> onSaveConnectedServer(VpnServerEntity server);
    QCoro::Task<> onGetConnectedServer();

    /// What the catalogue's locks depend on.
    struct Account
    {
        bool signedIn = false;
        std::string userId;
        std::string entitlements;
        friend bool operator==(const Account &, const Account &) = default;
    };
    Account currentAccount() const;
    void onSessionChanged();

    VpnService &m_vpn;
    SessionStore &m_session;
    ServersState m_state;
    Account m_account;
};
