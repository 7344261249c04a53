#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace StatusNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(Status)

/// Progress of a state controller's current operation.
enum class Status {
    Initial, ///< nothing asked yet
    Loading, ///< an operation is running
    Success, ///< the last operation succeeded
    Error,   ///< the last operation failed with a message for the user
    Failure, ///< the last operation failed in a way the screen shows as a failure panel
};
Q_ENUM_NS(Status)
} // namespace StatusNs

using Status = StatusNs::Status;
