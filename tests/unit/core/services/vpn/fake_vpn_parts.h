#pragma once

// Stand-ins for the VPN service's collaborators: a clock that tests move by hand and an engine whose
// start and stop are scripted. Shared by the VPN service's, the controllers' and the benchmarks' tests.

#include "core/services/vpn/vpn_clock.h"
#include "core/services/vpn/vpn_service.h"
#include "core/services/vpn/wireguard_engine.h"
#include "scripted_process_runner.h"

#include <QCoro/QCoroTimer>
#include <QList>

#include <algorithm>
#include <memory>
#include <stdexcept>

/// A wall clock that only moves when told. `advance` moves it and fires every timer that falls due on
/// the way, in time order; `shift` moves the wall clock alone, as a time adjustment would.
class ManualVpnClock : public VpnClock
{
public:
    explicit ManualVpnClock(Instant start = Instant(std::chrono::seconds(1'800'000'000)))
        : m_now(start), m_schedule(start)
    {
    }

    Instant now() const override { return m_now; }

    std::unique_ptr<VpnTimer> start(std::chrono::milliseconds interval, bool repeating,
                                    std::function<void()> fire) override
    {
        auto entry = std::make_shared<Entry>(Entry{m_schedule + interval, interval, repeating, std::move(fire)});
        m_entries.append(entry);
        return std::make_unique<Handle>(entry);
    }

    /// Moves time forward by `step`, firing due timers in order (each at its own moment).
    void advance(std::chrono::microseconds step)
    {
        const auto target = m_schedule + step;
        for (;;) {
            m_entries.removeIf([](const std::weak_ptr<Entry> &e) { return e.expired(); });
            std::shared_ptr<Entry> next;
            for (const auto &weak : m_entries) {
                auto entry = weak.lock();
                if (entry && entry->due <= target && (!next || entry->due < next->due))
                    next = entry;
            }
            if (!next)
                break;
            m_now += next->due - m_schedule;
            m_schedule = next->due;
            if (next->repeating)
                next->due += next->interval;
            else
                next->due = Instant::max();
            next->fire();
        }
        m_now += target - m_schedule;
        m_schedule = target;
    }

    /// Moves the wall clock alone (backwards too); timers keep their schedule.
    void shift(std::chrono::microseconds by) { m_now += by; }

    /// How many timers are running.
    int runningTimers()
    {
        return int(std::count_if(m_entries.begin(), m_entries.end(), [](const std::weak_ptr<Entry> &e) {
            auto entry = e.lock();
            return entry && entry->due != Instant::max();
        }));
    }

private:
    struct Entry
    {
        Instant due;
        std::chrono::milliseconds interval;
        bool repeating;
        std::function<void()> fire;
    };
    struct Handle : VpnTimer
    {
        explicit Handle(std::shared_ptr<Entry> entry) : entry(std::move(entry)) {}
        std::shared_ptr<Entry> entry;
    };

    Instant m_now;
    /// Timers run on their own time line, which `shift` does not move.
    Instant m_schedule;
    QList<std::weak_ptr<Entry>> m_entries;
};

/// Holds the unused backend an engine stand-in must be built over.
struct IdleBackendHolder
{
    WireGuardLinux idleBackend{std::make_shared<ScriptedProcessRunner>()};
};

/// An engine whose start and stop are scripted and that reports stages the way the Linux backend does
/// (mapped), each from a later turn of the event loop.
class FakeWireGuardEngine : private IdleBackendHolder, public WireGuardEngine
{
public:
    enum class Start {
        Succeeds,         ///< preparing, connecting, connected
        FailsInHelper,    ///< preparing, connecting, then throws
        FailsBeforeWrite, ///< preparing, then throws
        Silent,           ///< completes without reporting anything
        Denied,           ///< preparing, denied
    };

    FakeWireGuardEngine() : WireGuardEngine(idleBackend) {}

    Start start = Start::Succeeds;
    bool initializeFails = false;
    /// The stage `initialize` finds (and reports), as after a refresh.
    VpnStage foundStage = VpnStage::disconnected;
    bool linkUp = false;
    bool isConnectedFails = false;

    int initializeCalls = 0;
    int connectCalls = 0;
    int disconnectCalls = 0;
    QString lastConfig;

    QCoro::Task<> initialize() override
    {
        ++initializeCalls;
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (initializeFails)
            throw std::runtime_error("no tunnel tools");
        report(foundStage);
    }

    QCoro::Task<> connect(QString config, QString) override
    {
        ++connectCalls;
        lastConfig = config;
        if (start == Start::Silent) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            co_return;
        }
        report(VpnStage::preparing);
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (start == Start::FailsBeforeWrite)
            throw std::runtime_error("config refused");
        if (start == Start::Denied) {
            report(VpnStage::denied);
            co_return;
        }
        report(VpnStage::connecting);
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (start == Start::FailsInHelper)
            throw std::runtime_error("helper failed");
        linkUp = true;
        report(VpnStage::connected);
    }

    QCoro::Task<> disconnect() override
    {
        ++disconnectCalls;
        report(VpnStage::disconnecting);
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        linkUp = false;
        report(VpnStage::disconnected);
    }

    VpnStage stage() const override { return m_stage; }

    QCoro::Task<bool> isConnected() override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (isConnectedFails)
            throw std::runtime_error("ip is missing");
        co_return linkUp;
    }

    /// Reports a stage as the backend would.
    void report(VpnStage stage)
    {
        m_stage = stage;
        Q_EMIT stageStream(stage);
    }

private:
    VpnStage m_stage = VpnStage::disconnected;
};

/// A VPN service over the stand-ins above, a statistics channel and the real tunnel API (which asks
/// `sl<ApiClient>()`, so a test points that at its fake panel).
template<class Service = VpnService>
struct VpnServiceRig
{
    explicit VpnServiceRig(const QString &statsChannel)
        : stats(statsChannel), service(engine, api, stats, clock)
    {
    }

    FakeWireGuardEngine engine;
    ManualVpnClock clock;
    TunnelApi api;
    DeviceStats stats;
    Service service;
};
