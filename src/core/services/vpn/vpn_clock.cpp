/*
 * Backs `VpnClock` with the system's wall clock and with a `QTimer` owned by the `VpnTimer` handed
 * to the caller.
 */
#include "core/services/vpn/vpn_clock.h"

#include <QTimer>

namespace {

class QtVpnTimer : public VpnTimer
{
public:
    QtVpnTimer(std::chrono::milliseconds interval, bool repeating, std::function<void()> fire)
    {
        m_timer.setSingleShot(!repeating);
        // Qt's default coarse timer may be off by 5 percent, which is 50 ms on a one-second tick.
        m_timer.setTimerType(Qt::PreciseTimer);
        // The timer is its own context object, so the callback is disconnected when it is
        // destroyed.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(fire));
        m_timer.start(interval);
    }

private:
    QTimer m_timer;
};

} // namespace

VpnClock::Instant SystemVpnClock::now() const
{
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

std::unique_ptr<VpnTimer> SystemVpnClock::start(std::chrono::milliseconds interval, bool repeating,
                                                std::function<void()> fire)
{
    return std::make_unique<QtVpnTimer>(interval, repeating, std::move(fire));
}
