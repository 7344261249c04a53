/*
 * Funnels user actions and service signals through `add` into `handle`, whose handlers reduce them
 * to one state through `emitState`. A handler waiting on the service can find the state changed by
 * other events when it resumes, so each passes just the fields it means to change. Stages, figures
 * and session ends arrive once `StartVpnTracking` has been handled. The getters at the end derive
 * display values from the state, and the split tunnel note also asks the service.
 */
#include "features/home/presentation/home_bloc.h"

#include "core/helpers/bytes.h"
#include "core/services/analytics/telemetry_service.h"
#include "core/services/vpn/connection_notices.h"
#include "core/services/vpn/vpn_service.h"
#include "features/home/presentation/home_log.h"
#include "widgets/brand_style.h"

#include <QJSEngine>
#include <QQmlEngine>

// Defined once for the feature: the disclosure prompt logs to the same category through the shared
// declaration, and a second definition would clash at link time.
Q_LOGGING_CATEGORY(lcHome, "quorvel.home")

namespace {

// Takes the getter as a member pointer so that the byte and rate properties share one check.
// Without a snapshot, or without that figure in it, the result is an invalid QVariant, which QML
// sees as undefined; a real zero stays 0.
QVariant figure(const std::optional<VpnStatus> &status,
                const std::optional<qint64> &(VpnStatus::*field)() const)
{
    if (!status || !((*status).*field)())
        return {};
    return QVariant::fromValue(*((*status).*field)());
}

QString rateText(const std::optional<VpnStatus> &status,
                 const std::optional<qint64> &(VpnStatus::*field)() const)
{
    // A missing rate gives the dash, but a rate of 0 is present and is still formatted as a
    // number.
    if (!status || !((*status).*field)())
        return QStringLiteral("—");
    return Helpers::bytes(double(*((*status).*field)())) + QStringLiteral("/s");
}

} // namespace

const QString HomeBloc::UnexpectedConnectFailure =
    QStringLiteral("The VPN could not be connected. Please try again.");
const QString HomeBloc::SplitTunnelNote =
    QStringLiteral("This location carries only its own networks; other traffic goes outside the tunnel.");
const QString HomeBloc::BlockedMessage =
    QStringLiteral("Connection lost. Internet traffic is blocked until you reconnect or disconnect.");

HomeBloc &HomeBloc::instance()
{
    static HomeBloc bloc(VpnService::instance());
    return bloc;
}

HomeBloc *HomeBloc::create(QQmlEngine *, QJSEngine *)
{
    HomeBloc &bloc = instance();
    // The object is a static, so the QML engine must not take ownership and delete it.
    QJSEngine::setObjectOwnership(&bloc, QJSEngine::CppOwnership);
    return &bloc;
}

void HomeBloc::disconnectVpn()
{
    // Marked before the event is sent, because `add` runs the handler at once and the stop may
    // already be under way when it returns.
    ConnectionNotices::markWindowControl();
    add(DisconnectVpn{});
}

void HomeBloc::connectVpn(const QVariant &server)
{
    // Compares the exact type instead of trying a conversion, so a null or undefined from QML
    // falls to the branch without a location.
    if (server.metaType() == QMetaType::fromType<VpnServerEntity>())
        add(ConnectVpn{server.value<VpnServerEntity>()});
    else
        add(ConnectVpn{});
}

int HomeBloc::toneOf(VpnStage stage)
{
    if (stage == VpnStage::connected)
        return ChipTone::Accent;
    if (isBusy(stage))
        return ChipTone::Warn;
    if (stage == VpnStage::error || stage == VpnStage::denied || stage == VpnStage::blocked)
        return ChipTone::Danger;
    return ChipTone::Neutral;
}

HomeBloc::HomeBloc(VpnService &vpn, QObject *parent)
    : QObject(parent)
    , m_vpn(vpn)
{
}

HomeBloc::~HomeBloc()
{
    // The base destructor would also drop these connections, but only after `m_state` and the
    // other members are gone; cutting them here keeps a late service signal away from destroyed
    // members.
    QObject::disconnect(m_statusSubscription);
    QObject::disconnect(m_stageSubscription);
    QObject::disconnect(m_endSubscription);
}

Json HomeBloc::_serverProperties(const std::optional<VpnServerEntity> &server)
{
    // Starts as an empty object because a default `Json` would be null, and a connect without a
    // location is to report {}.
    Json properties = Json::object();
    if (server) {
        properties["serverId"] = server->id().toStdString();
        properties["country"] = server->countryCode().toStdString();
    }
    return properties;
}

Json HomeBloc::sessionServerProperties() const
{
    // Reads the location from the running session and not from the request, so a connect that left
    // the choice to the panel can still be reported with a location.
    const std::optional<TunnelSession> &session = m_vpn.currentSession();
    return _serverProperties(session ? std::optional<VpnServerEntity>(session->server()) : std::nullopt);
}

void HomeBloc::track(const QString &name, const Json &properties)
{
    // Started, not awaited: the queue catches its own failures.
    [[maybe_unused]] auto queued = TelemetryService::instance().track(name, properties);
}

// The one place that replaces the state. It merges the given fields over the state as it is now,
// so interleaved handlers do not undo each other's changes to other fields. The new state is
// stored before the signal, since listeners read it back through the getters. One signal notifies
// every property, which makes dropping an equal state worthwhile.
void HomeBloc::emitState(const HomeState::Changes &changes)
{
    HomeState next = m_state.copyWith(changes);
    if (next == m_state)
        return;
    m_state = std::move(next);
    Q_EMIT stateChanged();
}

// Dropping the task does not cancel it: the coroutine starts eagerly, runs to its first suspension
// before this returns, and keeps the moved event in its own frame.
void HomeBloc::add(HomeEvent event) { [[maybe_unused]] auto running = handle(std::move(event)); }

QCoro::Task<> HomeBloc::handle(HomeEvent event)
{
    if (std::holds_alternative<StartVpnTracking>(event)) {
        co_await onStartVpnTracking();
    } else if (std::holds_alternative<VpnConnectionStatus>(event)) {
        co_await onVpnConnectionStatus();
    } else if (const auto *status = std::get_if<TrackVpnStatus>(&event)) {
        emitState({.vpnStatus = status->status});
    } else if (const auto *stage = std::get_if<TrackVpnStage>(&event)) {
        co_await onTrackVpnStage(stage->stage);
    } else if (const auto *connect = std::get_if<ConnectVpn>(&event)) {
        co_await onConnectVpn(connect->server);
    } else if (const auto *disconnect = std::get_if<DisconnectVpn>(&event)) {
        co_await onDisconnectVpn(disconnect->how);
    } else if (const auto *ended = std::get_if<TrackVpnSessionEnded>(&event)) {
        // A leak block that is standing must stay visible, so the service's stage is asked before
        // settling on `disconnected`.
        emitState({.message = ended->message,
                   .status = Status::Error,
                   .vpnIsConnected = false,
                   .vpnStage = m_vpn.currentStage() == VpnStage::blocked ? VpnStage::blocked
                                                                         : VpnStage::disconnected});
    }
}

QCoro::Task<> HomeBloc::onStartVpnTracking()
{
    // Sent on every call, while the guards below connect each stream once; a doubled connection
    // would handle each signal twice. A connection handle that was never assigned tests false.
    add(VpnConnectionStatus{});
    if (!m_statusSubscription) {
        m_statusSubscription =
            QObject::connect(&m_vpn, &VpnService::statusStream, this,
                             [this](const VpnStatus &status) { add(TrackVpnStatus{status}); });
    }
    if (!m_endSubscription) {
        m_endSubscription =
            QObject::connect(&m_vpn, &VpnService::sessionEnded, this,
                             [this](const QString &message) { add(TrackVpnSessionEnded{message}); });
    }
    if (!m_stageSubscription) {
        m_stageSubscription = QObject::connect(&m_vpn, &VpnService::stageStream, this,
                                               [this](VpnStage stage) { add(TrackVpnStage{stage}); });
    }
    co_return;
}

QCoro::Task<> HomeBloc::onVpnConnectionStatus()
{
    bool connected = false;
    try {
        connected = co_await m_vpn.isConnected();
    } catch (const std::exception &e) {
        // A failed check says nothing about the tunnel, so the state shown so far is kept.
        qCWarning(lcHome) << "Home: connection check failed" << e.what();
        co_return;
    } catch (...) {
        qCWarning(lcHome) << "Home: connection check failed";
        co_return;
    }
    // The check answers only up or down, so the service's stage tells a block from a plain
    // disconnect. For example, false with the stage `blocked` gives `blocked`, and false with
    // `error` gives `disconnected`.
    const VpnStage stage = connected                                   ? VpnStage::connected
                           : m_vpn.currentStage() == VpnStage::blocked ? VpnStage::blocked
                                                                       : VpnStage::disconnected;
    emitState({.vpnIsConnected = connected, .vpnStage = stage});
}

QCoro::Task<> HomeBloc::onTrackVpnStage(VpnStage stage)
{
    if (stage == VpnStage::connected) {
        // Back from `disconnecting`, the stop did not happen: the same connection, not a new one.
        const VpnStage previous = this->stage();
        // From `preparing` the connection is reported; a repeated `connected`, or one the
        // connection check had already shown, is not. This has to run before `emitState`
        // overwrites the previous stage.
        if (previous != VpnStage::connected && previous != VpnStage::disconnecting)
            track(QStringLiteral("vpn.connected"), sessionServerProperties());
        emitState(
            {.status = Status::Success, .vpnIsConnected = true, .vpnStage = stage, .clearMessage = true});
    } else {
        // Message and status are left alone, so a failure set by another handler survives the
        // stage that follows it.
        emitState({.vpnIsConnected = false, .vpnStage = stage});
    }
    co_return;
}

QCoro::Task<> HomeBloc::onConnectVpn(std::optional<VpnServerEntity> server)
{
    track(QStringLiteral("vpn.tunnel_requested"), _serverProperties(server));
    // Emitted before the first wait, so the screen reacts at once and an old failure is gone
    // before the new attempt can end.
    emitState({.status = Status::Loading, .vpnStage = VpnStage::preparing, .clearMessage = true});

    // Filled in the catch blocks and handled after them; both still empty means that the connect
    // call succeeded.
    std::optional<VpnConnectionException> refusal;
    std::optional<QString> unexpected;
    try {
        co_await m_vpn.connect(server);
    } catch (const VpnConnectionException &e) {
        refusal = e;
    } catch (const std::exception &e) {
        unexpected = QString::fromUtf8(e.what());
    } catch (...) {
        unexpected = QStringLiteral("unknown error");
    }

    if (refusal) {
        Json properties = _serverProperties(server);
        if (!refusal->code().isEmpty())
            properties["code"] = refusal->code().toStdString();
        track(QStringLiteral("vpn.failed"), properties);
        // A refused authorisation ends in `denied`, which the service has published.
        // The service has published `denied` for a refused authorisation, `blocked` when the block it
        // found stays.
        const VpnStage current = m_vpn.currentStage();
        // `denied` and `blocked` are kept, while a current stage of `preparing`, for example,
        // becomes `error`, so a refusal does not leave a stage of work in progress on screen.
        const VpnStage stage =
            current == VpnStage::denied || current == VpnStage::blocked ? current : VpnStage::error;
        HomeState::Changes changes{.message = refusal->message(),
                                   .status = Status::Error,
                                   .vpnIsConnected = false,
                                   .vpnStage = stage};
        // An absent code adds no change here, because the clear at the start has already emptied
        // the field.
        if (!refusal->code().isEmpty())
            changes.errorCode = refusal->code();
        emitState(changes);
    } else if (unexpected) {
        // The technical detail goes to the log, and the user gets the fixed text.
        qCWarning(lcHome).noquote() << "Home: connect failed" << *unexpected;
        emitState({.message = UnexpectedConnectFailure,
                   .status = Status::Error,
                   .vpnIsConnected = false,
                   .vpnStage = VpnStage::error});
    } else {
        // Stage and `vpnIsConnected` are not set here: they follow the stage stream, which may not
        // have delivered `connected` yet or may have moved on.
        emitState({.status = Status::Success});
    }
}

QCoro::Task<> HomeBloc::onDisconnectVpn(TunnelStop how)
{
    // Reported before the stop, while the session that supplies the location is still there.
    // Cancelling an attempt that never reached `connected` reports nothing.
    if (m_state.vpnStage == VpnStage::connected)
        track(QStringLiteral("vpn.disconnected"), sessionServerProperties());
    // Remembered now because the next step overwrites the stage, and a failed stop needs to know
    // which one to return to.
    const bool fromBlocked = m_state.vpnStage == VpnStage::blocked;
    emitState({.vpnStage = VpnStage::disconnecting});
    const VpnDisconnectResult result = co_await m_vpn.disconnect(how);
    if (result.down) {
        // A default `VpnStatus` resets the figures; passing nullopt would mean "unchanged" and
        // leave the last snapshot on screen. The stage is asked for because a stop can keep the
        // leak block.
        emitState({.vpnIsConnected = false,
                   .vpnStatus = VpnStatus(),
                   .vpnStage = m_vpn.currentStage() == VpnStage::blocked ? VpnStage::blocked
                                                                         : VpnStage::disconnected});
        co_return;
    }
    // No tunnel was up before this stop, so its failure returns to `blocked` and not to
    // `connected`.
    if (fromBlocked) {
        emitState({.message = result.message, .status = Status::Error, .vpnStage = VpnStage::blocked});
        co_return;
    }
    // The tunnel is still up: the screen says so, and why, instead of "Not Connected".
    emitState({.message = result.message,
               .status = Status::Error,
               .vpnIsConnected = true,
               .vpnStage = VpnStage::connected});
}

QString HomeBloc::blockedMessage() const
{
    if (!blocked())
        return {};
    // The state has no flag for a session ended by the panel, so it is recognised by its text;
    // other messages, such as that of a failed stop, give way to the fixed one.
    return message() == VpnService::SessionEndedByPanel ? message() : BlockedMessage;
}

QString HomeBloc::splitTunnelNote() const
{
    // The connection check can set `connected` by itself, so the session is tested too before the
    // service is asked what it carries.
    return stage() == VpnStage::connected && m_vpn.currentSession() && !m_vpn.carriesAllTraffic()
               ? SplitTunnelNote
               : QString();
}

QString HomeBloc::duration() const
{
    // Without a snapshot a default one supplies the text, so it reads the same before the first
    // connection as after a disconnect.
    return m_state.vpnStatus ? m_state.vpnStatus->duration() : VpnStatus().duration();
}

QVariant HomeBloc::rxBytes() const { return figure(m_state.vpnStatus, &VpnStatus::rxBytes); }

QVariant HomeBloc::txBytes() const { return figure(m_state.vpnStatus, &VpnStatus::txBytes); }

QVariant HomeBloc::rxRate() const { return figure(m_state.vpnStatus, &VpnStatus::rxRate); }

QVariant HomeBloc::txRate() const { return figure(m_state.vpnStatus, &VpnStatus::txRate); }

QString HomeBloc::downloadText() const { return rateText(m_state.vpnStatus, &VpnStatus::rxRate); }

QString HomeBloc::uploadText() const { return rateText(m_state.vpnStatus, &VpnStatus::txRate); }
