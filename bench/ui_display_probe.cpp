// Linked into the real start-up sequence (src/main.cpp) to measure the client on whatever display it is
// given, as a user would run it: it sets nothing in the environment. bench_ui_display starts it on an
// Xvfb of its own, once per case, with HOME pointing at a prepared directory.
//
// The case (QUORVEL_BENCH_CASE) names the route the client should settle on, how to get there and the
// object whose appearance shows it is there:
//   signin      the store says the onboarding was seen: splash, then the sign-in page by itself
//   onboarding  an empty store: splash, then the onboarding page with its decorative orbit
//   home        a session in the store: splash, then the home screen with the connect button's idle orbit
//   home-connected  the same, then connected to Berlin (a stand-in tunnel; the machine's own traffic and CPU
//               figures tick once a second as on a real link), measured connected
//   tour        the home screen, then every tab, the profile and the paywall in turn, back to home: the
//               peak is the session's, the settled figures home's after the visit
// A case for another screen is one more row in `cases()` (and, for a signed-in screen, a store prepared
// by the driver). Built with the tests, the signed-in cases run over ProbeFakes (a panel in the process
// with a catalogue, and the stand-in tunnel); without them, against the configured panel.
//
// Once that object is visible it waits QUORVEL_BENCH_SETTLE_MS (2000 by default), then prints, on
// standard output, one `key=value` a line:
//   renderer          the scene graph's graphics API (software, opengl, …)
//   renderer_basis    how the start-up chose it: environment, no-gpu-device or gl-renderer
//   gl_renderer       what the start-up's OpenGL probe read ("" when it made no context or did not probe)
//   gl_probe_ms       what the choice cost
//   first_frame_ms    process start → first frame of the window
//   page_ms           process start → the case's page visible
//   shown_cpu_pct     CPU of this process over the measuring window (% of one core)
//   shown_fps         frames a second meanwhile
//   peak_rss_kib      peak resident set so far
//   settled_rss_kib   resident set at the end of the shown window
//   hidden_cpu_pct, hidden_frames   the same with the window hidden to the tray
// and `window=start` / `window=end` around each measuring window, so the driver can sample the X server.
// QUORVEL_BENCH_SECONDS sets the measuring windows (10 s by default).

#include "core/navigation/navigator.h"
#include "core/services/desktop/desktop_window_service.h"
#include "core/services/desktop/render_backend.h"
#include "core/services/vpn/vpn_service.h"
#include "features/home/presentation/desktop_control.h"
#include "features/paywall/presentation/premium_gate.h"
#include "process_figures.h"
#ifdef QUORVEL_BENCH_FAKES
#include "support/probe_fakes.h"
#endif

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

/// What a case does once its page shows, before it settles and measures.
enum class Then { Nothing, Connect, Tour };

struct Case
{
    const char *name;
    /// The object (by objectName) that is visible once the case's page is shown.
    const char *marker;
    Then then = Then::Nothing;
    bool signedIn = false;
};

const std::vector<Case> &cases()
{
    static const std::vector<Case> all{
        {"signin", "signInButton"},
        {"onboarding", "getStartedButton"},
        {"home", "vpnConnector", Then::Nothing, true},
        {"home-connected", "vpnConnector", Then::Connect, true},
        {"tour", "vpnConnector", Then::Tour, true},
    };
    return all;
}

int frames = 0;

int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value >= 0 ? value : fallback;
}

void print(const char *key, const QString &value)
{
    std::printf("%s=%s\n", key, qPrintable(value));
    std::fflush(stdout);
}

void print(const char *key, double value) { print(key, QString::number(value, 'f', 2)); }

// Measures CPU and frames over the window, then calls `next`.
void measure(const char *label, std::function<void()> next)
{
    const int ms = envInt("QUORVEL_BENCH_SECONDS", 10) * 1000;
    print("window", QStringLiteral("start"));
    const double cpu0 = ProcessFigures::cpuSeconds();
    const int frames0 = frames;
    QTimer::singleShot(ms, qApp, [=] {
        const double cpu = ProcessFigures::cpuSeconds() - cpu0;
        const int drawn = frames - frames0;
        print("window", QStringLiteral("end"));
        const std::string prefix(label);
        print((prefix + "_cpu_pct").c_str(), 100.0 * cpu / (ms / 1000.0));
        print((prefix + "_frames").c_str(), double(drawn));
        print((prefix + "_fps").c_str(), drawn / (ms / 1000.0));
        next();
    });
}

QString graphicsApiName(QQuickWindow *window)
{
    switch (window->rendererInterface()->graphicsApi()) {
    case QSGRendererInterface::Software:
        return QStringLiteral("software");
    case QSGRendererInterface::OpenGL:
        return QStringLiteral("opengl");
    case QSGRendererInterface::Vulkan:
        return QStringLiteral("vulkan");
    default:
        return QStringLiteral("other");
    }
}

/// Connects to Berlin as the command line would, then calls `next` once connected.
void connectThen(std::function<void()> next)
{
    auto *watch = new QObject(qApp);
    QObject::connect(&VpnService::instance(), &VpnService::stageStream, watch, [watch, next](VpnStage stage) {
        if (stage != VpnStage::connected)
            return;
        watch->deleteLater();
        next();
    });
    [[maybe_unused]] auto connecting = DesktopControl::instance().connectTo(QStringLiteral("berlin"));
}

/// The visual descendant named `name` (a Repeater's items are not QObject children of the page).
QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

/// Opens every tab, the profile and the paywall in turn (a second and a half each, as a person glances),
/// ends on home, then calls `next`.
void tourThen(QQuickView *view, std::function<void()> next)
{
    const auto tap = [view](const char *item) {
        if (QQuickItem *found = findItem(view->rootObject(), QString::fromLatin1(item)))
            QMetaObject::invokeMethod(found, "activate");
        else
            std::fprintf(stderr, "bench: no %s to tap\n", item);
    };
    const std::vector<std::function<void()>> steps{
        [=] { tap("tab_Speed"); },
        [=] { tap("tab_Network"); },
        [=] { tap("settingsItem"); },
        [=] { rootNavigator().pop(); },
        [=] { PremiumGate::openPaywall(QStringLiteral("bench")); },
        [=] { rootNavigator().pop(); },
        [=] { tap("tab_VPN"); },
    };
    for (size_t i = 0; i < steps.size(); ++i)
        QTimer::singleShot(int(1500 * (i + 1)), qApp, steps[i]);
    QTimer::singleShot(int(1500 * (steps.size() + 1)), qApp, next);
}

void run(QQuickView *view, const Case &which)
{
    const RenderBackend::Decision decision = RenderBackend::lastDecision();
    print("renderer", graphicsApiName(view));
    print("renderer_basis",
          decision.basis == RenderBackend::Basis::Environment   ? QStringLiteral("environment")
          : decision.basis == RenderBackend::Basis::NoGpuDevice ? QStringLiteral("no-gpu-device")
                                                                : QStringLiteral("gl-renderer"));
    print("gl_renderer", decision.renderer);
    print("gl_probe_ms", decision.probeMs);

    // Wait for the case's page, then let start-up settle before measuring.
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, view, which] {
        auto *marker = view->rootObject()->findChild<QQuickItem *>(QString::fromLatin1(which.marker));
        if (!marker || !marker->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        print("page_ms", ProcessFigures::secondsSinceStart() * 1000.0);
        const auto settleAndMeasure = [] {
            QTimer::singleShot(envInt("QUORVEL_BENCH_SETTLE_MS", 2000), qApp, [] {
                measure("shown", [] {
                    print("peak_rss_kib", double(ProcessFigures::peakRssKib()));
                    print("settled_rss_kib", double(ProcessFigures::currentRssKib()));
                    DesktopWindowService::instance().hideToTray();
                    QTimer::singleShot(500, qApp,
                                       [] { measure("hidden", [] { QCoreApplication::exit(0); }); });
                });
            });
        };
        switch (which.then) {
        case Then::Nothing:
            settleAndMeasure();
            break;
        case Then::Connect:
            connectThen(settleAndMeasure);
            break;
        case Then::Tour:
            tourThen(view, settleAndMeasure);
            break;
        }
    });
    poll->start(20);
}

void start()
{
    const QString wanted = qEnvironmentVariable("QUORVEL_BENCH_CASE");
    const Case *which = nullptr;
    for (const Case &c : cases()) {
        if (wanted == QLatin1String(c.name))
            which = &c;
    }
    if (!which) {
        std::fprintf(stderr, "bench: unknown case \"%s\"\n", qPrintable(wanted));
        std::exit(2);
    }
#ifdef QUORVEL_BENCH_FAKES
    if (which->signedIn)
        ProbeFakes::start();
#else
    if (which->then != Then::Nothing) {
        std::fprintf(stderr, "bench: \"%s\" needs the stand-ins of a build with the tests\n",
                     qPrintable(wanted));
        std::exit(2);
    }
#endif
    // The window appears once the root view has loaded; count its frames from the first one.
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, which] {
        for (QWindow *w : QGuiApplication::topLevelWindows()) {
            auto *view = qobject_cast<QQuickView *>(w);
            if (!view || !view->isVisible() || !view->rootObject())
                continue;
            poll->stop();
            poll->deleteLater();
            QObject::connect(view, &QQuickWindow::frameSwapped, qApp, [] { ++frames; });
            QObject::connect(
                view, &QQuickWindow::frameSwapped, qApp,
                [view, which] {
                    print("first_frame_ms", ProcessFigures::secondsSinceStart() * 1000.0);
                    run(view, *which);
                },
                Qt::SingleShotConnection);
            return;
        }
    });
    poll->start(5);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(start)
