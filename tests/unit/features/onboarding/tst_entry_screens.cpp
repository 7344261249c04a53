// The onboarding flag, the splash's decision and the blocked screen, with the real store, router and
// configuration service (the panel is a fake over real HTTP).

#include "app/init_service_locator.h"
#include "app/router/app_router.h"
#include "core/constants/store_keys.h"
#include "core/registry/service_locator.h"
#include "core/services/bootstrap/bootstrap_service.h"
#include "core/store/session_store.h"
#include "core/utils/wait_for.h"
#include "features/app_gate/presentation/blocked_screen.h"
#include "features/onboarding/data/datasources/onboarding_local_datasource.h"
#include "features/onboarding/presentation/onboarding_cubit.h"
#include "features/splash/presentation/splash_gate.h"
#include "support/fake_browser.h"
#include "support/panel_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString BootstrapPath = u"/api/v1/bootstrap"_s;
const QString OnboardKey = QString::fromLatin1(StoreKeys::Onboard);
// An empty document keeps the configuration in force, so "no block" is said explicitly.
const Json Unblocked{{"maintenance", {{"enabled", false}}}, {"update", {{"required", false}}}};

} // namespace

// Drives three decisions that depend on process-wide singletons: the stored onboarding flag, the
// splash's landing page and the blocked screen. Each case gets a new fixture, then an explicit
// "nothing is blocked" configuration, then the router at "/", so leftovers of an earlier case do
// not choose the route. Cases script the panel's bootstrap reply, let the real services read it,
// and look at the router or the screen afterwards.
class TestEntryScreens : public QObject
{
    Q_OBJECT

    std::unique_ptr<PanelFixture> m_fixture;
    // Borrowed from m_fixture and set again in each init(); it must not be used once cleanup() has
    // reset the fixture.
    FakePanel *m_panel = nullptr;
    AppRouter &router() { return AppRouter::instance(); }

    // Scripts the bootstrap reply and blocks until the service has finished reading it, so the new
    // configuration is in force on return. The reply stays in place for later requests too, which
    // retryFollowsTheConfiguration() relies on.
    void configure(const Json &payload)
    {
        m_panel->on(u"GET"_s, BootstrapPath, FakeReply::json(200, payload));
        waitForTask(BootstrapService::instance().refresh());
    }

private Q_SLOTS:
    void init()
    {
        initServiceLocator();
        m_fixture = std::make_unique<PanelFixture>();
        m_panel = &m_fixture->panel();
        // Must come before the router goes to "/": the service and the router outlive a case, and
        // a block left by the previous one would still decide where the router may go.
        configure(Unblocked);
        router().go(u"/"_s);
    }
    void cleanup() { m_fixture.reset(); }

    // The rows cover the states a stored flag can be in. Only a value of the wrong type counts as
    // a failure; an absent flag is a successful "false", as on a first start.
    void storedFlag_data()
    {
        QTest::addColumn<int>("stored"); // -1 absent, 0 false, 1 true, 2 not a boolean
        QTest::addColumn<bool>("failure");
        QTest::addColumn<bool>("value");
        QTest::newRow("absent") << -1 << false << false;
        QTest::newRow("false") << 0 << false << false;
        QTest::newRow("true") << 1 << false << true;
        QTest::newRow("text") << 2 << true << false;
    }

    void storedFlag()
    {
        QFETCH(int, stored);
        QFETCH(bool, failure);
        QFETCH(bool, value);
        // A stored value of -1 falls through both branches, so nothing is written and the key
        // stays absent.
        if (stored == 2)
            waitForTask(m_fixture->store().box().put(OnboardKey, StoreValue(u"yes"_s)));
        else if (stored >= 0)
            waitForTask(m_fixture->store().box().put(OnboardKey, StoreValue(stored == 1)));
        OnboardingLocalDatasourceImpl source;
        const Result<bool> result = waitForTask(source.alreadyOnboarded());
        QCOMPARE(result.isFailure(), failure);
        if (failure)
            QCOMPARE(result.failure().kind(), Failure::Kind::LocalDatabase);
        else
            QCOMPARE(result.value(), value);

        // The cubit reads a failure as "not onboarded", and its first answer is always heard.
        OnboardingCubit cubit(nullptr);
        // No wait comes between construction and this check: the flag has already been read when
        // the constructor returns. In the "text" row the source fails, value is false, and the
        // cubit therefore answers false instead of passing the failure on.
        QVERIFY(cubit.checked());
        QCOMPARE(cubit.state(), value);
    }

    void pressingTheButtonIsRemembered()
    {
        OnboardingCubit cubit(nullptr);
        // The spy is attached after construction, so the cubit's first answer is not counted and
        // the count below is for the button alone.
        QSignalSpy states(&cubit, &OnboardingCubit::stateChanged);
        waitForTask(cubit.userIsOnboarded());
        QCOMPARE(cubit.state(), true);
        QCOMPARE(states.count(), 1);
        // Pressing again sets true over true. The state does not change, so no second signal goes
        // out and the count stays at 1.
        waitForTask(cubit.userIsOnboarded());
        QCOMPARE(states.count(), 1);
        QVERIFY(QTest::qWaitFor([&] { return m_fixture->store().box().get(OnboardKey) != nullptr; }, 2000));
        // Reading after the store is reopened shows that the flag outlives the open box and is not
        // just held in memory.
        m_fixture->store().reopen();
        QCOMPARE(*m_fixture->store().box().get(OnboardKey)->boolean(), true);
    }

    void splashTarget_data()
    {
        QTest::addColumn<bool>("onboarded");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<QString>("landing");
        QTest::newRow("first start") << false << false << false << u"/onboarding"_s;
        QTest::newRow("flag, no session") << true << false << false << u"/login"_s;
        QTest::newRow("flag, verified session") << true << true << true << u"/home"_s;
        // The one row where the splash and the guard disagree: the splash aims at /home, and the
        // guard turns an unverified session to /verify-email.
        QTest::newRow("flag, unverified session") << true << true << false << u"/verify-email"_s;
    }

    // The splash decides from the flag already known (the process's cubit read it long ago), and the
    // guard still has the last word on the target.
    void splashTarget()
    {
        QFETCH(bool, onboarded);
        QFETCH(bool, signedIn);
        QFETCH(bool, verified);
        QFETCH(QString, landing);
        // The process's own cubit keeps its state from row to row, so both branches set it anew.
        // userAlreadyOnboarded() reads the flag again from this case's store, where nothing was
        // written, and so brings it back to false.
        OnboardingCubit &cubit = OnboardingCubit::instance();
        if (onboarded)
            waitForTask(cubit.userIsOnboarded());
        else
            waitForTask(cubit.userAlreadyOnboarded());
        QCOMPARE(cubit.state(), onboarded);
        if (signedIn)
            waitForTask(SessionStore::instance().saveSession(
                u"tok"_s, std::nullopt, Json{{"email", "a@b.c"}, {"emailVerified", verified}}));
        router().go(u"/"_s);
        // The guard leaves "/" alone even with a session saved, so the move that follows can only
        // come from the gate.
        QCOMPARE(router().path(), u"/"_s);
        // Constructing the gate is enough to start it; no call follows. It has to stay alive while
        // the route is awaited.
        SplashGate gate;
        QVERIFY(QTest::qWaitFor([&] { return router().path() == landing; }, 2000));
        // target() knows only the flag and the session, not the verification. With both true it
        // says /home, also in the unverified row where the landing is /verify-email; in the other
        // rows it equals the landing.
        QCOMPARE(SplashGate::target(onboarded, signedIn), onboarded && signedIn ? u"/home"_s : landing);
    }

    void blockedTexts_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("button");
        // Without a storeUrl there is nothing to open, so the button label is empty while title
        // and message fall back to built-in texts.
        QTest::newRow("update, nothing given")
            << u"update"_s << QByteArray("{\"update\":{\"required\":true}}") << u"Update required"_s
            << u"A new version of Quorvel is required to continue."_s << QString();
        QTest::newRow("update with store and message")
            << u"update"_s
            << QByteArray("{\"update\":{\"required\":true,\"storeUrl\":\"https://example.test/"
                          "get\",\"message\":\"Please update.\"}}")
            << u"Update required"_s << u"Please update."_s << u"Update now"_s;
        // A type other than "update" is shown as maintenance, so a mistyped or missing route
        // parameter still gives a usable screen with a retry.
        QTest::newRow("unknown type is maintenance")
            << u"weird"_s << QByteArray("{\"maintenance\":{\"enabled\":true,\"message\":\"Back at 5.\"}}")
            << u"Under maintenance"_s << u"Back at 5."_s << u"Retry"_s;
        QTest::newRow("no type, no message")
            << QString() << QByteArray("{\"maintenance\":{\"enabled\":true}}") << u"Under maintenance"_s
            << u"Quorvel is temporarily unavailable. Please try again shortly."_s << u"Retry"_s;
    }

    void blockedTexts()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, payload);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, button);
        configure(Json::parse(payload.toStdString()));
        BlockedScreen screen;
        screen.setType(type);
        QCOMPARE(screen.title(), title);
        QCOMPARE(screen.message(), message);
        QCOMPARE(screen.buttonLabel(), button);

        FakeBrowser browser;
        // The one call does what the label says: "Update now" opens the store address, "Retry"
        // reads the configuration again. With an empty label the browser is not opened either.
        screen.activate();
        if (button == u"Update now"_s)
            QCOMPARE(browser.opened(), (std::vector<QUrl>{QUrl(u"https://example.test/get"_s)}));
        else
            QVERIFY(browser.opened().empty());
        // A retry started by activate() has to end here, before the screen goes out of scope and
        // cleanup() takes the panel away.
        QVERIFY(QTest::qWaitFor([&] { return !screen.retrying(); }, 2000));
    }

    void retryFollowsTheConfiguration()
    {
        configure(Json{{"maintenance", {{"enabled", true}}}});
        // No screen exists yet: reading the configuration alone moves the router to the blocked
        // route and adds the type.
        QCOMPARE(router().location(), u"/blocked?type=maintenance"_s);

        BlockedScreen screen;
        // The panel still gives the maintenance reply from configure(), so this retry changes
        // nothing and the location keeps its type.
        waitForTask(screen.retry());
        QCOMPARE(router().location(), u"/blocked?type=maintenance"_s);

        // Only the reply is replaced here. configure() would also refresh, and that would lift the
        // block before the retry under test had run.
        m_panel->on(u"GET"_s, BootstrapPath, FakeReply::json(200, Unblocked));
        waitForTask(screen.retry());
        QCOMPARE(router().path(), u"/"_s);
    }
};

QTEST_GUILESS_MAIN(TestEntryScreens)
#include "tst_entry_screens.moc"
