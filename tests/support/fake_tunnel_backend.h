#pragma once

#include "core/services/vpn/leak_ruleset.h"
#include "core/services/vpn/tunnel_backend.h"

#include <QCoro/QCoroTimer>

#include <stdexcept>

/// A tunnel backend whose start and stop are scripted. It reports stages the way the Linux backend
/// does, each from a later turn of the event loop (or all in the same turn, with `sameTurn`, for
/// benchmarks that time the client alone).
class FakeTunnelBackend : public TunnelBackend
{
public:
    enum class Start {
        Succeeds,         ///< preparing, connecting, connected
        FailsInHelper,    ///< preparing, connecting, then throws; the link is as it was
        FailsBeforeWrite, ///< preparing, then throws; the link is as it was
        Declined,         ///< preparing, connecting, then the authorisation is refused (throws)
        Silent,           ///< brings the link up without reporting anything
        Denied,           ///< preparing, denied
    };
    enum class Stop {
        Succeeds, ///< disconnecting, disconnected
        Declined, ///< disconnecting, the authorisation is refused: connected again, then throws
        Fails,    ///< disconnecting, the link stays: connected again, then throws
    };

    Start start = Start::Succeeds;
    Stop stop = Stop::Succeeds;
    /// How long a stop takes, as a password dialog would.
    int stopDelayMs = 0;
    bool initializeFails = false;
    /// The stage `initialize` finds (and reports), as after a refresh.
    WireGuardStage foundStage = WireGuardStage::noConnection;
    bool linkUp = false;
    bool isConnectedFails = false;
    bool sameTurn = false;
    /// The leak block on the "system": installed by a start of a full-tunnel configuration, kept by a
    /// `KeepBlock` stop, lifted by `LiftBlock` and `unblock`. Set it to stand for a block an earlier
    /// run left.
    bool block = false;
    bool unblockFails = false;
    int unblockCalls = 0;
    int reblockCalls = 0;
    QList<TunnelStop> stops;

    int initializeCalls = 0;
    int connectCalls = 0;
    int disconnectCalls = 0;
    QString lastName;
    QString lastConfig;

    QCoro::Task<> initialize(QString name) override
    {
        ++initializeCalls;
        lastName = name;
        co_await nextTurn();
        if (initializeFails)
            throw std::runtime_error("no tunnel tools");
        report(foundStage);
    }

    QCoro::Task<> startVpn(QString, QString config, QString) override
    {
        ++connectCalls;
        lastConfig = config;
        if (start == Start::Silent) {
            co_await nextTurn();
            linkUp = true;
            co_return;
        }
        report(WireGuardStage::preparing);
        co_await nextTurn();
        if (start == Start::FailsBeforeWrite)
            throw std::runtime_error("config refused");
        if (start == Start::Denied) {
            report(WireGuardStage::denied);
            co_return;
        }
        {
            const QByteArray bytes = config.toUtf8();
            const auto scope =
                LeakRuleset::scopeOf(std::string_view(bytes.constData(), size_t(bytes.size())));
            block = scope.carriesAllTraffic();
        }
        report(WireGuardStage::connecting);
        co_await nextTurn();
        if (start == Start::FailsInHelper)
            throw std::runtime_error("helper failed");
        if (start == Start::Declined)
            throw TunnelAuthorisationRefused(QStringLiteral("pkexec"), {},
                                             QStringLiteral("Authorisation was declined."), 126);
        linkUp = true;
        report(WireGuardStage::connected);
    }

    QCoro::Task<> stopVpn(TunnelStop how) override
    {
        ++disconnectCalls;
        stops.append(how);
        report(WireGuardStage::disconnecting);
        if (stopDelayMs > 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(stopDelayMs));
        else
            co_await nextTurn();
        if (stop == Stop::Succeeds) {
            linkUp = false;
            if (how == TunnelStop::LiftBlock)
                block = false;
            report(WireGuardStage::disconnected);
            co_return;
        }
        report(linkUp ? WireGuardStage::connected : WireGuardStage::disconnected);
        if (stop == Stop::Declined)
            throw TunnelAuthorisationRefused(QStringLiteral("pkexec"), {},
                                             QStringLiteral("Authorisation was declined."), 126);
        throw std::runtime_error("wg-quick down failed");
    }

    QCoro::Task<> unblock() override
    {
        ++unblockCalls;
        co_await nextTurn();
        if (unblockFails)
            throw TunnelAuthorisationRefused(QStringLiteral("pkexec"), {},
                                             QStringLiteral("Authorisation was declined."), 126);
        block = false;
    }

    QCoro::Task<> reblock() override
    {
        ++reblockCalls;
        co_await nextTurn();
    }

    bool blockInstalled() const override { return block; }

    WireGuardStage stage() const override { return m_stage; }

    QCoro::Task<bool> isConnected() override
    {
        co_await nextTurn();
        if (isConnectedFails)
            throw std::runtime_error("ip is missing");
        co_return linkUp;
    }

    /// Reports a stage as the system would.
    void report(WireGuardStage stage)
    {
        m_stage = stage;
        Q_EMIT vpnStageSnapshot(stage);
    }

private:
    QCoro::Task<> nextTurn()
    {
        if (!sameTurn)
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }

    WireGuardStage m_stage = WireGuardStage::noConnection;
};
