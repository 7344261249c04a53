// Linked into the real start-up sequence (src/main.cpp): runs when QGuiApplication is constructed, points
// HOME at an empty directory, then waits for the main window's first frame, checks the window and quits.
// The process's exit status is the verdict; the peak RSS at the first frame is printed for the benchmark.

#include "core/network/api_client.h"
#include "core/utils/start_up.h"
#include "support/fake_panel.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

namespace {

QTemporaryDir *home = nullptr;

int verdict(QQuickWindow *window)
{
    const QSize design(1040, 700);
    int failures = 0;
    auto check = [&](bool ok, const char *what) {
        if (!ok) {
            std::fprintf(stderr, "smoke: FAIL %s\n", what);
            ++failures;
        }
    };
    check(window->size() == design, "window is 1040 x 700");
    check(window->minimumSize() == design && window->maximumSize() == design, "window has one fixed size");
    check(window->title() == QLatin1String("Quorvel"), "window title is Quorvel");
    check(window->flags().testFlag(Qt::FramelessWindowHint), "window is frameless");
    check(!window->flags().testFlag(Qt::WindowMaximizeButtonHint), "window is not maximisable");
    check(window->isVisible(), "window is shown");
    QRect centred(QPoint(), design);
    centred.moveCenter(window->screen()->availableGeometry().center());
    check(window->position() == centred.topLeft(), "window is centred on its screen");
    check(window->contentItem()->childItems().size() == 1
              && window->contentItem()->childItems().first()->objectName() == QLatin1String("quorvelApp"),
          "root view is loaded");
    const QFileInfo data(home->filePath(QStringLiteral("quorvel.box")));
    check(data.exists(), "store opened in the documents directory");
    check(data.permissions() == (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
          "store file is private to its owner");
    return failures;
}

void watchForFirstFrame()
{
    home = new QTemporaryDir;
    qputenv("HOME", QFile::encodeName(home->path()));
    qunsetenv("XDG_CONFIG_HOME");

    // The panel of this run is a loopback fake: the start-up sequence's requests never leave the machine.
    auto *panel = new FakePanel;
    panel->setParent(qApp);
    panel->on(QStringLiteral("GET"), QStringLiteral("/api/v1/bootstrap"),
              FakeReply::json(200, Json::object()));
    ApiClient::setDefaultBaseUrl(panel->baseUrl());

    auto *poll = new QTimer(qApp);
    auto *deadline = new QTimer(qApp);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, qApp, [] {
        std::fprintf(stderr, "smoke: FAIL no frame within 20 s\n");
        QCoreApplication::exit(4);
    });
    QObject::connect(poll, &QTimer::timeout, qApp, [poll] {
        for (QWindow *w : QGuiApplication::topLevelWindows()) {
            auto *window = qobject_cast<QQuickWindow *>(w);
            if (!window || !window->isVisible())
                continue;
            poll->stop();
            QObject::connect(
                window, &QQuickWindow::frameSwapped, qApp,
                [window] {
                    struct rusage usage
                    {};
                    getrusage(RUSAGE_SELF, &usage);
                    std::printf("smoke: peak RSS at first frame: %ld KiB\n", usage.ru_maxrss);
                    const int failures = verdict(window);
                    std::printf("smoke: %s\n", failures ? "FAILED" : "passed");
                    std::fflush(stdout);
                    // The first frame may come while start-up still waits in a step of its own (the
                    // keyring's, say), which an exit would only end for the next step: the process ends
                    // from its main loop.
                    auto *end = new QTimer(qApp);
                    QObject::connect(end, &QTimer::timeout, qApp, [end, failures] {
                        if (StartUp::instance().running())
                            return;
                        end->stop();
                        QCoreApplication::exit(failures ? 3 : 0);
                    });
                    end->start(20);
                },
                Qt::SingleShotConnection);
            window->update();
            return;
        }
    });
    poll->start(20);
    deadline->start(20000);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
        delete home;
        home = nullptr;
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchForFirstFrame)
