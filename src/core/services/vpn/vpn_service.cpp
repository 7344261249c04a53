#include "core/services/vpn/vpn_service.h"

#include "core/network/host_addresses.h"
#include "core/services/vpn/leak_ruleset.h"
#include "core/services/vpn/vpn_log.h"
#include "core/services/vpn/wireguard_linux.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

#include <coroutine>

using namespace std::chrono;

/// The wait for the system's acknowledgement of a new tunnel: the first stage published from its
/// creation on that is not `preparing`, or nothing when the time-out passes first. It listens from the
/// moment it is made, so a stage published before anyone awaits it is not missed.
class VpnService::Acknowledgement
{
public:
    Acknowledgement(VpnService &service, VpnClock &clock, milliseconds timeout)
    {
        QObject::connect(&service, &VpnService::stageStream, &m_context, [this](VpnStage stage) {
            if (stage != VpnStage::preparing)
                settle(stage);
        });
        m_timer = clock.start(timeout, false, [this] { settle(std::nullopt); });
    }

    /// Awaiting it answers the acknowledging stage, or nothing after the time-out.
    struct Awaiter
    {
        Acknowledgement *acknowledgement;
        bool await_ready() const noexcept { return acknowledgement->m_settled; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { acknowledgement->m_waiter = waiter; }
        std::optional<VpnStage> await_resume() const noexcept { return acknowledgement->m_stage; }
    };
    Awaiter wait() { return Awaiter{this}; }

private:
    void settle(std::optional<VpnStage> stage)
    {
        if (m_settled)
            return;
        m_settled = true;
        m_stage = stage;
        QObject::disconnect(&m_context, nullptr, nullptr, nullptr);
        // Resumed from the event loop: the publisher of the stage finishes its own work first.
        if (const std::coroutine_handle<> waiter = std::exchange(m_waiter, {}))
            QMetaObject::invokeMethod(
                &m_context, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }

    QObject m_context;
    std::unique_ptr<VpnTimer> m_timer;
    bool m_settled = false;
    std::optional<VpnStage> m_stage;
    std::coroutine_handle<> m_waiter;
};

/// Counts a running operation for as long as it lives (also when the operation throws).
struct VpnService::Running
{
    explicit Running(int &count)
        : m_count(count)
    {
        ++m_count;
    }
    ~Running() { --m_count; }
    Running(const Running &) = delete;
    Running &operator=(const Running &) = delete;
    int &m_count;
};

namespace {

const QString CannotStart = QStringLiteral("The VPN could not be started on this device.");
const QString PermissionRefused = QStringLiteral("Permission to configure a VPN was refused.");
const QString NotAcknowledged =
    QStringLiteral("The system did not start the VPN within 20 seconds. Check that WireGuard is installed "
                   "(wireguard-tools, and wireguard-go where the kernel has no WireGuard).");
/// Longest system reason shown to the user; the log keeps the whole text.
constexpr qsizetype MaxReasonLength = 300;

QString errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Failure &failure) {
        return failure.message();
    } catch (const ProcessError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

/// The system's reason in one line for the user: the last line that says something (wg-quick echoes
/// each command it runs as "[#] ..." before the error), with its white space folded.
QString oneLineReason(const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype index = lines.size() - 1; index >= 0; --index) {
        const QString folded = lines.at(index).simplified();
        if (folded.isEmpty() || folded.startsWith(QLatin1String("[#]")))
            continue;
        return folded.size() > MaxReasonLength ? folded.left(MaxReasonLength - 1) + QChar(0x2026) : folded;
    }
    return {};
}

bool isAuthorisationRefusal(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TunnelAuthorisationRefused &) {
        return true;
    } catch (...) {
        return false;
    }
}

/// Awaits `work`; a failure only becomes the log line `what` with the error.
template<class T> QCoro::Task<> awaitLogged(QCoro::Task<T> work, const char *what)
{
    std::exception_ptr error;
    try {
        co_await std::move(work);
    } catch (...) {
        error = std::current_exception();
    }
    if (error)
        qCWarning(lcVpn).noquote() << what << errorText(error);
}

} // namespace

namespace {
TunnelBackend *instanceBackend = nullptr;
}

void VpnService::useBackendForInstance(TunnelBackend *backend) { instanceBackend = backend; }

VpnService &VpnService::instance()
{
    static SystemVpnClock clock;
    static WireGuardEngine engine(instanceBackend ? *instanceBackend : WireGuardLinux::instance());
    static VpnService service(engine, TunnelApi::instance(), DeviceStats::instance(), clock);
    return service;
}

const QString VpnService::StopRefused =
    QStringLiteral("Permission to stop the VPN was refused, so it is still connected.");
const QString VpnService::StopFailed = QStringLiteral("The VPN could not be stopped and is still connected.");
const QString VpnService::BlockNotLifted =
    QStringLiteral("The block could not be lifted, so internet traffic is still blocked.");
const QString VpnService::SessionEndedByPanel =
    QStringLiteral("The server ended this session. Connect again to continue.");

VpnService::VpnService(WireGuardEngine &engine, TunnelApi &api, DeviceStats &stats, VpnClock &clock,
                       QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_api(api)
    , m_clock(clock)
    , m_meter(stats, clock)
{
    qRegisterMetaType<VpnStage>();
    qRegisterMetaType<VpnStatus>();
    QObject::connect(&m_engine, &WireGuardEngine::stageStream, this, &VpnService::_onStageChanged);
    QObject::connect(&m_meter, &TrafficMeter::status, this, &VpnService::statusStream);
    // Started, not awaited: the status does not wait for the system's answer.
    QObject::connect(&m_meter, &TrafficMeter::ticked, this,
                     [this] { [[maybe_unused]] auto check = _checkLink(); });
}

VpnService::~VpnService() = default;

QString VpnService::_explain(const Failure &failure)
{
    const QString &code = failure.code();
    if (code == QLatin1String("DEVICE_LIMIT_REACHED"))
        return QStringLiteral("You've reached the device limit for your plan. Remove a device or upgrade to "
                              "connect this one.");
    if (code == QLatin1String("PREMIUM_REQUIRED"))
        return QStringLiteral("This location is part of Premium. Upgrade to connect.");
    if (code == QLatin1String("NO_SERVER_AVAILABLE"))
        return QStringLiteral("No server is available right now. Try another location.");
    if (code == QLatin1String("PROTOCOL_UNSUPPORTED"))
        return QStringLiteral("This server can't be used on your current plan.");
    if (code == QLatin1String("PROVISIONING_FAILED"))
        return QStringLiteral("The tunnel couldn't be set up. Please try again.");
    return failure.message();
}

QCoro::Task<> VpnService::_prepareEngine()
{
    if (m_engineReady)
        co_return;
    co_await m_engine.initialize();
    m_engineReady = true;
}

QCoro::Task<> VpnService::initialize()
{
    std::exception_ptr error;
    // The stages the engine finds on the system now (reported while it initialises, or read after)
    // describe a tunnel left up by an earlier run.
    m_takingOver = true;
    try {
        if (m_permission.granted()) {
            co_await _prepareEngine();
            _onStageChanged(m_engine.stage());
            // A block an earlier run left without its link (the client was killed): it still holds
            // traffic, and the user needs the way out it offers.
            if (m_stage != VpnStage::connected && m_engine.blockInstalled())
                _onStageChanged(VpnStage::blocked);
        }
    } catch (...) {
        error = std::current_exception();
    }
    m_takingOver = false;
    if (error)
        qCWarning(lcVpn).noquote() << "VPN: engine initialization failed" << errorText(error);
}

QCoro::Task<TunnelSession> VpnService::connect(std::optional<VpnServerEntity> server)
{
    if (server && server->locked())
        throw VpnConnectionException(QStringLiteral("This server is not included in your plan."),
                                     QStringLiteral("FORBIDDEN"));
    const Running running(m_operations);
    // A disconnect still on its way (a location switch sends one just before) ends first: it releases
    // the panel's tunnel when its link is gone, and that must not be the tunnel provisioned below.
    while (m_disconnects > 0)
        co_await qCoro(this, &VpnService::disconnectFinished);
    // A block already there (a switch, a reconnect from `blocked`) is the user's protection from before
    // this attempt: a failed attempt leaves it as it found it.
    m_blockBeforeConnect = m_engine.blockInstalled();
    _emitStage(VpnStage::waitingConnection);

    const bool permitted = co_await m_permission.request();
    if (!permitted) {
        _emitStage(VpnStage::denied);
        throw VpnConnectionException(PermissionRefused);
    }

    std::exception_ptr prepareError;
    try {
        co_await _prepareEngine();
    } catch (...) {
        prepareError = std::current_exception();
    }
    if (prepareError) {
        qCWarning(lcVpn).noquote() << "VPN: engine initialization failed" << errorText(prepareError);
        _emitStage(VpnStage::error);
        throw VpnConnectionException(CannotStart);
    }

    _emitStage(VpnStage::preparing);

    std::optional<QString> serverId;
    if (server)
        serverId = server->id();
    std::optional<TunnelSession> provisioned;
    std::exception_ptr unreadable;
    try {
        provisioned = co_await m_api.provision(serverId);
    } catch (const Failure &failure) {
        _emitStage(VpnStage::error);
        if (failure.isApi())
            throw VpnConnectionException(_explain(failure), failure.code());
        throw VpnConnectionException(failure.message());
    } catch (...) {
        unreadable = std::current_exception();
    }
    if (unreadable) {
        // The panel answered, so it may well hold a tunnel that its answer failed to describe.
        qCWarning(lcVpn).noquote() << "VPN: unreadable provisioning answer, releasing it"
                                   << errorText(unreadable);
        [[maybe_unused]] auto release =
            awaitLogged(m_api.disconnect(), "VPN: releasing the panel session failed");
        std::rethrow_exception(unreadable);
    }

    if (!provisioned->isUsable()) {
        _emitStage(VpnStage::error);
        throw VpnConnectionException(
            QStringLiteral("The panel did not return a usable tunnel configuration."),
            QStringLiteral("PROVISIONING_FAILED"));
    }
    const TunnelSession session = *provisioned;
    const std::optional<TunnelSession> previous = m_session;
    m_session = session;

    // Behind a block, names cannot be looked up until the tunnel is up: the addresses pinned while the
    // last one ran stay.
    if (!m_blockBeforeConnect)
        co_await _pinPanel();

    // Listening starts before the engine does, so no stage of the start is missed.
    auto acknowledgement = std::make_unique<Acknowledgement>(*this, m_clock, AcknowledgementTimeout);

    std::exception_ptr startError;
    try {
        co_await m_engine.connect(session.config(), session.endpoint());
    } catch (...) {
        startError = std::current_exception();
    }
    if (startError) {
        qCWarning(lcVpn).noquote() << "VPN: engine refused to start" << errorText(startError);
        acknowledgement.reset();
        if (isAuthorisationRefusal(startError)) {
            co_await _abandon(VpnStage::denied, false, previous);
            throw VpnConnectionException(PermissionRefused);
        }
        co_await _abandon(VpnStage::error, false, previous);
        const QString reason = oneLineReason(errorText(startError));
        throw VpnConnectionException(reason.isEmpty() ? CannotStart
                                                      : CannotStart + QLatin1Char(' ') + reason);
    }

    const std::optional<VpnStage> acknowledged = co_await acknowledgement->wait();
    if (!acknowledged) {
        qCWarning(lcVpn) << "VPN: the OS never acknowledged the tunnel";
        co_await _abandon(VpnStage::error, true, previous);
        throw VpnConnectionException(NotAcknowledged);
    }
    if (*acknowledged == VpnStage::denied) {
        co_await _abandon(VpnStage::denied, true, previous);
        throw VpnConnectionException(PermissionRefused);
    }
    // Again through the tunnel, which may answer differently; started, not awaited.
    [[maybe_unused]] auto pin = [](QPointer<VpnService> self) -> QCoro::Task<> {
        const bool changed = co_await self->_pinPanel();
        if (self && changed && self->m_stage == VpnStage::connected)
            co_await self->m_engine.reblock();
    }(QPointer<VpnService>(this));
    co_return session;
}

QCoro::Task<> VpnService::_abandon(VpnStage stage, bool started, std::optional<TunnelSession> previous)
{
    if (m_stage != stage)
        _emitStage(stage);
    // A start that threw brought up nothing of its own: a link that is up now is an earlier one, left
    // alone (stopping it would only ask for authorisation again). After a start that completed, the
    // link is this attempt's.
    bool linkUp = false;
    try {
        linkUp = co_await m_engine.isConnected();
    } catch (const std::exception &e) {
        qCWarning(lcVpn) << "VPN: cannot tell whether the tunnel link is up" << e.what();
    }
    if (linkUp && started) {
        const TunnelStopOutcome stop = co_await m_engine.disconnect(TunnelStop::KeepBlock);
        linkUp = !stop.linkGone;
    }
    if (linkUp) {
        // The panel's tunnel stays while a link is up; an earlier link keeps its own session.
        if (!started)
            m_session = previous;
        co_return;
    }
    // Clocks that still run were timing a link that is gone.
    if (clocksRunning())
        _stopSessionClocks();
    if (m_engine.blockInstalled()) {
        if (m_blockBeforeConnect && m_blockOnDrop)
            _onStageChanged(VpnStage::blocked);
        else
            co_await m_engine.unblock();
    }
    // Started, not awaited: the caller's failure does not wait for the panel.
    [[maybe_unused]] auto release = _releaseTunnel();
}

QCoro::Task<VpnDisconnectResult> VpnService::disconnect(TunnelStop how)
{
    const Running running(m_operations);
    ++m_disconnects;
    VpnDisconnectResult result;
    if (m_stage == VpnStage::blocked) {
        // No link to stop: the block is all there is.
        if (how == TunnelStop::LiftBlock) {
            if (co_await m_engine.unblock()) {
                _onStageChanged(VpnStage::disconnected);
            } else {
                result.down = false;
                result.message = BlockNotLifted;
            }
        }
        --m_disconnects;
        QMetaObject::invokeMethod(this, &VpnService::disconnectFinished, Qt::QueuedConnection);
        co_return result;
    }
    const TunnelStopOutcome stop = co_await m_engine.disconnect(how);
    if (stop.linkGone) {
        co_await _releaseTunnel();
    } else {
        // The tunnel is still up, so it is still the connected one (the engine's stage may not have
        // come back if the system could not be asked).
        _onStageChanged(VpnStage::connected);
        const QString reason = oneLineReason(stop.error);
        result.down = false;
        result.message = stop.denied || reason.isEmpty() ? (stop.denied ? StopRefused : StopFailed)
                                                         : StopFailed + QLatin1Char(' ') + reason;
    }
    --m_disconnects;
    // From the event loop: whoever awaited this disconnect sees its result before a waiting connect
    // publishes its first stage.
    QMetaObject::invokeMethod(this, &VpnService::disconnectFinished, Qt::QueuedConnection);
    co_return result;
}

bool VpnService::carriesAllTraffic() const
{
    if (!m_session)
        return false;
    const QByteArray config = m_session->config().toUtf8();
    return LeakRuleset::scopeOf(std::string_view(config.constData(), size_t(config.size())))
        .carriesAllTraffic();
}

QCoro::Task<> VpnService::heartbeatNow()
{
    if (clocksRunning())
        co_await _sendHeartbeat(false);
}

QCoro::Task<> VpnService::afterResume()
{
    const QPointer<VpnService> self(this);
    co_await _checkLink();
    if (self)
        co_await heartbeatNow();
}

QCoro::Task<bool> VpnService::isConnected()
{
    const bool connected = co_await m_engine.isConnected();
    co_return connected;
}

QCoro::Task<> VpnService::_releaseTunnel()
{
    m_session.reset();
    co_await awaitLogged(m_api.disconnect(), "VPN: releasing the panel session failed");
}

void VpnService::_emitStage(VpnStage stage)
{
    m_stage = stage;
    Q_EMIT stageStream(stage);
}

void VpnService::_onStageChanged(VpnStage stage)
{
    if (stage == m_stage)
        return;
    const VpnStage previous = m_stage;
    _emitStage(stage);
    if (stage == VpnStage::connected) {
        // Back from a stop that did not happen: the same tunnel, timed by the same clocks.
        if (!(previous == VpnStage::disconnecting && clocksRunning()))
            _startSessionClocks(m_takingOver);
    } else if (stage == VpnStage::disconnected || stage == VpnStage::denied || stage == VpnStage::error
               || stage == VpnStage::blocked) {
        _stopSessionClocks();
    }
}

QCoro::Task<> VpnService::_checkLink()
{
    if (m_linkCheckRunning || m_operations > 0 || !clocksRunning())
        co_return;
    m_linkCheckRunning = true;
    const quint64 generation = m_sessionGeneration;
    const QPointer<VpnService> self(this);
    bool up = true;
    try {
        up = co_await m_engine.isConnected();
    } catch (const std::exception &e) {
        // Nothing to go on this time; the next tick asks again.
        qCDebug(lcVpn) << "VPN: link check failed" << e.what();
    }
    if (!self)
        co_return;
    m_linkCheckRunning = false;
    // A connect or disconnect that began meanwhile owns the link now.
    if (up || generation != m_sessionGeneration || m_operations > 0 || !clocksRunning())
        co_return;
    qCWarning(lcVpn) << "VPN: the tunnel link is gone";
    const Running settling(m_operations);
    co_await _settleDrop();
    co_await _releaseTunnel();
}

QCoro::Task<> VpnService::_dropStaleTunnel()
{
    const Running running(m_operations);
    const TunnelStopOutcome stop = co_await m_engine.disconnect(TunnelStop::LiftBlock);
    if (stop.linkGone)
        m_session.reset();
}

void VpnService::_startSessionClocks(bool takenOver)
{
    m_heartbeatTimer.reset();
    ++m_sessionGeneration;
    m_meter.start();
    // The meter's first tick checks the link, which may already have found it gone and stopped the clocks.
    if (!clocksRunning())
        return;
    m_heartbeatTimer = m_clock.start(HeartbeatPeriod, true,
                                     [this] { [[maybe_unused]] auto heartbeat = _sendHeartbeat(false); });
    [[maybe_unused]] auto heartbeat = _sendHeartbeat(takenOver);
}

void VpnService::_stopSessionClocks()
{
    m_heartbeatTimer.reset();
    ++m_sessionGeneration;
    m_meter.stop();
}

QCoro::Task<> VpnService::_sendHeartbeat(bool takenOver)
{
    const quint64 generation = m_sessionGeneration;
    const QPointer<VpnService> self(this);
    std::optional<Failure> refused;
    try {
        co_await m_api.heartbeat();
    } catch (const Failure &failure) {
        refused = failure;
        qCWarning(lcVpn).noquote() << "VPN: heartbeat failed" << failure.message();
    } catch (const std::exception &e) {
        qCWarning(lcVpn).noquote() << "VPN: heartbeat failed" << e.what();
    }
    if (!refused || !refused->isApi() || !self || generation != m_sessionGeneration)
        co_return;
    // A tunnel the panel no longer knows (or, found at start-up, no longer lets this device use) carries
    // nothing: it comes down rather than pose as a connection.
    const int status = refused->statusCode();
    if (takenOver && (status == 404 || status == 401))
        qCWarning(lcVpn) << "VPN: the panel does not know the tunnel found at start-up; taking it down";
    if (status == 404) {
        if (!takenOver)
            qCWarning(lcVpn) << "VPN: the panel ended this session; taking the link down";
        co_await _endSessionForPanel();
    } else if (takenOver && status == 401) {
        co_await _dropStaleTunnel();
    }
}

QCoro::Task<> VpnService::_endSessionForPanel()
{
    const QPointer<VpnService> self(this);
    const Running running(m_operations);
    const TunnelStopOutcome stop = co_await m_engine.disconnect(TunnelStop::KeepBlock);
    if (!self || !stop.linkGone)
        co_return;
    // Nothing to release: the panel has ended the tunnel itself.
    m_session.reset();
    co_await _settleDrop();
    if (self)
        Q_EMIT sessionEnded(SessionEndedByPanel);
}

QCoro::Task<> VpnService::_settleDrop()
{
    if (m_engine.blockInstalled() && m_blockOnDrop) {
        _onStageChanged(VpnStage::blocked);
        co_return;
    }
    _onStageChanged(VpnStage::disconnected);
    if (m_engine.blockInstalled())
        co_await m_engine.unblock();
}

QCoro::Task<bool> VpnService::_pinPanel()
{
    const QPointer<VpnService> self(this);
    const HostAddresses panel = co_await resolveHostAddresses(m_api.panelUrl());
    if (!self || panel.addresses.isEmpty())
        co_return false;
    LeakBlockSettings settings = m_engine.leakBlockSettings();
    if (settings.panelAddresses == panel.addresses && settings.panelPort == panel.port)
        co_return false;
    settings.panelAddresses = panel.addresses;
    settings.panelPort = panel.port;
    m_engine.setLeakBlockSettings(std::move(settings));
    co_return true;
}

void VpnService::setAllowLan(bool allow)
{
    LeakBlockSettings settings = m_engine.leakBlockSettings();
    if (settings.allowLan == allow)
        return;
    settings.allowLan = allow;
    m_engine.setLeakBlockSettings(std::move(settings));
    // A block in place follows at once; started, not awaited.
    if (m_engine.blockInstalled()) {
        [[maybe_unused]] auto renew = m_engine.reblock();
    }
}
