// Linked into the real start-up sequence (src/main.cpp) for tst_desktop_bus and the accessibility check: the
// client starts over ProbeFakes (a fake panel and a stand-in tunnel backend), so D-Bus, the command line and
// the keyboard can drive it to "connected" without root. The test prepares HOME's store (signed in or not,
// the disclosure accepted). What the window does is printed for the test to read: "probe: window hidden",
// "probe: window minimised" or "probe: window shown" on each change.

#include "support/probe_fakes.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

void startOverFakes()
{
    ProbeFakes::start();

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
