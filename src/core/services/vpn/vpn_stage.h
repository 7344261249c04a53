#pragma once

#include <QMetaType>

/// The client's tunnel stage, in this order.
enum class VpnStage {
    disconnected = 0,
    preparing = 1,
    connecting = 2,
    waitingConnection = 3,
    authenticating = 4,
    connected = 5,
    reconnecting = 6,
    disconnecting = 7,
    exiting = 8,
    denied = 9,
    error = 10,
};
Q_DECLARE_METATYPE(VpnStage)
