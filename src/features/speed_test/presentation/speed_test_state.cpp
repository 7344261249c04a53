/*
 * Builds the next state from the current one and derives from `status` and `ping` whether a test
 * is under way or over.
 */
#include "features/speed_test/presentation/speed_test_state.h"

SpeedTestState SpeedTestState::copyWith(const SpeedTestChanges &changes) const
{
    SpeedTestState next = *this;
    // An empty optional means "keep", so a field once set cannot be cleared this way.
    if (changes.message)
        next.message = changes.message;
    if (changes.status)
        next.status = *changes.status;
    if (changes.downloadStatus)
        next.downloadStatus = *changes.downloadStatus;
    if (changes.uploadStatus)
        next.uploadStatus = *changes.uploadStatus;
    if (changes.speed)
        next.speed = changes.speed;
    if (changes.downloadSpeed)
        next.downloadSpeed = changes.downloadSpeed;
    if (changes.uploadSpeed)
        next.uploadSpeed = changes.uploadSpeed;
    if (changes.ping)
        next.ping = changes.ping;
    return next;
}

bool SpeedTestState::isRunning() const
{
    // Success without a `ping` still counts as running, since readings arrive under that status.
    return status != Status::Initial && status != Status::Error && status != Status::Failure && !ping;
}

bool SpeedTestState::isFinished() const
{
    return ping.has_value() || status == Status::Error || status == Status::Failure;
}
