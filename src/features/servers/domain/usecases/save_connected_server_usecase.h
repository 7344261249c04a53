#pragma once

#include "core/models/vpn_server_entity.h"
#include "core/usecase/usecase.h"

#include <QList>

#include <optional>

/// Remembers the location connected to; true once stored. Forwards to `sl<ServersRepositories>()`; never
/// throws.
class SaveConnectedServerUseCase : public UseCase<bool, VpnServerEntity>
{
public:
    QCoro::Task<Result<bool>> call(VpnServerEntity server) override;
};
