#pragma once

#include "core/models/vpn_server_entity.h"
#include "core/usecase/usecase.h"

#include <QList>

#include <optional>

/// The location last connected to, or none. Forwards to `sl<ServersRepositories>()`; never throws.
class GetConnectedServerUseCase : public UseCase<std::optional<VpnServerEntity>, NoParams>
{
public:
    QCoro::Task<Result<std::optional<VpnServerEntity>>> call(NoParams params) override;
};
