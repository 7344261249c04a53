/*
 * Holds one process-wide provider and consults it on each lookup, falling back to a switch that
 * logs and refuses taps while the provider is empty.
 */
#include "core/services/vpn/location_switch.h"

#include "core/models/vpn_server_entity.h"
#include "core/services/vpn/vpn_log.h"

namespace {

class DroppingSwitch final : public LocationSwitch
{
public:
    bool switchTo(const VpnServerEntity &server) override
    {
        qCWarning(lcVpn) << "VPN: no location switch installed, dropped a tap on" << server.id();
        return false;
    }
};

// Function-local storage is built on first use, so a provider can be installed at any point of
// start-up.
std::function<LocationSwitch &()> &installed()
{
    static std::function<LocationSwitch &()> provider;
    return provider;
}

} // namespace

LocationSwitch &locationSwitch()
{
    static DroppingSwitch dropping;
    const std::function<LocationSwitch &()> &provider = installed();
    return provider ? provider() : dropping;
}

void installLocationSwitch(std::function<LocationSwitch &()> provider) { installed() = std::move(provider); }
