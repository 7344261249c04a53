/*
 * Runs lookups and publishes their progress as a single state: `add` starts a coroutine that goes
 * through loading to success or error, each step passing through `emitState`. `m_requests` numbers
 * the lookups, so only the newest may publish its outcome.
 */
#include "features/network_info/presentation/network_info_bloc.h"

#include "core/registry/service_locator.h"
#include "features/network_info/domain/usecases/get_network_info_usecase.h"

#include <QJSEngine>
#include <QPointer>
#include <QQmlEngine>

NetworkInfoBloc &NetworkInfoBloc::instance()
{
    static NetworkInfoBloc bloc(nullptr);
    return bloc;
}

NetworkInfoBloc *NetworkInfoBloc::create(QQmlEngine *, QJSEngine *)
{
    NetworkInfoBloc &bloc = instance();
    // The bloc is a static object, so the QML engine must not take ownership and delete it.
    QJSEngine::setObjectOwnership(&bloc, QJSEngine::CppOwnership);
    return &bloc;
}

NetworkInfoBloc::NetworkInfoBloc(QObject *parent)
    : QObject(parent)
{
}

QString NetworkInfoBloc::field(std::optional<QString> NetworkInfoEntity::*member) const
{
    return m_state.networkInfoEntity ? ((*m_state.networkInfoEntity).*member).value_or(QString()) : QString();
}

void NetworkInfoBloc::emitState(NetworkInfoState next)
{
    if (next == m_state)
        return;
    m_state = std::move(next);
    Q_EMIT stateChanged();
}

void NetworkInfoBloc::clear()
{
    // Raising the number makes a running lookup stale, so its answer cannot refill the cleared
    // state.
    ++m_requests;
    emitState(NetworkInfoState{});
}

void NetworkInfoBloc::add(GetNetworkInfo)
{
    // The lookup runs on; its task frees itself when it finishes.
    [[maybe_unused]] auto task = onGetNetworkInfo();
}

QCoro::Task<> NetworkInfoBloc::onGetNetworkInfo()
{
    QPointer<NetworkInfoBloc> self(this);
    const int request = ++m_requests;
    emitState(m_state.copyWith(Status::Loading));
    const Result<NetworkInfoEntity> result = co_await sl<GetNetworkInfoUseCase>().call(NoParams{});
    // Of two overlapping lookups, 1 and 2, the first finds `m_requests` at 2 and ends silently.
    // `self` is tested first because `m_requests` belongs to this object.
    if (!self || request != m_requests)
        co_return;
    if (result.isFailure())
        emitState(m_state.copyWith(Status::Error, result.failure().message()));
    else
        emitState(m_state.copyWith(Status::Success, std::nullopt, result.value()));
}
