#include "features/network_info/presentation/network_info_bloc.h"

#include "core/registry/service_locator.h"
#include "features/network_info/domain/usecases/get_network_info_usecase.h"

#include <QPointer>

NetworkInfoBloc::NetworkInfoBloc(QObject *parent) : QObject(parent) {}

void NetworkInfoBloc::emitState(NetworkInfoState next)
{
    if (next == m_state)
        return;
    m_state = std::move(next);
    Q_EMIT stateChanged();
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
    if (!self || request != m_requests)
        co_return;
    if (result.isFailure())
        emitState(m_state.copyWith(Status::Error, result.failure().message()));
    else
        emitState(m_state.copyWith(Status::Success, std::nullopt, result.value()));
}
