// Linked into the real start-up sequence (src/main.cpp) to measure the whole process: runs when
// QGuiApplication is constructed, points HOME at an empty directory, puts the tab shell with an idle
// connect button into the window frame once the window shows, then reports on standard output:
//   first_frame_ms   process start → first frame with the button
//   peak_rss_kib     peak resident set once that frame is up (and a second later)
//   shown_cpu_pct    CPU over the measuring window with the idle button shown (% of one core)
//   shown_frames     frames drawn meanwhile
//   hidden_cpu_pct   CPU over the measuring window with the window hidden to the tray
//   hidden_frames    frames drawn meanwhile (should be 0)
// QUORVEL_BENCH_SECONDS sets the measuring window (10 s by default).

#include "core/services/desktop/desktop_window_service.h"
#include "process_figures.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

QTemporaryDir *home = nullptr;
int frames = 0;

int measureMs()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("QUORVEL_BENCH_SECONDS", &ok);
    return (ok && seconds > 0 ? seconds : 10) * 1000;
}

// Measures CPU and frames over the window, then calls `next`.
void measure(const char *label, std::function<void()> next)
{
    const double cpu0 = ProcessFigures::cpuSeconds();
    const int frames0 = frames;
    QTimer::singleShot(measureMs(), qApp, [=] {
        const double pct = 100.0 * (ProcessFigures::cpuSeconds() - cpu0) / (measureMs() / 1000.0);
        std::printf("%s_cpu_pct=%.2f\n%s_frames=%d\n", label, pct, label, frames - frames0);
        std::fflush(stdout);
        next();
    });
}

void addHomeShell(QQuickView *view)
{
    QQuickItem *page = view->rootObject()->findChild<QQuickItem *>(QStringLiteral("framePage"));
    if (!page) {
        std::fprintf(stderr, "bench: no frame page\n");
        QCoreApplication::exit(2);
        return;
    }
    // The router's first page (the onboarding on an empty HOME, whose decorative button pulses) would
    // run under the shell: the figure is for the idle button alone.
    if (auto *navigator = view->rootObject()->findChild<QQuickItem *>(QStringLiteral("rootNavigator"))) {
        QMetaObject::invokeMethod(navigator, "clear");
        navigator->setVisible(false);
    }
    auto *component = new QQmlComponent(view->engine(), view);
    component->setData(R"(
        import QtQuick
        import Quorvel.Widgets
        import Quorvel.Features
        BottomNavigationPage {
            anchors.fill: parent
            currentLocation: "/home"
            Item {
                anchors.fill: parent
                DesktopPanelBackground { globe: true }
                OrbitConnectButton { anchors.centerIn: parent; size: 320; action: function() {} }
            }
        })",
                       QUrl(QStringLiteral("qrc:/bench/HomeShell.qml")));
    auto build = [component, page] {
        auto *shell = qobject_cast<QQuickItem *>(component->create());
        if (!shell) {
            std::fprintf(stderr, "bench: %s\n", qPrintable(component->errorString()));
            QCoreApplication::exit(2);
            return;
        }
        shell->setParentItem(page);
    };
    if (component->isLoading())
        QObject::connect(component, &QQmlComponent::statusChanged, component, build,
                         Qt::SingleShotConnection);
    else
        build();
}

void start()
{
    home = new QTemporaryDir;
    qputenv("HOME", QFile::encodeName(home->path()));
    qunsetenv("XDG_CONFIG_HOME");
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll] {
        for (QWindow *w : QGuiApplication::topLevelWindows()) {
            auto *view = qobject_cast<QQuickView *>(w);
            if (!view || !view->isVisible() || !view->rootObject())
                continue;
            poll->stop();
            addHomeShell(view);
            QObject::connect(view, &QQuickWindow::frameSwapped, qApp, [] { ++frames; });
            QObject::connect(
                view, &QQuickWindow::frameSwapped, qApp,
                [view] {
                    std::printf("first_frame_ms=%.1f\n", ProcessFigures::secondsSinceStart() * 1000.0);
                    std::printf("peak_rss_kib=%ld\n", ProcessFigures::peakRssKib());
                    std::fflush(stdout);
                    // Let start-up settle, then measure shown, then hidden.
                    QTimer::singleShot(1000, qApp, [view] {
                        std::printf("settled_peak_rss_kib=%ld\n", ProcessFigures::peakRssKib());
                        measure("shown", [view] {
                            DesktopWindowService::instance().hideToTray();
                            QTimer::singleShot(500, qApp,
                                               [] { measure("hidden", [] { QCoreApplication::exit(0); }); });
                        });
                    });
                },
                Qt::SingleShotConnection);
            view->update();
            return;
        }
    });
    poll->start(5);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
        delete home;
        home = nullptr;
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(start)
