#pragma once

#include <functional>

class VpnServerEntity;

/// Moving the tunnel to a location the user tapped in a list. The home feature's connect flow implements
/// it; the controllers of other features (the servers page) reach it through `locationSwitch()`, as they
/// reach the router through the navigator, so they need nothing of home.
class LocationSwitch
{
public:
    virtual ~LocationSwitch() = default;

    /// A tap on `server`: a locked location opens the premium gate and answers false; any other is
    /// selected, remembered and switched to (a link that is up goes down first, and the connect follows a
    /// second later), and it answers true.
    virtual bool switchTo(const VpnServerEntity &server) = 0;
};

/// The installed location switch, looked up when first asked. Until one is installed, a switch that logs
/// each tap as a warning and answers false: a tap before the app has wired its features is a wiring
/// fault, not something to crash on.
LocationSwitch &locationSwitch();

/// Installs the switch `provider` answers (the app does so at start-up, before the root view loads);
/// an empty provider goes back to the dropping one. The provider runs on every `locationSwitch()`, so the
/// object behind it is created only when a tap needs it.
void installLocationSwitch(std::function<LocationSwitch &()> provider);
