#pragma once

#include "core/utils/json.h"

#include <QString>

#include <optional>

/// One device of the account as the devices screen shows it, read from the panel's device record
/// (`id`, `current`, `model`, `platform`, `osVersion`, `appVersion`, `lastSeenAt`).
struct DeviceEntry
{
    /// The panel's id, taken as text.
    QString id;
    /// The record says `current`, or its id is this installation's stored device id.
    bool current = false;
    /// `model`, else `platform` (both trimmed), else "Unknown device".
    QString name;
    /// A Material icon by the upper-cased platform: a phone, a television, a laptop, a puzzle piece,
    /// or the generic devices icon.
    QString icon;
    /// The upper-cased platform, "OS <osVersion>" and "App <appVersion>", each only when not empty,
    /// joined with " · ".
    QString details;
    /// "Last active Mar 5, 2025 4:07 PM" in local time, or "" when `lastSeenAt` does not parse.
    QString lastActive;

    static DeviceEntry fromJson(const Json &record, const std::optional<QString> &thisDeviceId);

    friend bool operator==(const DeviceEntry &, const DeviceEntry &) = default;
};
