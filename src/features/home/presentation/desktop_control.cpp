/*
 * Lets other desktop programs query and steer the VPN by way of the same controllers the window
 * uses. Requests are coroutines that answer with a refusal, or with nothing when the wish is met.
 * They await the home controller's handler and then read the VPN service's stage to learn the
 * outcome. Since the stage, the catalogue and this object itself may change during an await, each
 * is looked at again afterwards where it matters. Status is put together on demand from the
 * service's stage and session plus two remembered values, the connect target and the
 * connected-since time.
 */
#include "features/home/presentation/desktop_control.h"

#include "core/helpers/toast_notifications.h"
#include "core/registry/service_locator.h"
#include "core/services/vpn/vpn_disclosure.h"
#include "core/services/vpn/vpn_service.h"
#include "core/store/session_store.h"
#include "features/home/presentation/home_bloc.h"
#include "features/servers/domain/usecases/get_connected_server_usecase.h"
#include "features/servers/presentation/servers_bloc.h"

#include <QMetaEnum>
#include <QPointer>
#include <QUrl>

namespace {

ControlRefusal controlRefusal(const char *reason, const QString &message)
{
    return ControlRefusal{QString::fromLatin1(reason), message};
}

/// The window shows the location connected to, and the next start remembers it.
void remember(ServersBloc &servers, const VpnServerEntity &server)
{
    servers.add(SelectServer{server});
    servers.add(SaveConnectedServer{server});
}

ControlRefusal busyRefusal()
{
    return controlRefusal("Busy",
                          QStringLiteral("Quorvel is connecting or disconnecting. Try again in a moment."));
}

// Empty when the id is not in the list, so a remembered location that has left the catalogue falls
// back to the panel's choice.
std::optional<VpnServerEntity> byId(const QList<VpnServerEntity> &servers, const QString &id)
{
    for (const VpnServerEntity &server : servers) {
        if (server.id() == id)
            return server;
    }
    return std::nullopt;
}

} // namespace

DesktopControl &DesktopControl::instance()
{
    static DesktopControl control(HomeBloc::instance(), ServersBloc::instance(), VpnService::instance(),
                                  SessionStore::instance());
    return control;
}

DesktopControl::DesktopControl(HomeBloc &home, ServersBloc &servers, VpnService &vpn, SessionStore &session,
                               QObject *parent)
    : VpnControl(parent)
    , m_home(home)
    , m_servers(servers)
    , m_vpn(vpn)
    , m_session(session)
{
    connect(&m_vpn, &VpnService::stageStream, this, [this](VpnStage stage) {
        // A start time belongs to one connection. Dropping it here keeps the next connection from
        // showing the old one.
        if (stage != VpnStage::connected)
            m_since.reset();
        Q_EMIT statusChanged();
    });
    connect(&m_vpn, &VpnService::statusStream, this, [this](const VpnStatus &status) {
        // Status updates that carry the same start time are swallowed, so listeners are not woken
        // for them.
        if (status.connectedAt() != m_since) {
            m_since = status.connectedAt();
            Q_EMIT statusChanged();
        }
    });
}

ControlLocation DesktopControl::toControl(const VpnServerEntity &server)
{
    // A location without a city gets an empty string there, not a missing field.
    return ControlLocation{server.id(), server.city().value_or(QString()), server.countryName(),
                           server.name(), server.locked()};
}

QString DesktopControl::stageName(VpnStage stage)
{
    // The text is the enumerator's own name, so renaming a `VpnStage` value changes what other
    // programs read.
    return QString::fromLatin1(QMetaEnum::fromType<VpnStage>().valueToKey(int(stage)));
}

ControlStatus DesktopControl::status() const
{
    const VpnStage stage = m_vpn.currentStage();
    ControlStatus status;
    status.stage = stageName(stage);
    const std::optional<TunnelSession> &session = m_vpn.currentSession();
    // Disconnecting is included because the session being closed can still be described. It must
    // be tested before the busy branch, which describes a connect by its target instead.
    if (stage == VpnStage::connected || stage == VpnStage::disconnecting) {
        if (session) {
            status.location = session->server().location();
            // The endpoint is "host:port", or "[v6]:port".
            status.address = QUrl(QStringLiteral("udp://") + session->endpoint()).host();
        }
        if (m_since)
            status.since = m_since->toUTC().toString(Qt::ISODate);
    } else if (isBusy(stage) && m_target) {
        status.location = m_target->location();
    }
    return status;
}

std::optional<ControlRefusal> DesktopControl::refusalBeforeAnything() const
{
    if (!m_session.isLoggedIn())
        return controlRefusal("NotSignedIn",
                              QStringLiteral("Sign in to Quorvel first: open its window to sign in."));
    return std::nullopt;
}

QCoro::Task<std::pair<QList<VpnServerEntity>, std::optional<ControlRefusal>>> DesktopControl::catalogue()
{
    // No declarations inside conditions here: g++ 12 miscompiles them in coroutines.
    using Answer = std::pair<QList<VpnServerEntity>, std::optional<ControlRefusal>>;
    const QPointer<DesktopControl> self(this);
    // An empty optional means not loaded yet; a loaded but empty list counts as success and is not
    // fetched again. The handler is awaited, not queued with `add`, so the state below already
    // holds its result.
    if (!m_servers.state().vpnServers.has_value())
        co_await m_servers.handle(GetVpnServers{});
    Answer answer;
    // This answer has neither locations nor a refusal, so a caller that goes on to use members
    // must check its own pointer.
    if (!self)
        co_return answer;
    if (m_servers.state().vpnServers.has_value()) {
        answer.first = *m_servers.state().vpnServers;
    } else {
        answer.second = controlRefusal("Unavailable", m_servers.state().message.value_or(QStringLiteral(
                                                          "The locations could not be loaded.")));
    }
    co_return answer;
}

QCoro::Task<std::pair<QList<ControlLocation>, std::optional<ControlRefusal>>> DesktopControl::locations()
{
    std::pair<QList<ControlLocation>, std::optional<ControlRefusal>> answer;
    answer.second = refusalBeforeAnything();
    if (answer.second)
        co_return answer;
    const auto loaded = co_await catalogue();
    // After the await only locals and a static method are used, so no check that this object still
    // exists is needed.
    for (const VpnServerEntity &server : loaded.first)
        answer.first.append(toControl(server));
    answer.second = loaded.second;
    co_return answer;
}

// An empty answer means connected as asked, or that this object went away meanwhile. The location
// is taken by value because the coroutine can outlast the caller's string. Checks run from cheap
// to costly, and nothing is disconnected, selected or remembered until all of them have passed.
QCoro::Task<std::optional<ControlRefusal>> DesktopControl::connectTo(QString location)
{
    const QPointer<DesktopControl> self(this);
    const std::optional<ControlRefusal> signedOut = refusalBeforeAnything();
    if (signedOut)
        co_return signedOut;
    if (!VpnDisclosure::accepted()) {
        co_return controlRefusal(
            "DisclosureRequired",
            QStringLiteral("Connect once from the Quorvel window first: it explains what the VPN "
                           "does and asks you to agree."));
    }
    if (isBusy(m_vpn.currentStage()))
        co_return busyRefusal();

    const auto loaded = co_await catalogue();
    if (!self)
        co_return std::nullopt;
    if (loaded.second)
        co_return loaded.second;
    const QList<VpnServerEntity> &servers = loaded.first;

    std::optional<VpnServerEntity> target;
    if (location.trimmed().isEmpty()) {
        // The remembered location, as the panel describes it now; without one, the panel's choice.
        const Result<std::optional<VpnServerEntity>> remembered =
            co_await sl<GetConnectedServerUseCase>().call(NoParams{});
        if (!self)
            co_return std::nullopt;
        // Only the id is taken from the stored copy; the catalogue's entry supplies the rest, such
        // as whether it is locked now. A failed read leaves the target empty.
        if (!remembered.isFailure() && remembered.value())
            target = byId(servers, remembered.value()->id());
    } else {
        QList<ControlLocation> all;
        for (const VpnServerEntity &server : servers)
            all.append(toControl(server));
        const QList<ControlLocation> matches = matchLocations(all, location);
        if (matches.isEmpty())
            co_return controlRefusal("UnknownLocation",
                                     QStringLiteral("No location is called \"%1\".").arg(location));
        // Several matches are never settled by guessing. The refusal lists their ids, which tell
        // apart locations that share a city or country.
        if (matches.size() > 1) {
            QStringList names;
            for (const ControlLocation &match : matches)
                names.append(match.id);
            co_return controlRefusal("AmbiguousLocation",
                                     QStringLiteral("\"%1\" could be any of: %2.")
                                         .arg(location, names.join(QStringLiteral(", "))));
        }
        target = byId(servers, matches.first().id);
    }
    // Applies to the remembered location as well as a named one. An empty target passes, since the
    // panel then picks.
    if (target && target->locked()) {
        co_return controlRefusal("Locked",
                                 QStringLiteral("%1 is a premium location. Upgrade to Premium in the "
                                                "Quorvel window to connect to it.")
                                     .arg(target->location()));
    }

    // The stage is read afresh, as the awaits above gave it time to change.
    if (m_vpn.currentStage() == VpnStage::connected) {
        const std::optional<TunnelSession> &session = m_vpn.currentSession();
        // With no particular target any live tunnel will do, and a tunnel to the target itself is
        // left up. Connected to A, asking for A does nothing, while asking for B goes on to
        // switch.
        if (!target || (session && session->server().id() == target->id()))
            co_return std::nullopt;
        // A switch: the block stays between the two tunnels, as for a tap in the window.
        co_await m_home.handle(DisconnectVpn{TunnelStop::KeepBlock});
        if (!self)
            co_return std::nullopt;
        if (m_vpn.currentStage() == VpnStage::connected) {
            co_return controlRefusal("DisconnectFailed",
                                     m_home.state().message.value_or(VpnService::StopFailed));
        }
    }
    // Done only after the old tunnel is down, so a failed stop leaves the window's selection as it
    // was. It comes before the connect, so the location stays selected even if that fails.
    if (target)
        remember(m_servers, *target);
    // Set before the connect starts, so `status` can name the location while the stage is still
    // busy.
    m_target = target;
    // Built before the co_await: g++ 12 destroys a temporary made inside one twice.
    HomeEvent connectEvent = ConnectVpn{target};
    co_await m_home.handle(std::move(connectEvent));
    if (!self)
        co_return std::nullopt;
    m_target.reset();
    if (m_vpn.currentStage() == VpnStage::connected)
        co_return std::nullopt;
    co_return controlRefusal("ConnectFailed",
                             m_home.state().message.value_or(HomeBloc::UnexpectedConnectFailure));
}

QCoro::Task<std::optional<ControlRefusal>> DesktopControl::disconnect()
{
    const QPointer<DesktopControl> self(this);
    const VpnStage stage = m_vpn.currentStage();
    // `blocked` is not in this list, so it is not answered as already disconnected.
    if (stage == VpnStage::disconnected || stage == VpnStage::error || stage == VpnStage::denied)
        co_return std::nullopt;
    if (isBusy(stage))
        co_return busyRefusal();
    co_await m_home.handle(DisconnectVpn{});
    if (!self)
        co_return std::nullopt;
    const VpnStage after = m_vpn.currentStage();
    // Stricter than the check at the start: ending in `error` or `denied` after a stop counts as a
    // failure.
    if (after == VpnStage::disconnected)
        co_return std::nullopt;
    co_return controlRefusal("DisconnectFailed", m_home.state().message.value_or(VpnService::StopFailed));
}

QCoro::Task<> DesktopControl::connectAtStart()
{
    // Returns quietly, because `connectTo` would answer `NotSignedIn` and every signed-out start
    // would show a toast.
    if (!m_session.isLoggedIn())
        co_return;
    const std::optional<ControlRefusal> refused = co_await connectTo(QString());
    // The reason is matched as text, so it must stay equal to the one `connectTo` builds.
    if (refused && refused->reason != QLatin1String("ConnectFailed"))
        ToastNotifications::showErrorToast(refused->message, QStringLiteral("Not connected"));
}
