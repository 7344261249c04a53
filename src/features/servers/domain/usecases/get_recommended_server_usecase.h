#pragma once

#include "core/models/vpn_server_entity.h"
#include "core/usecase/usecase.h"

#include <QList>

#include <optional>

/// The panel's recommended location, or none. Forwards to `sl<ServersRepositories>()`; never throws.
class GetRecommendedServerUseCase : public UseCase<std::optional<VpnServerEntity>, NoParams>
{
public:
    QCoro::Task<Result<std::optional<VpnServerEntity>>> call(NoParams params) override;
};
