// Linked into the real start-up sequence (src/main.cpp) for tst_startup_quit: the panel never answers the
// bootstrap request, and while start-up waits for it the tray's "Quit Quorvel" is chosen. The process
// should then end at once, without showing its window. What happens is printed for the test to read.

#include "core/network/api_client.h"
#include "core/services/desktop/desktop_window_service.h"
#include "support/fake_panel.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

void chooseQuitWhileStarting()
{
    // Far longer than the client's own 30 s time-out: only a quit can end this start-up early.
    auto *panel = new FakePanel;
    panel->setParent(qApp);
    panel->on(QStringLiteral("GET"), QStringLiteral("/api/v1/bootstrap"),
              FakeReply::json(200, Json::object()).after(120000));
    ApiClient::setDefaultBaseUrl(panel->baseUrl());

    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, qApp, [panel] {
        static bool chosen = false;
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            if (window->isVisible()) {
                std::printf("probe: window shown\n");
                std::fflush(stdout);
            }
        }
        if (!chosen && panel->count(QStringLiteral("GET"), QStringLiteral("/api/v1/bootstrap")) > 0) {
            chosen = true;
            std::printf("probe: quit chosen while start-up waits for the panel\n");
            std::fflush(stdout);
            DesktopWindowService::instance().onTrayMenuItemClick(QStringLiteral("quit"));
        }
    });
    poll->start(20);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(chooseQuitWhileStarting)
