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
#include "support/test_catalogue.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

void startOverFakes()
{
    auto *panel = new FakePanel;
    panel->setParent(qApp);
    const Json ok{{"data", Json::object()}};
    panel->on(QStringLiteral("GET"), QStringLiteral("/api/v1/bootstrap"), FakeReply::json(200, ok));
    panel->on(QStringLiteral("GET"), QStringLiteral("/api/v1/servers"),
              FakeReply::json(200, Json{{"data", TestCatalogue::locations()}}));
    panel->on(QStringLiteral("GET"), QStringLiteral("/api/v1/servers/recommended"), FakeReply::json(200, ok));
    panel->on(QStringLiteral("POST"), QStringLiteral("/api/v1/vpn/tunnel"),
              FakePanel::Handler(TestCatalogue::tunnelFor));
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
