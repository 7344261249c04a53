#pragma once

#include "core/models/vpn_server_entity.h"
#include "core/services/desktop/vpn_control.h"
#include "core/services/vpn/vpn_stage.h"

#include <QDateTime>

class HomeBloc;
class ServersBloc;
class SessionStore;
class VpnService;

/// The client as the desktop's other programs control it (through `ControlBus`), with the window's rules:
/// refusals, in order, are `NotSignedIn`, `DisclosureRequired` (the one-time disclosure is accepted only
/// in the window), `Busy` (a connect or disconnect is under way), `Unavailable` (the catalogue could not
/// be loaded), `UnknownLocation`, `AmbiguousLocation`, `Locked` (a premium location on a free account),
/// then `ConnectFailed` / `DisconnectFailed` with the screen's own message. A connect goes through the
/// home controller, so the window shows it as if it were made there, and a named location becomes the
/// selected and remembered one. Connected elsewhere, a connect switches (the leak block is kept between).
///
/// The status follows the VPN service: `statusChanged` on every stage and when the connected-since time
/// is first known.
class DesktopControl : public VpnControl
{
    Q_OBJECT

public:
    /// Over the application's controllers and services; created on first use.
    static DesktopControl &instance();

    DesktopControl(HomeBloc &home, ServersBloc &servers, VpnService &vpn, SessionStore &session,
                   QObject *parent = nullptr);

    QCoro::Task<std::optional<ControlRefusal>> connectTo(QString location) override;
    QCoro::Task<std::optional<ControlRefusal>> disconnect() override;
    ControlStatus status() const override;
    QCoro::Task<std::pair<QList<ControlLocation>, std::optional<ControlRefusal>>> locations() override;

    /// "Connect when Quorvel starts": `connectTo` the remembered location when signed in. A refusal is
    /// shown as an error toast (a failed connect shows on the home screen as any other); nothing is retried.
    QCoro::Task<> connectAtStart();

    static ControlLocation toControl(const VpnServerEntity &server);
    /// The stage's name as programs read it ("connected", "disconnected", …).
    static QString stageName(VpnStage stage);

private:
    /// The loaded catalogue, or loads it.
    QCoro::Task<std::pair<QList<VpnServerEntity>, std::optional<ControlRefusal>>> catalogue();
    std::optional<ControlRefusal> refusalBeforeAnything() const;

    HomeBloc &m_home;
    ServersBloc &m_servers;
    VpnService &m_vpn;
    SessionStore &m_session;
    /// The location of the connect under way, until it ends.
    std::optional<VpnServerEntity> m_target;
    std::optional<QDateTime> m_since;
};
