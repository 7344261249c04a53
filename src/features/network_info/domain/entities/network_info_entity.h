#pragma once

#include <QString>

#include <optional>

/// What the screens show of the public network information; `query` is the public IP address.
struct NetworkInfoEntity
{
    std::optional<QString> country;
    std::optional<QString> countryCode;
    std::optional<QString> regionName;
    std::optional<QString> city;
    std::optional<QString> zip;
    std::optional<QString> timezone;
    std::optional<QString> isp;
    std::optional<QString> query;

    friend bool operator==(const NetworkInfoEntity &, const NetworkInfoEntity &) = default;
};
