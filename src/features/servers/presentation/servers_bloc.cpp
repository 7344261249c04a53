/*
 * Turns events into state changes: an event goes through add to handle, which runs the matching
 * coroutine, and that one calls emitState with just the fields it changes. Handlers overlap and
 * share m_state, which is read afresh after a wait instead of being carried across it. A session
 * change either clears the state or, with a catalogue loaded, starts a reload. After a wait the
 * object may be gone, hence each handler that waits keeps a QPointer and tests it before touching
 * a member again.
 */
#include "features/servers/presentation/servers_bloc.h"

#include "core/helpers/sort_server_list.h"
#include "core/registry/service_locator.h"
#include "core/services/analytics/telemetry_service.h"
#include "core/services/vpn/vpn_service.h"
#include "core/store/session_store.h"
#include "features/servers/data/datasources/servers_log.h"
#include "features/servers/domain/usecases/get_connected_server_usecase.h"
#include "features/servers/domain/usecases/get_recommended_server_usecase.h"
#include "features/servers/domain/usecases/get_vpn_servers_usecase.h"
#include "features/servers/domain/usecases/save_connected_server_usecase.h"

#include <QJSEngine>
#include <QPointer>
#include <QQmlEngine>

ServersBloc &ServersBloc::instance()
{
    static ServersBloc *bloc = [] {
        static ServersBloc created(VpnService::instance(), SessionStore::instance());
        created.add(GetConnectedServer{});
        return &created;
    }();
    return *bloc;
}

ServersBloc *ServersBloc::create(QQmlEngine *, QJSEngine *)
{
    ServersBloc &bloc = instance();
    // The object has static storage, so the QML engine must not take ownership and delete it.
    QJSEngine::setObjectOwnership(&bloc, QJSEngine::CppOwnership);
    return &bloc;
}

ServersBloc::ServersBloc(VpnService &vpn, SessionStore &session, QObject *parent)
    : QObject(parent)
    , m_vpn(vpn)
    , m_session(session)
    , m_account(currentAccount())
{
    connect(&m_session, &SessionStore::changed, this, &ServersBloc::onSessionChanged);
}

ServersBloc::Account ServersBloc::currentAccount() const
{
    // Both strings are kept as JSON text so that they compare whatever their type; with no user
    // they stay empty, with a missing key they hold the text null.
    Account account;
    account.signedIn = m_session.isLoggedIn();
    if (const std::optional<Json> user = m_session.user()) {
        account.userId = user->value("id", Json()).dump();
        account.entitlements = user->value("entitlements", Json()).dump();
    }
    return account;
}

void ServersBloc::onSessionChanged()
{
    const Account account = currentAccount();
    if (account == m_account)
        return;
    // Must be worked out before m_account is overwritten. Signing in after being signed out counts
    // as a different user.
    const bool sameUser = account.signedIn && m_account.signedIn && account.userId == m_account.userId;
    m_account = account;
    if (!sameUser) {
        // Another account (or none): nothing of the last one's list or choice carries over. The home
        // screen loads the new account's catalogue when it opens.
        m_state = ServersState();
        Q_EMIT stateChanged();
        return;
    }
    // Same account, new entitlements: the panel's locks have changed under the list.
    if (m_state.vpnServers)
        add(GetVpnServers{});
}

std::optional<VpnServerEntity> ServersBloc::serverOf(const QVariant &value)
{
    if (value.metaType() != QMetaType::fromType<VpnServerEntity>())
        return std::nullopt;
    return value.value<VpnServerEntity>();
}

QVariant ServersBloc::selectedServerValue() const
{
    return m_state.selectedServer ? QVariant::fromValue(*m_state.selectedServer) : QVariant();
}

void ServersBloc::selectServer(const QVariant &server)
{
    if (std::optional<VpnServerEntity> entity = serverOf(server))
        add(SelectServer{*entity});
}

void ServersBloc::saveConnectedServer(const QVariant &server)
{
    if (std::optional<VpnServerEntity> entity = serverOf(server))
        add(SaveConnectedServer{*entity});
}

void ServersBloc::defaultServer()
{
    // The handler gets the list as it is now; a catalogue that arrives while it waits for the
    // recommendation is not used.
    add(DefaultServer{m_state.vpnServers.value_or(QList<VpnServerEntity>())});
}

void ServersBloc::emitState(const ServersState::Changes &changes)
{
    ServersState next = m_state.copyWith(changes);
    // A second Loading while one is current, for instance, sends no signal.
    if (next == m_state)
        return;
    m_state = std::move(next);
    Q_EMIT stateChanged();
}

void ServersBloc::add(ServersEvent event) { [[maybe_unused]] auto running = handle(std::move(event)); }

// The event is taken by value because a coroutine keeps its parameters in its own frame; a
// reference could dangle after the first wait.
QCoro::Task<> ServersBloc::handle(ServersEvent event)
{
    if (std::holds_alternative<GetVpnServers>(event))
        co_await onGetVpnServers();
    else if (auto *fallback = std::get_if<DefaultServer>(&event))
        co_await onDefaultServer(std::move(fallback->servers));
    else if (auto *select = std::get_if<SelectServer>(&event))
        co_await onSelectServer(std::move(select->server));
    else if (auto *save = std::get_if<SaveConnectedServer>(&event))
        co_await onSaveConnectedServer(std::move(save->server));
    else if (std::holds_alternative<GetConnectedServer>(event))
        co_await onGetConnectedServer();
}

QCoro::Task<> ServersBloc::onGetVpnServers()
{
    QPointer<ServersBloc> self(this);
    // Emitted before the first wait, so the status is already Loading when add returns.
    emitState({.status = Status::Loading});
    const Result<QList<VpnServerEntity>> result = co_await sl<GetVpnServersUseCase>().call(NoParams{});
    if (!self)
        co_return;
    // A failure leaves the loaded catalogue and the selection in place.
    if (result.isFailure()) {
        emitState({.message = result.failure().message(), .status = Status::Error});
        co_return;
    }
    ServersState::Changes changes{.status = Status::Success, .vpnServers = result.value()};
    // The selection follows the new list, so its lock is the panel's current word.
    if (const std::optional<VpnServerEntity> &selected = m_state.selectedServer) {
        // If the id is missing from the new list, the old selection stays; if it occurs twice, the
        // last entry wins.
        for (const VpnServerEntity &server : result.value()) {
            if (server.id() == selected->id())
                changes.selectedServer = server;
        }
    }
    emitState(changes);
}

QCoro::Task<> ServersBloc::onDefaultServer(QList<VpnServerEntity> servers)
{
    QPointer<ServersBloc> self(this);
    const Result<std::optional<VpnServerEntity>> recommended =
        co_await sl<GetRecommendedServerUseCase>().call(NoParams{});
    if (!self)
        co_return;
    // The panel's choice wins as it was sent, locked or not; a failed recommendation counts as none.
    if (!recommended.isFailure() && recommended.value()) {
        emitState({.selectedServer = *recommended.value()});
        co_return;
    }
    // first() needs a non-empty list; without one the selection stays as it is.
    if (servers.isEmpty())
        co_return;
    // Sorts the handler's own copy; the state's catalogue keeps the panel's order.
    Helpers::sortServerList(servers);
    emitState({.selectedServer = servers.first()});
}

QCoro::Task<> ServersBloc::onSelectServer(VpnServerEntity server)
{
    Json properties = Json::object();
    properties["serverId"] = server.id().toStdString();
    properties["country"] = server.countryCode().toStdString();
    [[maybe_unused]] auto queued =
        TelemetryService::instance().track(QStringLiteral("servers.selected"), properties);
    // Nothing is awaited, so the selection is in place when add returns. Picking the selected
    // location again is tracked but changes no state.
    emitState({.selectedServer = server});
    co_return;
}

QCoro::Task<> ServersBloc::onSaveConnectedServer(VpnServerEntity server)
{
    QPointer<ServersBloc> self(this);
    const Result<bool> result = co_await sl<SaveConnectedServerUseCase>().call(server);
    if (!self)
        co_return;
    if (result.isFailure()) {
        emitState({.message = result.failure().message(), .status = Status::Error});
        co_return;
    }
    emitState({.status = Status::Success});
}

QCoro::Task<> ServersBloc::onGetConnectedServer()
{
    QPointer<ServersBloc> self(this);
    bool up = false;
    // Unlike the use cases, whose failures arrive in a Result, this call has its exceptions caught
    // here. A failed check is logged and leaves the state alone; the catch blocks use no member,
    // so they need no test of self.
    try {
        up = co_await m_vpn.isConnected();
    } catch (const std::exception &e) {
        qCWarning(lcServers) << "Servers: connection check failed" << e.what();
        co_return;
    } catch (...) {
        qCWarning(lcServers) << "Servers: connection check failed";
        co_return;
    }
    if (!self || !up)
        co_return;
    const Result<std::optional<VpnServerEntity>> remembered =
        co_await sl<GetConnectedServerUseCase>().call(NoParams{});
    if (!self)
        co_return;
    if (remembered.isFailure()) {
        emitState({.message = remembered.failure().message(), .status = Status::Error});
        co_return;
    }
    // With nothing remembered the status still becomes Success and the selection is left as it
    // was.
    ServersState::Changes changes{.status = Status::Success};
    if (remembered.value())
        changes.selectedServer = *remembered.value();
    emitState(changes);
}
