#pragma once

#include "core/models/vpn_server_entity.h"
#include "core/services/vpn/location_switch.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class HomeBloc;
class ServersBloc;

/// The one way a screen starts a connect. The home screen's connect button and a tap on a location (the
/// locations panel, the servers page) both go through it, so the lock rule, remembering the location and
/// switching between locations live here and nowhere else (the VPN service keeps its own guard).
///
/// - `connectSelected`, the button: a locked selected location opens the premium gate ("server_lock")
///   and stops; then the disclosure the button asks for is awaited (false stops); then `ConnectVpn` with
///   the selected location, or none (the panel's choice), goes to the home controller, and a location is
///   remembered with `SaveConnectedServer`.
/// - `switchTo`, a tap on a location: a locked one opens the premium gate and answers false. Otherwise
///   `SelectServer` and `SaveConnectedServer` go to the servers controller; then, when a link may be up
///   (any stage but `disconnected`, `error`, `denied` and `blocked`), `DisconnectVpn` keeping the leak
///   block goes to the home controller at once and `ConnectVpn` with the location `SwitchDelay` later
///   whatever happens meanwhile (the screen that was tapped may be gone by then); with no link up,
///   `ConnectVpn` goes at once, so no privileged stop is asked for a tunnel that is not there. Answers true.
///   It never shows the disclosure. A tap while an earlier tap's connect is still waiting replaces that
///   connect: the last location tapped is the one connected to.
class ConnectFlow : public QObject, public LocationSwitch
{
    Q_OBJECT

public:
    /// Between the disconnect and the connect of a location switch.
    static constexpr std::chrono::milliseconds SwitchDelay{1000};

    /// Asks the user to accept the one-time disclosure; answers whether they did.
    using Disclosure = std::function<QCoro::Task<bool>()>;

    /// The application's flow, over the application's home and servers controllers; created on first use.
    static ConnectFlow &instance();

    ConnectFlow(HomeBloc &home, ServersBloc &servers, QObject *parent = nullptr);

    /// The connect button's connect (see the class); completes when it has sent what it sends. Nothing is
    /// sent when this flow goes away while the disclosure is open.
    QCoro::Task<> connectSelected(Disclosure disclosure);

    bool switchTo(const VpnServerEntity &server) override;

private:
    /// The lock rule: a locked location is never connected to from a screen; it opens the premium gate.
    static bool admits(const std::optional<VpnServerEntity> &server);

    HomeBloc &m_home;
    ServersBloc &m_servers;
    /// The connect of a switch, waiting for the link to be down.
    QTimer m_switchConnect;
    std::optional<VpnServerEntity> m_switchTarget;
};
