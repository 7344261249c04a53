#include "core/services/vpn/resume_check.h"

#include "core/services/desktop/sleep_signal.h"
#include "core/services/vpn/vpn_service.h"

void checkTunnelOnResume(SleepSignal &signal, VpnService &vpn)
{
    QObject::connect(&signal, &SleepSignal::resumed, &vpn, [&vpn] {
        // Started, not awaited: the service logs and handles its own outcome.
        [[maybe_unused]] auto check = vpn.afterResume();
    });
}
