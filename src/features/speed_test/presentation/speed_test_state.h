#pragma once

#include "core/utils/status.h"

#include <QString>

#include <optional>

/// One throughput value in megabits per second (bits per microsecond), shown with the unit "mbps".
struct SpeedReading
{
    double value = 0;
    QString unit = QStringLiteral("mbps");

    friend bool operator==(const SpeedReading &, const SpeedReading &) = default;
};

/// What `SpeedTestState::copyWith` changes; a field not given keeps its value.
struct SpeedTestChanges
{
    std::optional<QString> message = {};
    std::optional<Status> status = {};
    std::optional<Status> downloadStatus = {};
    std::optional<Status> uploadStatus = {};
    std::optional<SpeedReading> speed = {};
    std::optional<SpeedReading> downloadSpeed = {};
    std::optional<SpeedReading> uploadSpeed = {};
    std::optional<int> ping = {};
};

/// The speed test's results. `status` is the test as a whole: loading while it starts and while the
/// round trip runs, success while throughput readings come in and at the end, error when a phase
/// failed. `downloadStatus` / `uploadStatus` turn success when their phase ends. `speed` is the gauge's
/// reading (the running phase's latest value); `ping` the round-trip time in milliseconds; `message` the
/// failure of the round trip.
struct SpeedTestState
{
    std::optional<QString> message;
    Status status = Status::Initial;
    Status downloadStatus = Status::Initial;
    Status uploadStatus = Status::Initial;
    std::optional<SpeedReading> speed;
    std::optional<SpeedReading> downloadSpeed;
    std::optional<SpeedReading> uploadSpeed;
    std::optional<int> ping;

    SpeedTestState copyWith(const SpeedTestChanges &changes) const;

    /// Started, and neither finished nor failed.
    bool isRunning() const;
    /// A round-trip time arrived, or the test failed.
    bool isFinished() const;

    friend bool operator==(const SpeedTestState &, const SpeedTestState &) = default;
};
