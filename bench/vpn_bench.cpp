// Tunnel figures without the panel and without wg-quick: one status tick (counters read, totals,
// rates, the snapshot delivered to a listener, the link check started), and the client's own time
// from a `ConnectVpn` event to the moment the engine is asked to start.

#include "core/constants/store_keys.h"
#include "core/network/api_client.h"
#include "core/services/vpn/vpn_service.h"
#include "core/utils/wait_for.h"
#include "features/home/presentation/home_bloc.h"
#include "support/fake_tunnel_backend.h"
#include "support/manual_vpn_clock.h"
#include "support/scratch_store.h"

#include <benchmark/benchmark.h>

using namespace std::chrono_literals;

namespace {

const QString StatsChannel = QStringLiteral("bench/device_stats");

/// Answers at once, as if the panel took no time (the client it is built over is never asked).
class InstantTunnelApi : public TunnelApi
{
public:
    InstantTunnelApi()
        : TunnelApi(unusedClient())
    {
    }
    QCoro::Task<TunnelSession> provision(std::optional<QString>) override
    {
        co_return TunnelSession::fromJson(Json{{"sessionId", "b-1"},
                                               {"server", {{"id", "de-1"}, {"country", {{"code", "DE"}}}}},
                                               {"config", "[Interface]\nPrivateKey = x\n"},
                                               {"peer", {{"endpoint", "198.51.100.7:51820"}}}});
    }
    QCoro::Task<TunnelTransfer> heartbeat() override { co_return TunnelTransfer::fromJson(Json::object()); }
    QCoro::Task<> disconnect() override { co_return; }

private:
    static ApiClient &unusedClient()
    {
        static ApiClient client;
        return client;
    }
};

/// A scripted backend that reports every stage in the same turn, behind the real engine adapter, and
/// notes when it was asked to start.
struct InstantEngine
{
    InstantEngine()
    {
        backend.sameTurn = true;
        QObject::connect(&backend, &TunnelBackend::vpnStageSnapshot, &backend, [this](WireGuardStage stage) {
            if (stage == WireGuardStage::preparing)
                startedAt = std::chrono::steady_clock::now();
        });
    }
    FakeTunnelBackend backend;
    WireGuardEngine engine{backend};
    std::chrono::steady_clock::time_point startedAt;
};

/// The platform's counters, growing by a fixed step per reading.
void installCounters()
{
    // The channel copies its handler for every call: the count lives outside it.
    auto counter = std::make_shared<qint64>(0);
    MethodChannel::setHandler(StatsChannel, [counter](QString, Json) -> QCoro::Task<Json> {
        *counter += 125'000;
        co_return Json{{"rxBytes", *counter}, {"txBytes", *counter / 4}};
    });
}

void BM_StatusTick(benchmark::State &state)
{
    installCounters();
    InstantEngine instant;
    InstantTunnelApi api;
    DeviceStats stats(StatsChannel);
    ManualVpnClock clock;
    VpnService service(instant.engine, api, stats, clock);
    qint64 delivered = 0;
    QObject::connect(&service, &VpnService::statusStream, &service,
                     [&delivered](const VpnStatus &status) { delivered += status.rxRate().value_or(0) > 0; });
    instant.backend.linkUp = true;                     // each tick's link check finds it
    instant.backend.report(WireGuardStage::connected); // the clocks start
    for (auto _ : state)
        clock.advance(1s); // one tick timer firing
    if (delivered < qint64(state.iterations()))
        state.SkipWithError("a tick published no rate");
    MethodChannel::setHandler(StatsChannel, {});
}
BENCHMARK(BM_StatusTick)->Unit(benchmark::kMicrosecond);

void BM_ConnectVpnToEngineStart(benchmark::State &state)
{
    ScratchStore store; // telemetry of the connect is queued in the store
    installCounters();
    InstantEngine instant;
    InstantTunnelApi api;
    DeviceStats stats(StatsChannel);
    ManualVpnClock clock;
    VpnService service(instant.engine, api, stats, clock);
    HomeBloc bloc(service);
    waitForTask(bloc.handle(StartVpnTracking{}));
    const VpnServerEntity server =
        VpnServerEntity::fromJson(Json{{"id", "de-1"}, {"country", {{"code", "DE"}}}});
    for (auto _ : state) {
        const auto sent = std::chrono::steady_clock::now();
        auto connecting = bloc.handle(ConnectVpn{server});
        state.SetIterationTime(std::chrono::duration<double>(instant.startedAt - sent).count());
        waitForTask(std::move(connecting));
        waitForTask(bloc.handle(DisconnectVpn{}));
        // An empty telemetry queue each time, as after a flush: a full one (500 events) is rewritten
        // on every event and would dominate the figure.
        waitForTask(Store::box().remove(QString::fromLatin1(StoreKeys::TelemetryQueue)));
        if (bloc.state().status != Status::Success) {
            state.SkipWithError("the connect did not succeed");
            break;
        }
    }
    MethodChannel::setHandler(StatsChannel, {});
}
BENCHMARK(BM_ConnectVpnToEngineStart)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
