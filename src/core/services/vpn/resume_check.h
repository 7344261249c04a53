#pragma once

class SleepSignal;
class VpnService;

/// From now on, every resume that `signal` reports makes `vpn` re-read the link and send its heartbeat
/// at once (`VpnService::afterResume`). Both must outlive the connection it makes.
void checkTunnelOnResume(SleepSignal &signal, VpnService &vpn);
