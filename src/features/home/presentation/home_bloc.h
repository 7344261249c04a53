#pragma once

#include "core/utils/json.h"
#include "features/home/presentation/home_event.h"
#include "features/home/presentation/home_state.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
class VpnService;

/// The controller behind every connect and disconnect control: turns the user's intent into calls on the
/// VPN service, mirrors its stage and status streams into one `HomeState`, keeps the last failure's
/// message and code, and reports the tunnel's life to telemetry ("vpn.tunnel_requested", "vpn.failed",
/// "vpn.connected", "vpn.disconnected").
///
/// Each event runs in its own asynchronous handler; handlers run concurrently and each derives its new
/// state from the state current when it emits. A state equal to the current one is dropped.
///
/// A connect that fails with anything other than a `VpnConnectionException` (an unreadable answer from
/// the panel) does not leave the controls busy: it ends like a refusal, in `status` error with
/// `UnexpectedConnectFailure` as the message, no code, and the stage `error`. A refusal whose
/// authorisation the system declined ends in the stage `denied`.
///
/// A disconnect that leaves the tunnel up (the system refused or failed to stop it) ends in `connected`
/// with `status` error and the service's message; otherwise it ends in `disconnected` with the idle
/// status.
class HomeBloc : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(StatusNs::Status status READ status NOTIFY stateChanged)
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    Q_PROPERTY(QString errorCode READ errorCode NOTIFY stateChanged)
    Q_PROPERTY(bool vpnIsConnected READ vpnIsConnected NOTIFY stateChanged)
    Q_PROPERTY(VpnStageNs::VpnStage vpnStage READ stage NOTIFY stateChanged)
    Q_PROPERTY(QString stageLabel READ stageLabel NOTIFY stateChanged)
    /// The window's title: "Quorvel" while not connected, otherwise "Quorvel — " and the stage's label, so
    /// the task bar and a screen reader's window list tell the tunnel's state.
    Q_PROPERTY(QString windowTitle READ windowTitle NOTIFY stateChanged)
    /// The stage chip's tone (a `ChipTone` value): connected accent, busy warn, error or denied danger,
    /// otherwise neutral.
    Q_PROPERTY(int stageTone READ stageTone NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    /// The leak block holds traffic after a lost link: the screen offers reconnecting and disconnecting.
    Q_PROPERTY(bool blocked READ blocked NOTIFY stateChanged)
    /// What the screen says under the chip while blocked; empty otherwise.
    Q_PROPERTY(QString blockedMessage READ blockedMessage NOTIFY stateChanged)
    /// While connected through a configuration that carries only its own networks: says that the rest
    /// goes outside the tunnel, unblocked. Empty otherwise.
    Q_PROPERTY(QString splitTunnelNote READ splitTunnelNote NOTIFY stateChanged)
    Q_PROPERTY(QString duration READ duration NOTIFY stateChanged)
    Q_PROPERTY(QVariant rxBytes READ rxBytes NOTIFY stateChanged)
    Q_PROPERTY(QVariant txBytes READ txBytes NOTIFY stateChanged)
    Q_PROPERTY(QVariant rxRate READ rxRate NOTIFY stateChanged)
    Q_PROPERTY(QVariant txRate READ txRate NOTIFY stateChanged)
    /// The rates as the live figures show them: `Helpers::bytes(rate)` + "/s", or "—" without one.
    Q_PROPERTY(QString downloadText READ downloadText NOTIFY stateChanged)
    Q_PROPERTY(QString uploadText READ uploadText NOTIFY stateChanged)

public:
    /// The message of a connect that failed with an error other than a `VpnConnectionException`.
    static const QString UnexpectedConnectFailure;
    /// What a blocked screen says, unless the panel ended the session (then its own message).
    static const QString BlockedMessage;
    static const QString SplitTunnelNote;

    /// The application's controller, over `VpnService::instance()`; created on first use.
    static HomeBloc &instance();
    static HomeBloc *create(QQmlEngine *, QJSEngine *);

    explicit HomeBloc(VpnService &vpn, QObject *parent = nullptr);
    ~HomeBloc() override;

    const HomeState &state() const { return m_state; }

    /// Sends an event: its handler starts at once and runs on without being awaited.
    void add(HomeEvent event);
    /// Runs an event's handler; completes when it has finished. Never throws.
    QCoro::Task<> handle(HomeEvent event);

    Q_INVOKABLE void startVpnTracking() { add(StartVpnTracking{}); }
    /// `ConnectVpn` with a location as the servers controller and the list models hand it out (a
    /// `VpnServerEntity` in a QVariant), or with none (the panel's choice) for anything else.
    Q_INVOKABLE void connectVpn(const QVariant &server = QVariant());
    /// `DisconnectVpn` from a control of the window.
    Q_INVOKABLE void disconnectVpn();

    /// Telemetry properties of a location: {"serverId", "country"}, or {} without one.
    static Json _serverProperties(const std::optional<VpnServerEntity> &server);

    Status status() const { return m_state.status; }
    QString message() const { return m_state.message.value_or(QString()); }
    QString errorCode() const { return m_state.errorCode.value_or(QString()); }
    bool vpnIsConnected() const { return m_state.vpnIsConnected; }
    QString stageLabel() const { return vpnStageLabel(stage()); }
    QString windowTitle() const
    {
        return stage() == VpnStage::disconnected ? QStringLiteral("Quorvel")
                                                 : QStringLiteral("Quorvel — ") + stageLabel();
    }
    int stageTone() const { return toneOf(stage()); }
    /// The chip tone of a stage.
    static int toneOf(VpnStage stage);
    bool busy() const { return isBusy(stage()); }
    bool blocked() const { return stage() == VpnStage::blocked; }
    QString blockedMessage() const;
    QString splitTunnelNote() const;
    QString duration() const;
    QVariant rxBytes() const;
    QVariant txBytes() const;
    QVariant rxRate() const;
    QVariant txRate() const;
    QString downloadText() const;
    QString uploadText() const;
    /// The stage the screens show: an absent one reads as `disconnected`.
    VpnStage stage() const { return m_state.vpnStage.value_or(VpnStage::disconnected); }

Q_SIGNALS:
    void stateChanged();

private:
    void emitState(const HomeState::Changes &changes);
    Json sessionServerProperties() const;
    void track(const QString &name, const Json &properties);

    QCoro::Task<> onStartVpnTracking();
    QCoro::Task<> onVpnConnectionStatus();
    QCoro::Task<> onTrackVpnStage(VpnStage stage);
    QCoro::Task<> onConnectVpn(std::optional<VpnServerEntity> server);
    QCoro::Task<> onDisconnectVpn(TunnelStop how);

    VpnService &m_vpn;
    HomeState m_state;
    QMetaObject::Connection m_statusSubscription;
    QMetaObject::Connection m_stageSubscription;
    QMetaObject::Connection m_endSubscription;
};
