#pragma once

#include <QString>

/// How `VpnService::disconnect` ended: the tunnel is down (and the panel was told), or it is still up
/// because the system did not take it down, with a message for the user.
struct VpnDisconnectResult
{
    bool down = true;
    /// Why the tunnel is still up, in one line for the user; empty when it is down.
    QString message;
};
