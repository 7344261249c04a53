#pragma once

#include "core/services/vpn/vpn_stage.h"
#include "core/services/vpn/vpn_status.h"
#include "core/utils/status.h"

#include <QString>

#include <optional>

/// What the connect controls and the home screen show. Immutable; equal when all six fields are equal.
struct HomeState
{
    /// The user message of the last failed connect.
    std::optional<QString> message;
    /// The code of the last failed connect, when it had one.
    std::optional<QString> errorCode;
    /// Progress of the last connect: loading while it runs, success or error at its end.
    Status status = Status::Initial;
    bool vpnIsConnected = false;
    /// The last status snapshot.
    std::optional<VpnStatus> vpnStatus;
    /// The last stage; absent reads as `disconnected`.
    std::optional<VpnStage> vpnStage;

    /// The fields to change; a field not given keeps its value. `clearMessage` empties both `message`
    /// and `errorCode`, whatever values are given for them.
    struct Changes
    {
        std::optional<QString> message = std::nullopt;
        std::optional<QString> errorCode = std::nullopt;
        std::optional<Status> status = std::nullopt;
        std::optional<bool> vpnIsConnected = std::nullopt;
        std::optional<VpnStatus> vpnStatus = std::nullopt;
        std::optional<VpnStage> vpnStage = std::nullopt;
        bool clearMessage = false;
    };

    HomeState copyWith(const Changes &changes) const
    {
        HomeState next = *this;
        if (changes.clearMessage) {
            next.message.reset();
            next.errorCode.reset();
        } else {
            if (changes.message)
                next.message = changes.message;
            if (changes.errorCode)
                next.errorCode = changes.errorCode;
        }
        if (changes.status)
            next.status = *changes.status;
        if (changes.vpnIsConnected)
            next.vpnIsConnected = *changes.vpnIsConnected;
        if (changes.vpnStatus)
            next.vpnStatus = changes.vpnStatus;
        if (changes.vpnStage)
            next.vpnStage = changes.vpnStage;
        return next;
    }

    friend bool operator==(const HomeState &, const HomeState &) = default;
};
