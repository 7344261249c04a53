#include "support/probe_fakes.h"

#include "core/network/api_client.h"
#include "core/services/vpn/vpn_service.h"
#include "features/network_info/data/datasources/network_info_remote_datasource.h"
#include "features/speed_test/presentation/speed_test_bloc.h"
#include "support/fake_panel.h"
#include "support/fake_tunnel_backend.h"
#include "support/paywall_test_data.h"
#include "support/test_catalogue.h"

#include <QCoreApplication>

namespace {

Json namedPlan(const char *code, const char *name, const char *interval, int amountMinor)
{
    Json plan = PaywallTestData::plan(code, interval, amountMinor);
    plan["name"] = name;
    return plan;
}

} // namespace

void ProbeFakes::start()
{
    auto *panel = new FakePanel;
    panel->setParent(qApp);
    const Json ok{{"data", Json::object()}};
    panel->on(QStringLiteral("GET"), QStringLiteral("/api/v1/bootstrap"),
              FakeReply::json(200, Json{{"data", {{"monetization", {{"mode", "subscription"}}}}}}));
    panel->on(QStringLiteral("GET"), QStringLiteral("/api/v1/servers"),
              FakeReply::json(200, Json{{"data", TestCatalogue::locations()}}));
    panel->on(QStringLiteral("GET"), QStringLiteral("/api/v1/servers/recommended"), FakeReply::json(200, ok));
    panel->on(QStringLiteral("POST"), QStringLiteral("/api/v1/vpn/tunnel"),
              FakePanel::Handler(TestCatalogue::tunnelFor));
    panel->on(QStringLiteral("POST"), QStringLiteral("/api/v1/vpn/tunnel/heartbeat"),
              FakeReply::json(200, ok));
    panel->on(QStringLiteral("DELETE"), QStringLiteral("/api/v1/vpn/tunnel"), FakeReply::json(200, ok));
    // Enough of an account for every screen to draw (the accessibility check visits them all): any
    // password signs in as Ada, a free account with two plans to choose from.
    const Json user{{"id", 7}, {"email", "ada@example.test"}, {"name", "Ada"}, {"emailVerified", true}};
    panel->on(
        QStringLiteral("POST"), QStringLiteral("/api/v1/auth/login"),
        FakeReply::json(
            200, Json{{"data", {{"token", "probe-session"}, {"user", user}, {"device", {{"id", 1}}}}}}));
    panel->on(QStringLiteral("GET"), QStringLiteral("/api/v1/me"),
              FakeReply::json(200, Json{{"data", user}}));
    panel->on(
        QStringLiteral("GET"), QStringLiteral("/api/v1/plans"),
        FakeReply::json(200, Json{{"data", Json::array({namedPlan("monthly", "Monthly", "month", 999),
                                                        namedPlan("yearly", "Yearly", "year", 5999)})}}));
    ApiClient::setDefaultBaseUrl(panel->baseUrl());
    // The public address and the speed test ask services of their own: here, the fake panel too, so
    // nothing leaves this machine. The address lookup answers; the speed test's transfers do not.
    panel->on(QStringLiteral("GET"), QStringLiteral("/geo/"),
              FakeReply::json(200, Json{{"success", true},
                                        {"ip", "203.0.113.7"},
                                        {"city", "Berlin"},
                                        {"country", "Germany"},
                                        {"country_code", "DE"},
                                        {"connection", {{"isp", "Example Transit"}}}}));
    NetworkInfoRemoteDatasourceImpl::setDefaultBaseUrl(panel->baseUrl() + QStringLiteral("/geo"));
    SpeedTestBloc::instance().setServiceUrls(panel->baseUrl(), panel->baseUrl());

    static FakeTunnelBackend backend;
    VpnService::useBackendForInstance(&backend);
}
