// Linked into the real start-up sequence (src/main.cpp) for tst_desktop_bus: the client starts against an
// in-process fake panel (a catalogue of three locations, one of them premium, and a tunnel that the panel
// always provisions) over a stand-in tunnel backend, so D-Bus and the command line can drive it to
// "connected" without root. The test prepares HOME's store (signed in, the disclosure accepted).
// What the window does is printed for the test to read: "probe: window hidden", "probe: window minimised"
// or "probe: window shown" on each change.

#include "core/network/api_client.h"
#include "core/services/vpn/vpn_service.h"
#include "support/fake_panel.h"
#include "support/fake_tunnel_backend.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

Json location(const char *id, const char *city, const char *code, const char *country, bool locked)
{
    return Json{{"id", id},          {"name", std::string(city) + " 1"},
                {"city", city},      {"country", {{"code", code}, {"name", country}}},
                {"loadPercent", 20}, {"locked", locked}};
}

void startOverFakes()
{
    auto *panel = new FakePanel;
    panel->setParent(qApp);
    const Json catalogue = Json::array({location("de-fra", "Frankfurt", "DE", "Germany", false),
                                        location("de-ber", "Berlin", "DE", "Germany", false),
                                        location("jp-tyo", "Tokyo", "JP", "Japan", true)});
    const Json ok{{"data", Json::object()}};
    panel->on(QStringLiteral("GET"), QStringLiteral("/api/v1/bootstrap"), FakeReply::json(200, ok));
    panel->on(QStringLiteral("GET"), QStringLiteral("/api/v1/servers"),
              FakeReply::json(200, Json{{"data", catalogue}}));
    panel->on(QStringLiteral("GET"), QStringLiteral("/api/v1/servers/recommended"), FakeReply::json(200, ok));
    panel->on(QStringLiteral("POST"), QStringLiteral("/api/v1/vpn/tunnel"),
              [catalogue](const FakeRequest &request) {
                  const std::string id = request.json().value("serverId", std::string("de-fra"));
                  Json server = catalogue[0];
                  for (const Json &entry : catalogue) {
                      if (entry["id"] == id)
                          server = entry;
                  }
                  return FakeReply::json(201, Json{{"data",
                                                    {{"sessionId", "s-" + id},
                                                     {"server", server},
                                                     {"config", "[Interface]\nPrivateKey = x\n"},
                                                     {"peer", {{"endpoint", "198.51.100.7:51820"}}}}}});
              });
    panel->on(QStringLiteral("POST"), QStringLiteral("/api/v1/vpn/tunnel/heartbeat"),
              FakeReply::json(200, ok));
    panel->on(QStringLiteral("DELETE"), QStringLiteral("/api/v1/vpn/tunnel"), FakeReply::json(200, ok));
    ApiClient::setDefaultBaseUrl(panel->baseUrl());

    static FakeTunnelBackend backend;
    VpnService::useBackendForInstance(&backend);

    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, qApp, [] {
        static QString said;
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            if (window->objectName() == QLatin1String("QSystemTrayIconSys"))
                continue;
            const QString state = !window->isVisible()                           ? QStringLiteral("hidden")
                                  : window->windowStates() & Qt::WindowMinimized ? QStringLiteral("minimised")
                                                                                 : QStringLiteral("shown");
            if (state != said) {
                said = state;
                std::printf("probe: window %s\n", qPrintable(state));
                std::fflush(stdout);
            }
            return;
        }
    });
    poll->start(50);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startOverFakes)
