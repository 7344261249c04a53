#pragma once

#include "core/utils/status.h"
#include "features/network_info/domain/entities/network_info_entity.h"

#include <QString>

#include <optional>

/// The public network information: `status` loading during a lookup, success or error after it;
/// `networkInfoEntity` the last successful result (kept through failures); `message` the last failure.
struct NetworkInfoState
{
    std::optional<QString> message;
    Status status = Status::Initial;
    std::optional<NetworkInfoEntity> networkInfoEntity;

    /// `status` is always given; the other two keep their values when not given.
    NetworkInfoState copyWith(Status nextStatus, std::optional<QString> nextMessage = std::nullopt,
                              std::optional<NetworkInfoEntity> nextEntity = std::nullopt) const
    {
        NetworkInfoState next = *this;
        next.status = nextStatus;
        if (nextMessage)
            next.message = std::move(nextMessage);
        if (nextEntity)
            next.networkInfoEntity = std::move(nextEntity);
        return next;
    }

    friend bool operator==(const NetworkInfoState &, const NetworkInfoState &) = default;
};
