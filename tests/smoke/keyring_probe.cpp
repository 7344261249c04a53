// Linked into the real start-up sequence (src/main.cpp) for tst_startup_keyring, inside a private D-Bus
// session: the desktop's keyring is played by an object that takes every call and never answers, as a
// keyring does while its own dialog waits for the user. The probe watches for the window's first frame
// and for what the keyring was asked, and prints its verdict; its exit status is the verdict.
//
// QUORVEL_PROBE_EXPECT=waits: the store records a session, so start-up asks the keyring for the token.
//   The window's first frame must come while that question is open, on the splash.
// QUORVEL_PROBE_EXPECT=untouched: the store records no session. Start-up must finish, leading past the
//   splash, without asking the keyring anything.

#include "app/router/app_router.h"
#include "core/navigation/route_paths.h"
#include "core/network/api_client.h"
#include "support/fake_panel.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>

#include <unistd.h>

#include <cstdio>

namespace {

/// Owns the Secret Service's name and object; holds every call unanswered.
class SilentKeyring : public QDBusVirtualObject
{
public:
    int calls = 0;

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &) override
    {
        if (message.type() == QDBusMessage::MethodCallMessage)
            ++calls;
        return true; // handled, and never answered
    }
};

SilentKeyring *keyring = nullptr;
int sessionLines = 0;
QtMessageHandler previousHandler = nullptr;

void countSessionLines(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("Session:")))
        ++sessionLines;
    previousHandler(type, context, message);
}

/// Ends the process at once: start-up may be waiting in a nested loop, which an ordinary exit would only
/// leave for the next step.
[[noreturn]] void finish(const char *verdict, int status)
{
    std::printf("probe: %s\n", verdict);
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(status);
}

void watch()
{
    previousHandler = qInstallMessageHandler(countSessionLines);
    const bool waits = qgetenv("QUORVEL_PROBE_EXPECT") == "waits";

    keyring = new SilentKeyring;
    // A connection of its own, as a keyring in another process has: the client's calls then go through
    // the bus and wait there, instead of being handed to the object within the client's own connection.
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("keyring"));
    if (!bus.registerService(QStringLiteral("org.freedesktop.secrets"))
        || !bus.registerVirtualObject(QStringLiteral("/org/freedesktop/secrets"), keyring,
                                      QDBusConnection::SubPath)) {
        std::printf("probe: cannot play the keyring on this bus\n");
        std::fflush(stdout);
        std::exit(5);
    }

    auto *panel = new FakePanel;
    panel->setParent(qApp);
    panel->on(QStringLiteral("GET"), QStringLiteral("/api/v1/bootstrap"),
              FakeReply::json(200, Json::object()));
    ApiClient::setDefaultBaseUrl(panel->baseUrl());

    // Bounds the run only: a start-up that waits for the keyring never gets far enough for a verdict.
    auto *deadline = new QTimer(qApp);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, qApp, [] {
        std::printf("probe: keyring calls %d\n", keyring->calls);
        finish("FAIL start-up did not get that far", 4);
    });
    deadline->start(60000);

    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, waits] {
        static bool shown = false;
        static bool drawn = false;
        if (!shown) {
            for (QWindow *w : QGuiApplication::topLevelWindows()) {
                auto *window = qobject_cast<QQuickWindow *>(w);
                if (!window || !window->isVisible())
                    continue;
                shown = true;
                QObject::connect(
                    window, &QQuickWindow::frameSwapped, qApp,
                    [] {
                        drawn = true;
                        // A session line means start-up stopped waiting for the keyring (it gave up, or
                        // it answered) before the window drew anything.
                        std::printf("probe: first frame, session lines before it: %d\n", sessionLines);
                        std::fflush(stdout);
                        if (sessionLines > 0)
                            finish("FAIL the window waited for the keyring", 3);
                    },
                    Qt::SingleShotConnection);
                window->update();
                break;
            }
            return;
        }
        if (!drawn)
            return;
        const QString path = AppRouter::instance().path();
        if (waits && keyring->calls > 0) {
            poll->stop();
            std::printf("probe: keyring asked while the window shows %s\n", qPrintable(path));
            if (path != RoutePaths::Splash)
                finish("FAIL the splash did not wait for the token", 3);
            else if (sessionLines > 0)
                finish("FAIL the keyring's question was given up", 3);
            else
                finish("passed", 0);
        } else if (!waits && path != RoutePaths::Splash) {
            poll->stop();
            std::printf("probe: start-up led to %s; keyring calls %d\n", qPrintable(path), keyring->calls);
            if (keyring->calls == 0)
                finish("passed", 0);
            else
                finish("FAIL a signed-out start asked the keyring", 3);
        }
    });
    poll->start(20);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watch)
