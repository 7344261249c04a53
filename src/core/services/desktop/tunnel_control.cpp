/*
 * Puts a time limit on taking a tunnel down. takeTunnelDownWithin() starts settle() and then waits
 * on a PendingAnswer they share, until the answer arrives or the bound passes.
 */
#include "core/services/desktop/tunnel_control.h"

#include "core/utils/pending_answer.h"

#include <QCoro/QCoroSignal>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTunnelControl, "quorvel.desktop.tunnel", QtWarningMsg)

namespace {

// Holds its own references: the wait may give up on it, and it must still end safely.
QCoro::Task<> settle(std::shared_ptr<TunnelControl> tunnel, std::shared_ptr<PendingAnswer> settled,
                     QString context)
{
    // Becomes true only once disconnect() has completed, so either catch leaves false and an
    // answer is still given.
    bool down = false;
    try {
        co_await tunnel->disconnect();
        down = true;
    } catch (const std::exception &error) {
        qCWarning(lcTunnelControl).noquote() << context << "failed:" << error.what();
    } catch (...) {
        qCWarning(lcTunnelControl).noquote() << context << "failed";
    }
    settled->give(down);
}

} // namespace

QCoro::Task<bool> takeTunnelDownWithin(std::shared_ptr<TunnelControl> tunnel, std::chrono::milliseconds bound,
                                       QString context)
{
    bool connected = false;
    try {
        connected = co_await tunnel->isConnected();
    } catch (...) {
        qCWarning(lcTunnelControl).noquote() << context << "skipped: the tunnel's state is unknown";
        co_return false;
    }
    if (!connected)
        co_return true;
    auto settled = std::make_shared<PendingAnswer>();
    // The task starts running at once, and dropping its handle does not cancel it.
    [[maybe_unused]] auto running = settle(tunnel, settled, context);
    // A disconnect that never suspends has answered by now. Waiting for its signal after that
    // would last the whole bound.
    if (settled->isGiven())
        co_return settled->value();
    const auto result = co_await qCoro(settled.get(), &PendingAnswer::given, bound);
    if (!result.has_value()) {
        qCWarning(lcTunnelControl).noquote()
            << context << "still running after" << bound.count() << "ms, going on without it";
        co_return false;
    }
    co_return *result;
}
