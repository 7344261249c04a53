#pragma once

#include "core/models/vpn_server_entity.h"
#include "core/usecase/usecase.h"

#include <QList>

#include <optional>

/// The catalogue, in the panel's order (or the local copy when the panel cannot be reached). Forwards to
/// `sl<ServersRepositories>()`; never throws.
class GetVpnServersUseCase : public UseCase<QList<VpnServerEntity>, NoParams>
{
public:
    QCoro::Task<Result<QList<VpnServerEntity>>> call(NoParams params) override;
};
