// Catalogue figures for a 5,000-location answer: reading the panel's answer into records, writing the
// local copy (its JSON text, then a durable store write), and sorting it into the catalogue order.

#include "core/helpers/sort_server_list.h"
#include "core/network/api_response.h"
#include "core/store/box.h"
#include "core/utils/wait_for.h"
#include "features/servers/data/datasources/servers_remote_datasource.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr int Locations = 5000;

/// A panel answer as the servers endpoint sends it: {"data": [ ... 5,000 server objects ... ]}.
std::string catalogueAnswer()
{
    std::mt19937 random(42);
    std::uniform_int_distribution<int> load(0, 100);
    static const char *countries[][2] = {{"DE", "Germany"},   {"US", "United States"}, {"JP", "Japan"},
                                         {"AU", "Australia"}, {"BR", "Brazil"},        {"NL", "Netherlands"}};
    Json list = Json::array();
    for (int i = 0; i < Locations; ++i) {
        const auto &country = countries[i % 6];
        Json server = {{"id", "srv-" + std::to_string(i)},
                       {"name", std::string(country[1]) + " " + std::to_string(i)},
                       {"hostname", "srv-" + std::to_string(i) + ".vpn.example.net"},
                       {"country", {{"code", country[0]}, {"name", country[1]}, {"flag", country[0]}}},
                       {"city", i % 3 ? Json("City " + std::to_string(i % 97)) : Json()},
                       {"loadPercent", load(random)},
                       {"protocols", {"wireguard"}},
                       {"premium", i % 4 == 0},
                       {"locked", i % 8 == 0}};
        if (i % 10 == 0)
            server["proxy"] = {{"host", "proxy.example.net"}, {"port", 8443}, {"scheme", "https"}};
        list.push_back(std::move(server));
    }
    return Json{{"data", std::move(list)}}.dump();
}

const std::string &answer()
{
    static const std::string text = catalogueAnswer();
    return text;
}

// From the answer's bytes to records: what the list fetch does with a full answer.
void BM_ReadCatalogue5k(benchmark::State &state)
{
    const QByteArray bytes = QByteArray::fromStdString(answer());
    state.counters["answer_bytes"] = double(bytes.size());
    for (auto _ : state) {
        const Json body = ApiResponse::decodeBody(bytes, "application/json");
        auto servers = ServersRemoteDatasourceImpl::readServerList(body);
        benchmark::DoNotOptimize(servers.size());
    }
}
BENCHMARK(BM_ReadCatalogue5k)->Unit(benchmark::kMillisecond);

// The local copy: the written form as JSON text, then the store write until it is durable.
void BM_WriteCatalogueCache5k(benchmark::State &state)
{
    QTemporaryDir dir;
    auto box = Box::open(QStringLiteral("Quorvel"), dir.path());
    const auto servers = ServersRemoteDatasourceImpl::readServerList(Json::parse(answer()));
    qint64 textBytes = 0;
    for (auto _ : state) {
        const QString text = ServersRemoteDatasourceImpl::cacheText(servers);
        textBytes = text.toUtf8().size();
        waitForTask(box->put(QStringLiteral("servers"), StoreValue(text)));
    }
    state.counters["cache_bytes"] = double(textBytes);
}
BENCHMARK(BM_WriteCatalogueCache5k)->Unit(benchmark::kMillisecond);

// The written form alone, without the disk.
void BM_CatalogueCacheText5k(benchmark::State &state)
{
    const auto servers = ServersRemoteDatasourceImpl::readServerList(Json::parse(answer()));
    for (auto _ : state)
        benchmark::DoNotOptimize(ServersRemoteDatasourceImpl::cacheText(servers));
}
BENCHMARK(BM_CatalogueCacheText5k)->Unit(benchmark::kMillisecond);

void BM_SortCatalogue5k(benchmark::State &state)
{
    const auto servers = ServersRemoteDatasourceImpl::readServerList(Json::parse(answer()));
    for (auto _ : state) {
        state.PauseTiming();
        QList<VpnServerEntity> list = servers;
        list.detach();
        state.ResumeTiming();
        Helpers::sortServerList(list);
        benchmark::DoNotOptimize(list.constData());
    }
}
BENCHMARK(BM_SortCatalogue5k)->Unit(benchmark::kMicrosecond);

} // namespace
