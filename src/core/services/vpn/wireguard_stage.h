#pragma once

#include <QMetaType>

/// The tunnel backend's own stage, in the backend's order. The Linux backend only ever reports
/// `preparing`, `connecting`, `connected`, `disconnecting`, `disconnected`, `noConnection` and
/// `waitingConnection`.
enum class WireGuardStage {
    connected,
    connecting,
    disconnecting,
    /// A tunnel was set up by this backend in this run and is now down.
    disconnected,
    /// The interface name is not known yet (before `initialize`).
    waitingConnection,
    authenticating,
    reconnecting,
    /// No tunnel has been set up by this backend in this run, and none exists.
    noConnection,
    /// A start is under way; the configuration is not written yet.
    preparing,
    denied,
    exiting,
};
Q_DECLARE_METATYPE(WireGuardStage)
