// Panel client figures: the client-side cost of one request through the interceptor chain and the
// failure mapping (no network), parsing a 50 KB bootstrap document, and one telemetry track with a
// full queue of 500 events.

#include "core/network/api_client.h"
#include "core/network/logger_interceptor.h"
#include "core/registry/service_locator.h"
#include "core/services/analytics/telemetry_service.h"
#include "core/services/bootstrap/bootstrap.h"
#include "core/store/session_store.h"
#include "core/store/store.h"
#include "core/utils/wait_for.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

/// A signed-in session in a scratch store, so the authorisation interceptor does its full work.
struct ScratchSession
{
    QTemporaryDir dir;
    ScratchSession()
    {
        Store::openBox(QStringLiteral("Quorvel"), dir.path());
        waitForTask(Store::box().put(QStringLiteral("apiToken"), QStringLiteral("token-for-the-benchmark")));
    }
    ~ScratchSession() { Store::closeBox(); }
};

/// Build, the three request hooks, then an error answer through the error hooks and the failure
/// mapping (silent, so no toast is created).
void BM_RequestOverheadWithFailureMapping(benchmark::State &state)
{
    ScratchSession session;
    ApiClient client(QStringLiteral("https://panel.example.test"));
    client.logger().setEnabled(state.range(0) != 0);
    client.logger().setSink([](QtMsgType, const QString &) {});
    ApiResponse answer;
    answer.statusCode = 422;
    answer.statusMessage = QStringLiteral("Unprocessable Entity");
    answer.headers = {{"Content-Type", "application/json"}};
    answer.body = Json::parse(R"({"message":"Invalid input","code":"VALIDATION",)"
                              R"("errors":{"email":["taken","invalid"],"password":"too short"}})");
    const Json body = Json::parse(R"({"email":"a@b.c","password":"secret","name":"Ann"})");
    for (auto _ : state) {
        ApiRequest request =
            client.buildRequest("POST", QStringLiteral("/api/v1/me"), {}, body, ApiClient::silent());
        client.runRequestHooks(request);
        const ApiError error{ApiError::Type::BadResponse, QStringLiteral("422"), answer};
        client.runErrorHooks(request, error);
        Failure failure = ApiClient::transportErrorToFailure(request, error);
        benchmark::DoNotOptimize(failure);
    }
}
BENCHMARK(BM_RequestOverheadWithFailureMapping)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"devLog"})
    ->Unit(benchmark::kMicrosecond);

/// The success path: build, request hooks, decoding a 1 KB JSON body, response hooks.
void BM_RequestOverheadSuccess(benchmark::State &state)
{
    ScratchSession session;
    ApiClient client(QStringLiteral("https://panel.example.test"));
    client.logger().setEnabled(false);
    QByteArray raw = R"({"data":{"items":[)";
    for (int i = 0; i < 20; ++i)
        raw += (i ? "," : "") + QByteArray(R"({"id":"server-)") + QByteArray::number(i) + R"(","load":42})";
    raw += "]}}";
    for (auto _ : state) {
        ApiRequest request =
            client.buildRequest("GET", QStringLiteral("/api/v1/servers"),
                                {{QStringLiteral("protocol"), QStringLiteral("wireguard")}}, std::nullopt,
                                ApiClient::conditional(QStringLiteral("\"e\"")));
        client.runRequestHooks(request);
        ApiResponse response;
        response.statusCode = 200;
        response.body = ApiResponse::decodeBody(raw, "application/json");
        client.runResponseHooks(request, response);
        benchmark::DoNotOptimize(response.list());
    }
}
BENCHMARK(BM_RequestOverheadSuccess)->Unit(benchmark::kMicrosecond);

/// About 50 KB: a realistic document whose plan list carries the bulk.
QByteArray bootstrapDocument()
{
    Json plans = Json::array();
    for (int i = 0; plans.dump().size() < 48 * 1024; ++i) {
        plans.push_back(Json{{"code", "plan-" + std::to_string(i)},
                             {"name", "Plan number " + std::to_string(i)},
                             {"interval", i % 2 ? "YEAR" : "MONTH"},
                             {"description", "A plan with everything one could want from a VPN, and more."},
                             {"price", {{"amountMinor", 999 + i}, {"currency", "USD"}}},
                             {"highlights", {"Fast servers", "No logs", "Ten devices"}},
                             {"protocols", {"wireguard"}},
                             {"limits", {{"maxDevices", 10}, {"maxSpeedMbps", 1000}}}});
    }
    Json document = Json::parse(
        R"({"monetization":{"mode":"subscription"},"update":{"required":false},)"
        R"("maintenance":{"enabled":false},"legal":{"privacyUrl":"https://example.test/privacy"},)"
        R"("security":{"attestation":{"required":true,"method":"turnstile"}},"updatedAt":"2026-12-01T10:00:00Z"})");
    document["subscription"] = Json{{"enabled", true}, {"plans", plans}};
    return QByteArray::fromStdString(Json{{"data", document}}.dump());
}

/// Decoding the answer body and parsing it into the configuration.
void BM_ParseBootstrap50KB(benchmark::State &state)
{
    const QByteArray raw = bootstrapDocument();
    for (auto _ : state) {
        const Json body = ApiResponse::decodeBody(raw, "application/json");
        Bootstrap config = Bootstrap::fromJson(ApiResponse::object(body));
        benchmark::DoNotOptimize(config);
    }
    state.counters["bytes"] = double(raw.size());
    state.SetBytesProcessed(std::int64_t(state.iterations()) * raw.size());
}
BENCHMARK(BM_ParseBootstrap50KB)->Unit(benchmark::kMicrosecond);

/// One track against a full queue: read, append, trim to 500, encode, hand to the store.
void BM_TrackWithFullQueue(benchmark::State &state)
{
    ScratchSession session;
    ApiClient client; // never asked: a track only queues
    TelemetryService telemetry(client, SessionStore::instance());
    for (int i = 0; i < TelemetryService::MaxQueued; ++i)
        waitForTask(telemetry.track(QStringLiteral("servers.selected"),
                                    Json{{"serverId", "server-" + std::to_string(i)}, {"country", "de"}}));
    for (auto _ : state) {
        auto task =
            telemetry.track(QStringLiteral("vpn.connected"), Json{{"serverId", "s-1"}, {"country", "nl"}});
        benchmark::DoNotOptimize(task);
        state.PauseTiming();
        waitForTask(std::move(task)); // the durable write is the store writer's, not the caller's
        state.ResumeTiming();
    }
    state.counters["queued"] = double(telemetry.queue().size());
}
BENCHMARK(BM_TrackWithFullQueue)->Unit(benchmark::kMicrosecond);

} // namespace
