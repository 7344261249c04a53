#pragma once

#include "core/models/vpn_server_entity.h"
#include "core/utils/status.h"

#include <QList>
#include <QString>

#include <optional>

/// The catalogue as the screens show it and the location of the next connect. Immutable; equal when all
/// four fields are equal (locations compare by every field of their written form).
struct ServersState
{
    /// The message of the last failure.
    std::optional<QString> message;
    /// Loading while the list is fetched; success or error after the last operation that reports one.
    Status status = Status::Initial;
    /// The location for the next connect.
    std::optional<VpnServerEntity> selectedServer;
    /// The catalogue, in the panel's order.
    std::optional<QList<VpnServerEntity>> vpnServers;

    /// The fields to change; a field not given keeps its value (no field is emptied once set).
    struct Changes
    {
        std::optional<QString> message = std::nullopt;
        std::optional<Status> status = std::nullopt;
        std::optional<VpnServerEntity> selectedServer = std::nullopt;
        std::optional<QList<VpnServerEntity>> vpnServers = std::nullopt;
    };

    ServersState copyWith(const Changes &changes) const
    {
        ServersState next = *this;
        if (changes.message)
            next.message = changes.message;
        if (changes.status)
            next.status = *changes.status;
        if (changes.selectedServer)
            next.selectedServer = changes.selectedServer;
        if (changes.vpnServers)
            next.vpnServers = changes.vpnServers;
        return next;
    }

    friend bool operator==(const ServersState &a, const ServersState &b)
    {
        return a.message == b.message && a.status == b.status
               && sameServer(a.selectedServer, b.selectedServer) && sameList(a.vpnServers, b.vpnServers);
    }

private:
    static bool sameServer(const std::optional<VpnServerEntity> &a, const std::optional<VpnServerEntity> &b)
    {
        if (a.has_value() != b.has_value())
            return false;
        return !a || a->toJson() == b->toJson();
    }
    static bool sameList(const std::optional<QList<VpnServerEntity>> &a,
                         const std::optional<QList<VpnServerEntity>> &b)
    {
        if (a.has_value() != b.has_value())
            return false;
        if (!a)
            return true;
        if (a->size() != b->size())
            return false;
        for (qsizetype i = 0; i < a->size(); ++i) {
            if (a->at(i).toJson() != b->at(i).toJson())
                return false;
        }
        return true;
    }
};
