#pragma once

#include <QCoro/QCoroTask>

/// The platform's tunnel permission. On Linux there is no system prompt: it is always granted (root
/// rights are asked for when the tunnel starts).
class VpnPermission
{
public:
    /// Completes with true.
    QCoro::Task<bool> request();
    /// Always true.
    bool granted() const { return true; }
};
