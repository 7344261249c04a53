/*
 * Drives DesktopWindowService through fake window, tray and tunnel objects and checks what a
 * close, a tray click or a quit makes it do. A test attaches the fakes, calls initialize(), then
 * plays the part of the window system or the tray by calling the listeners the service registered.
 * The fakes write to one Log, so a test can compare the order of steps across them, such as the
 * tunnel going down before the window is destroyed. One test swaps the fake window for a real
 * QQuickView behind QuickWindowManager. DesktopSettings is a process-wide instance, so what one
 * test sets there stays for the next.
 */
#include "core/services/desktop/desktop_settings.h"
#include "core/services/desktop/desktop_window_service.h"
#include "core/services/desktop/quick_window_manager.h"
#include "core/services/desktop/quit_request.h"
#include "core/utils/wait_for.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QQuickView>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Records every call in one shared log, so the order across window, tray and tunnel can be checked.
struct Log
{
    // Entries are in call order, and tests slice the tail with mid() or indexOf() to compare a
    // sequence exactly. An extra or swapped call within the slice therefore fails the comparison.
    QStringList entries;
    void add(const QString &entry) { entries << entry; }
    int count(const QString &entry) const { return int(entries.count(entry)); }
};

// Stands in for the platform window: state-changing calls are logged and mirrored in `visible` and
// `minimized`. The sizing setters do nothing, so tests here cannot notice them.
class FakeWindow : public WindowManager
{
public:
    explicit FakeWindow(Log &log)
        : m_log(log)
    {
    }
    // Runs the callback before returning, so whatever the service defers until the window is ready
    // has happened without the event loop.
    void waitUntilReadyToShow(const WindowOptions &, std::function<void()> onReady) override { onReady(); }
    void setResizable(bool) override {}
    void setMaximizable(bool) override {}
    void show() override
    {
        m_log.add(QStringLiteral("show"));
        visible = true;
    }
    void focus() override { m_log.add(QStringLiteral("focus")); }
    void hide() override
    {
        m_log.add(QStringLiteral("hide"));
        visible = false;
    }
    void minimize() override
    {
        m_log.add(QStringLiteral("minimize"));
        minimized = true;
    }
    void restore() override
    {
        m_log.add(QStringLiteral("restore"));
        minimized = false;
    }
    bool isMinimized() const override { return minimized; }
    void setPreventClose(bool prevent) override
    {
        m_log.add(prevent ? QStringLiteral("prevent on") : QStringLiteral("prevent off"));
    }
    void startDragging() override { m_log.add(QStringLiteral("drag")); }
    void destroy() override { m_log.add(QStringLiteral("destroy")); }
    void addListener(WindowListener *listener) override
    {
        // A pointer already in the list is dropped, as pressClose() would otherwise call the same
        // listener twice for one close.
        if (!listeners.contains(listener))
            listeners << listener;
    }
    // The close button, as the window system reports it.
    void pressClose()
    {
        // Leaves `visible` alone and ignores close prevention: a change after this comes from what
        // the listener did in reply.
        for (auto *l : listeners)
            l->onWindowClose();
    }

    QList<WindowListener *> listeners;
    // Starts true, so a test that finds it false knows hide() was called.
    bool visible = true;
    bool minimized = false;

private:
    // Held by reference, so the Log must outlive the fake. Tests declare it first, which makes it
    // the last to be destroyed.
    Log &m_log;
};

// Keeps the last menu it was given and lets a test act as the user through click(). isAvailable()
// answers from a field the test may change midway.
class FakeTray : public SystemTray
{
public:
    FakeTray(Log &log, bool available)
        : m_log(log)
        , available(available)
    {
    }
    bool isAvailable() const override { return available; }
    void setIcon(const QString &path) override { m_log.add(QStringLiteral("icon ") + path); }
    void setContextMenu(const QList<TrayMenuItem> &items) override
    {
        m_log.add(QStringLiteral("menu"));
        menu = items;
    }
    void popUpContextMenu() override { m_log.add(QStringLiteral("popup")); }
    void destroy() override { m_log.add(QStringLiteral("tray destroy")); }
    void addListener(TrayListener *listener) override
    {
        if (!listeners.contains(listener))
            listeners << listener;
    }
    // The key is passed on without a look at `menu`, which lets a test send an id that no item
    // has.
    void click(const QString &key)
    {
        for (auto *l : listeners)
            l->onTrayMenuItemClick(key);
    }

    QList<TrayListener *> listeners;
    QList<TrayMenuItem> menu;

private:
    Log &m_log;

public:
    // Public so that a test can make the tray appear after initialize(). It is declared after
    // `m_log` to match the order of the constructor's initialisers.
    bool available;
};

// A tunnel whose disconnect behaves as told: finishes after `delayMs`, fails, or never finishes.
class FakeTunnel : public QObject, public TunnelControl
{
    Q_OBJECT
public:
    enum class Disconnect { Finishes, Fails, Hangs };
    FakeTunnel(Log &log, bool connected, Disconnect how, bool statusFails = false)
        : m_log(log)
        , m_connected(connected)
        , m_how(how)
        , m_statusFails(statusFails)
    {
    }

    // As this is a coroutine, the exception is kept in the task and reaches the caller at its
    // co_await, not at the call itself.
    QCoro::Task<bool> isConnected() override
    {
        if (m_statusFails)
            throw std::runtime_error("status unavailable");
        co_return m_connected;
    }

    QCoro::Task<> disconnect() override
    {
        // A QCoro task runs at once up to its first suspension, so this entry marks the moment of
        // the call, 20 ms before any outcome.
        m_log.add(QStringLiteral("disconnect"));
        QTimer delay;
        delay.setSingleShot(true);
        delay.start(20);
        // Suspends in every mode, so even a disconnect that succeeds needs a running event loop
        // before the quit can go on.
        co_await delay;
        if (m_how == Disconnect::Fails)
            throw std::runtime_error("helper failed");
        // Stays suspended until the test emits never(), then falls through to log "disconnected"
        // like a normal finish.
        if (m_how == Disconnect::Hangs)
            co_await qCoro(this, &FakeTunnel::never);
        m_log.add(QStringLiteral("disconnected"));
    }

Q_SIGNALS:
    void never();

private:
    Log &m_log;
    // Not changed by disconnect(): a repeated quit that asked again would still hear "connected"
    // and show up as a second "disconnect" entry.
    bool m_connected;
    Disconnect m_how;
    bool m_statusFails;
};

} // namespace

// Locals are declared as log, fakes, service, so the service goes first and its raw pointers to
// window and tray stay valid for its whole life.
class DesktopWindowServiceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initializeInstallsTrayOnce()
    {
        Log log;
        FakeWindow window(log);
        FakeTray tray(log, true);
        DesktopWindowService service(DesktopSettings::instance(), nullptr);
        service.attach(&window, &tray);
        service.initialize();
        // The repeat must add nothing. The fakes drop duplicate listeners, so it is the icon and
        // menu counts of 1 that show the set-up ran once.
        service.initialize();
        QCOMPARE(window.listeners.size(), 1);
        QCOMPARE(tray.listeners.size(), 1);
        QCOMPARE(log.count(QStringLiteral("icon :/assets/icons/tray_icon.png")), 1);
        QCOMPARE(log.count(QStringLiteral("menu")), 1);
        // The menu must directly follow the icon, with no other logged call between them.
        QCOMPARE(log.entries.indexOf(QStringLiteral("menu")),
                 log.entries.indexOf(QStringLiteral("icon :/assets/icons/tray_icon.png")) + 1);
        QCOMPARE(tray.menu, DesktopWindowService::trayMenu());
        QCOMPARE(tray.menu.at(0).label, QStringLiteral("Open Quorvel"));
        QVERIFY(tray.menu.at(1).separator);
        QCOMPARE(tray.menu.at(2).label, QStringLiteral("Quit Quorvel"));
        QVERIFY(log.entries.contains(QStringLiteral("prevent on")));
    }

    void closeHidesAndTheTrayBringsTheWindowBack()
    {
        Log log;
        FakeWindow window(log);
        FakeTray tray(log, true);
        DesktopWindowService service(DesktopSettings::instance(), nullptr);
        service.attach(&window, &tray);
        service.initialize();

        window.pressClose();
        QVERIFY(!window.visible);
        QCOMPARE(log.count(QStringLiteral("destroy")), 0);

        tray.click(QStringLiteral("show"));
        QVERIFY(window.visible);
        QCOMPARE(log.entries.mid(log.entries.size() - 2), (QStringList{"show", "focus"}));

        // Unknown menu ids do nothing.
        const int before = log.entries.size();
        tray.click(QStringLiteral("bogus"));
        QCOMPARE(log.entries.size(), before);
    }

    void leftClickRestoresAMinimisedWindow()
    {
        Log log;
        FakeWindow window(log);
        FakeTray tray(log, true);
        DesktopWindowService service(DesktopSettings::instance(), nullptr);
        service.attach(&window, &tray);
        service.initialize();
        service.minimize();
        QVERIFY(window.minimized);
        // Calls the listener directly, as the tray would on a left click. The window must be
        // restored before it is shown and focused.
        tray.listeners.first()->onTrayIconMouseDown();
        QVERIFY(!window.minimized);
        QCOMPARE(log.entries.mid(log.entries.size() - 3), (QStringList{"restore", "show", "focus"}));
    }

    // Without a tray nothing could bring a hidden window back or end the client: closing quits, taking
    // the tunnel down first.
    void withoutATrayClosingQuits()
    {
        Log log;
        FakeWindow window(log);
        FakeTray tray(log, false);
        DesktopWindowService service(DesktopSettings::instance(), nullptr);
        service.attach(&window, &tray);
        service.setTunnelControl(std::make_shared<FakeTunnel>(log, true, FakeTunnel::Disconnect::Finishes));
        service.initialize();
        // The icon is there for a tray that comes later.
        QCOMPARE(log.count(QStringLiteral("menu")), 1);
        window.pressClose();
        QVERIFY(service.isQuitting());
        // pressClose() hands back no task to wait on, so this spins the event loop until the quit,
        // with its 20 ms disconnect, reaches the window.
        QTRY_COMPARE(log.count(QStringLiteral("destroy")), 1);
        QCOMPARE(log.count(QStringLiteral("hide")), 0);
        // Cuts off the set-up entries and keeps the rest to the end, so anything logged after
        // "destroy" fails too. Prevention goes off before the window is destroyed.
        const QStringList tail = log.entries.mid(log.entries.indexOf(QStringLiteral("disconnect")));
        QCOMPARE(tail, (QStringList{"disconnect", "disconnected", "tray destroy", "prevent off", "destroy"}));
    }

    // A tray that shows up after start-up (a panel slower than a start at login) takes the window from
    // then on.
    void aTrayThatComesLaterTakesTheWindow()
    {
        Log log;
        FakeWindow window(log);
        FakeTray tray(log, false);
        DesktopWindowService service(DesktopSettings::instance(), nullptr);
        service.attach(&window, &tray);
        service.initialize();
        // Flipped after initialize() with no signal to the service, so the hide below shows that
        // availability is asked at the close, not remembered from start-up.
        tray.available = true;
        window.pressClose();
        QVERIFY(!service.isQuitting());
        QCOMPARE(log.count(QStringLiteral("hide")), 1);
        tray.click(QStringLiteral("show"));
        QCOMPARE(log.entries.mid(log.entries.size() - 2), (QStringList{"show", "focus"}));
    }

    void quitDisconnectsFirstAndIsSingleShot()
    {
        Log log;
        FakeWindow window(log);
        FakeTray tray(log, true);
        DesktopWindowService service(DesktopSettings::instance(), nullptr);
        service.attach(&window, &tray);
        service.setTunnelControl(std::make_shared<FakeTunnel>(log, true, FakeTunnel::Disconnect::Finishes));
        service.initialize();

        auto first = service.quit();
        // No event loop has run yet, so the first quit is still waiting on the tunnel. Both tasks
        // must complete, while the log shows one disconnect and one destroy.
        auto second = service.quit();
        // A close while quitting is ignored.
        window.pressClose();
        waitForTask(std::move(first));
        waitForTask(std::move(second));
        QCOMPARE(log.count(QStringLiteral("disconnect")), 1);
        QCOMPARE(log.count(QStringLiteral("destroy")), 1);
        QCOMPARE(log.count(QStringLiteral("hide")), 0);
        const QStringList tail = log.entries.mid(log.entries.indexOf(QStringLiteral("disconnect")));
        QCOMPARE(tail, (QStringList{"disconnect", "disconnected", "tray destroy", "prevent off", "destroy"}));
    }

    // Each row is a tunnel state the quit must survive. `asksToDisconnect` says whether
    // disconnect() is expected: a failed status check counts as nothing to take down, so that row
    // expects false although `connected` is true.
    void quitGoesOnWhenTheTunnelMisbehaves_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<int>("how");
        QTest::addColumn<bool>("statusFails");
        QTest::addColumn<bool>("asksToDisconnect");
        QTest::newRow("not connected") << false << int(FakeTunnel::Disconnect::Finishes) << false << false;
        QTest::newRow("status check fails") << true << int(FakeTunnel::Disconnect::Finishes) << true << false;
        QTest::newRow("disconnect fails") << true << int(FakeTunnel::Disconnect::Fails) << false << true;
        QTest::newRow("disconnect hangs") << true << int(FakeTunnel::Disconnect::Hangs) << false << true;
    }

    void quitGoesOnWhenTheTunnelMisbehaves()
    {
        QFETCH(bool, connected);
        QFETCH(int, how);
        QFETCH(bool, statusFails);
        QFETCH(bool, asksToDisconnect);
        Log log;
        FakeWindow window(log);
        FakeTray tray(log, true);
        // The test keeps its own reference so that it can still emit never() once the quit is
        // over.
        auto tunnel = std::make_shared<FakeTunnel>(log, connected, FakeTunnel::Disconnect(how), statusFails);
        auto service = std::make_unique<DesktopWindowService>(DesktopSettings::instance(), nullptr);
        service->attach(&window, &tray);
        service->setTunnelControl(tunnel);
        // The bound is 8 s in the product; a short one keeps the test quick and checks the same rule.
        service->setQuitDisconnectBound(std::chrono::milliseconds(300));
        service->initialize();

        QElapsedTimer clock;
        clock.start();
        // Also shows that no tunnel error leaves quit(), since a rethrown exception would fail the
        // test here.
        waitForTask(service->quit());
        QCOMPARE(log.count(QStringLiteral("destroy")), 1);
        QCOMPARE(log.count(QStringLiteral("disconnect")), asksToDisconnect ? 1 : 0);
        // Zero in every row: the first two never call disconnect(), the failing one throws before
        // that entry, and the hanging one is still suspended.
        QCOMPARE(log.count(QStringLiteral("disconnected")), 0);
        // Only this row uses up the bound. A 300 ms timer that fires 5 % early ends at 285 ms, so
        // the limit of 280 leaves 5 ms to spare.
        if (how == int(FakeTunnel::Disconnect::Hangs)) {
            // Coarse timers may fire up to 5 % early.
            QVERIFY2(clock.elapsed() >= 280, "waited for the bound before giving up");
            // The abandoned disconnect still refers to the service: let it finish before both go.
            Q_EMIT tunnel->never();
            QTRY_COMPARE(log.count(QStringLiteral("disconnected")), 1);
        }
    }

    // The real window: with close prevention on, a close request leaves the window to the service.
    void realWindowClosesToTheTray()
    {
        QQuickView view;
        view.resize(200, 100);
        QuickWindowManager manager(&view, QuitRequest::instance());
        Log log;
        FakeTray tray(log, true);
        DesktopWindowService service(DesktopSettings::instance(), nullptr);
        service.attach(&manager, &tray);
        service.initialize();
        view.show();
        // The close below should meet a window that is really on screen, as one never shown would
        // pass the hidden check for free.
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        view.close();
        QVERIFY2(!view.isVisible(), "hidden to the tray");
        service.showWindow();
        QVERIFY(view.isVisible());

        // Without prevention the close goes through to the window.
        manager.setPreventClose(false);
        // The view was made visible again above, so its disappearance comes from this second
        // close.
        view.close();
        QVERIFY(!view.isVisible());
    }

    void defaultBoundIsEightSeconds()
    {
        // Pins the constant itself, as the tests of a misbehaving tunnel replace it with their own
        // value.
        QCOMPARE(DesktopWindowService::QuitDisconnectBound, std::chrono::milliseconds(8000));
    }

    void shownStateDrivesMotion()
    {
        Log log;
        FakeWindow window(log);
        DesktopWindowService service(DesktopSettings::instance(), nullptr);
        // A null tray is accepted here, and initialize() must cope with it.
        service.attach(&window, nullptr);
        service.initialize();
        DesktopSettings &settings = DesktopSettings::instance();
        settings.setAnimationsEnabled(true);
        // Animations were switched on first, so the shown state is the one thing that changes
        // between the two checks.
        window.listeners.first()->onWindowShownChanged(false);
        QVERIFY(!settings.motionAllowed());
        window.listeners.first()->onWindowShownChanged(true);
        QVERIFY(settings.motionAllowed());
    }
};

// The real window test needs a GUI application object, which QTEST_GUILESS_MAIN would not create.
QTEST_MAIN(DesktopWindowServiceTest)
#include "tst_desktop_window_service.moc"
