#pragma once

#include "core/usecase/usecase.h"
#include "features/network_info/domain/entities/network_info_entity.h"

/// The public network information, through `sl<NetworkInfoRepositories>()`; never throws.
class GetNetworkInfoUseCase : public UseCase<NetworkInfoEntity, NoParams>
{
public:
    QCoro::Task<Result<NetworkInfoEntity>> call(NoParams params) override;
};
