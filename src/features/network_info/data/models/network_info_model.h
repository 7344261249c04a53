#pragma once

#include "core/utils/json.h"
#include "features/network_info/domain/entities/network_info_entity.h"

#include <QString>

#include <optional>
#include <stdexcept>

/// An IP-geolocation answer that cannot be read: a member of the wrong type, or a "connection" or
/// "timezone" that is not an object.
class NetworkInfoFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// The IP-geolocation service's answer as read. Texts must be texts and coordinates numbers: a member
/// of another type makes the whole answer unreadable; an absent or null one leaves its field absent.
struct NetworkInfoModel
{
    /// "success" when the answer's "success" is the boolean true, else "fail".
    QString status;
    std::optional<QString> country;
    std::optional<QString> countryCode;
    std::optional<QString> region;
    std::optional<QString> regionName;
    std::optional<QString> city;
    std::optional<QString> zip;
    std::optional<double> lat;
    std::optional<double> lon;
    std::optional<QString> timezone;
    std::optional<QString> isp;
    std::optional<QString> org;
    /// "AS<asn> <org, else isp>", trimmed; absent without an asn.
    std::optional<QString> as;
    std::optional<QString> query;

    /// Reads an answer object; throws `NetworkInfoFormatError`.
    static NetworkInfoModel fromJson(const Json &answer);
    /// The written form: every field in a fixed order, null when absent.
    Json toJson() const;
    NetworkInfoEntity toEntity() const;

    friend bool operator==(const NetworkInfoModel &, const NetworkInfoModel &) = default;
};
