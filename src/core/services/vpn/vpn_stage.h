#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace VpnStageNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(VpnStage)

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
    /// The link was lost without the user asking, and the leak block holds traffic until they
    /// reconnect or disconnect.
    blocked = 11,
};
Q_ENUM_NS(VpnStage)
} // namespace VpnStageNs

using VpnStage = VpnStageNs::VpnStage;

/// True while the tunnel is on its way somewhere: screens disable connect and disconnect meanwhile.
constexpr bool isBusy(VpnStage stage)
{
    switch (stage) {
    case VpnStage::disconnected:
    case VpnStage::connected:
    case VpnStage::denied:
    case VpnStage::error:
    case VpnStage::blocked:
        return false;
    default:
        return true;
    }
}

/// The label the home screen shows for a stage.
inline QString vpnStageLabel(VpnStage stage)
{
    switch (stage) {
    case VpnStage::disconnected:
        return QStringLiteral("Not Connected");
    case VpnStage::preparing:
        return QStringLiteral("Preparing");
    case VpnStage::connecting:
        return QStringLiteral("Connecting");
    case VpnStage::waitingConnection:
        return QStringLiteral("Waiting for permission");
    case VpnStage::authenticating:
        return QStringLiteral("Authenticating");
    case VpnStage::connected:
        return QStringLiteral("Connected");
    case VpnStage::reconnecting:
        return QStringLiteral("Reconnecting");
    case VpnStage::disconnecting:
        return QStringLiteral("Disconnecting");
    case VpnStage::exiting:
        return QStringLiteral("Exiting");
    case VpnStage::denied:
        return QStringLiteral("Permission denied");
    case VpnStage::error:
        return QStringLiteral("Connection failed");
    case VpnStage::blocked:
        return QStringLiteral("Blocked");
    }
    return QStringLiteral("Not Connected");
}
