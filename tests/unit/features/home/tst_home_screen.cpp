// The home screen's controllers over the real home and servers controllers (VPN service on a scripted
// engine, fake panel, scratch store): the connect button's flow with the disclosure and the premium
// gate, what the screen does when a connect ends (toasts, gate, the post-connect offer and its pacing),
// the public-address tile, the CPU tile, the selected-location pill and the live figures.

#include "core/constants/store_keys.h"
#include "core/helpers/bytes.h"
#include "core/helpers/toast_model.h"
#include "core/registry/service_locator.h"
#include "core/services/analytics/telemetry_service.h"
#include "core/services/billing/upsell_policy.h"
#include "core/services/bootstrap/bootstrap_service.h"
#include "core/services/vpn/vpn_disclosure.h"
#include "core/store/session_store.h"
#include "core/utils/wait_for.h"
#include "features/home/presentation/cpu_sampler.h"
#include "features/home/presentation/disclosure_prompt.h"
#include "features/home/presentation/home_bloc.h"
#include "features/home/presentation/home_screen.h"
#include "features/home/presentation/public_address.h"
#include "features/home/presentation/selected_location.h"
#include "features/home/presentation/vpn_connector.h"
#include "features/network_info/data/datasources/network_info_remote_datasource.h"
#include "features/network_info/presentation/network_info_bloc.h"
#include "features/servers/presentation/servers_bloc.h"
#include "support/screen_rig.h"
#include "widgets/brand_style.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString Tunnel = u"/api/v1/vpn/tunnel"_s;
const QString Servers = u"/api/v1/servers"_s;
const QString StatsChannel = u"test/home_screen_stats"_s;
// A path on the fake panel. init puts the panel's base URL in front of it, so address lookups can
// be answered and counted like any other request.
const QString Geolocation = u"/geo/"_s;

// locked and premium are separate flags with separate effects: locked stops the connect at the
// gate, premium only keeps the upsell from being offered.
Json serverJson(const char *id, bool locked = false, bool premium = false)
{
    return Json{{"id", id},          {"name", id},       {"country", {{"code", "DE"}, {"name", "Germany"}}},
                {"loadPercent", 10}, {"locked", locked}, {"premium", premium}};
}

Json tunnelSession()
{
    return Json{{"sessionId", "s-1"},
                {"server", {{"id", "de-1"}, {"country", {{"code", "DE"}}}}},
                {"config", "[Interface]\nPrivateKey = x\n"},
                {"peer", {{"endpoint", "198.51.100.7:51820"}}}};
}

// Names alone, in the order they were queued; these tests do not look at the properties.
QStringList eventNames()
{
    QStringList names;
    for (const Json &event : TelemetryService::instance().queue())
        names.append(QString::fromStdString(event["name"].get<std::string>()));
    return names;
}

// Counts by exact title, because the number matters here: a message shown twice is as wrong as one
// not shown.
int toastsTitled(const QString &title)
{
    const QList<Toast> &toasts = ToastModel::instance().toasts();
    return int(std::count_if(toasts.begin(), toasts.end(),
                             [&](const Toast &toast) { return toast.title == title; }));
}

} // namespace

// init connects real controllers to a fake panel and leaves the screen's helpers to the tests,
// which build a VpnConnector, PublicAddress or CpuSampler when they need one. These helpers react
// to changes from the moment they exist, so mode, account and selection are set before they are
// built and stages are moved afterwards. Many tests move stages by hand through stage(), which
// changes the home controller without touching the engine.
class TestHomeScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScreenRig> m_rig;
    std::unique_ptr<NetworkInfoBloc> m_network;
    // Remembers within one object whether this run has made its offer, while the connection count
    // lives in the store. Replacing the object therefore plays the part of a restart.
    std::unique_ptr<UpsellPolicy> m_upsell;
    // Borrowed from m_rig, like m_servers below; both point to nothing valid once cleanup has
    // reset the rig.
    HomeBloc *m_home = nullptr;
    ServersBloc *m_servers = nullptr;

    FakePanel &panel() { return m_rig->panel(); }
    QStringList &navigation() { return m_rig->navigation(); }

    // Called by the tests after their setup, so that the connector starts out with the final mode
    // and selection. The caller owns it and may destroy it early, as
    // buttonGoneWhileAskingSendsNothing does.
    std::unique_ptr<VpnConnector> connector()
    {
        return std::make_unique<VpnConnector>(*m_home, *m_servers, m_rig->flow(), *m_upsell);
    }

    // The mode decides whether premium is on sale: "free" answers a premium gate with a toast,
    // "subscription" with the paywall.
    void setMode(const char *mode)
    {
        panel().on(u"GET"_s, u"/api/v1/bootstrap"_s,
                   FakeReply::json(200, Json{{"monetization", {{"mode", mode}}},
                                             {"legal", {{"privacyUrl", "https://example.test/privacy"}}}}));
        // Registering the answer changes nothing by itself. The service keeps its current settings
        // until it fetches again, so the refresh has to follow.
        waitForTask(BootstrapService::instance().refresh());
        QCOMPARE(BootstrapService::instance().current().monetization.mode, QString::fromLatin1(mode));
    }

    // A premium user differs by the entitlement alone; leaving it out makes a free account.
    void signIn(bool premium)
    {
        Json user{{"id", 7}, {"email", "ada@example.test"}};
        if (premium)
            user["entitlements"] = {{"premium", true}};
        waitForTask(SessionStore::instance().saveSession(u"tok"_s, std::nullopt, user));
    }

    void select(const Json &server)
    {
        waitForTask(m_servers->handle(SelectServer{VpnServerEntity::fromJson(server)}));
    }

    /// Moves the home controller's stage as the service's stream would.
    void stage(VpnStage stage) { waitForTask(m_home->handle(TrackVpnStage{stage})); }

    /// One completed connection as the screen sees it: the stage comes up, then goes down again.
    void connection()
    {
        stage(VpnStage::connected);
        stage(VpnStage::disconnected);
    }

private Q_SLOTS:
    void init()
    {
        MethodChannel::setHandler(StatsChannel, [](QString method, Json) -> QCoro::Task<Json> {
            // Both readings share one channel and are told apart by the method name. Requests
            // other than "cpu" get traffic counters of zero.
            if (method == u"cpu"_s)
                co_return Json{{"percent", 12.6}, {"scope", "process"}};
            co_return Json{{"rxBytes", 0}, {"txBytes", 0}};
        });
        m_rig = std::make_unique<ScreenRig>(StatsChannel);
        m_home = &m_rig->home();
        m_servers = &m_rig->servers();
        const QString geolocation = panel().baseUrl() + Geolocation;
        // The URL is captured by value because the factory may run long after this function has
        // returned. It has to be registered before NetworkInfoBloc is put to use.
        ServiceLocator::instance().registerLazy<NetworkInfoRemoteDatasource>(
            [geolocation] { return std::make_unique<NetworkInfoRemoteDatasourceImpl>(geolocation); });
        panel().on(u"POST"_s, Tunnel, FakeReply::json(201, Json{{"data", tunnelSession()}}));
        panel().on(u"POST"_s, Tunnel + u"/heartbeat"_s, FakeReply::json(200, Json{{"data", Json::object()}}));
        panel().on(u"DELETE"_s, Tunnel, FakeReply::json(200, Json{{"data", Json::object()}}));
        panel().on(u"GET"_s, Servers,
                   FakeReply::json(200, Json{{"data", Json::array({serverJson("de-1")})}}));
        panel().on(u"GET"_s, Servers + u"/recommended"_s,
                   FakeReply::json(200, Json{{"data", Json::object()}}));
        // The rig must exist first, since the answer is registered on its panel. Tests that need
        // premium on sale call setMode again.
        setMode("free");
        waitForTask(m_home->handle(StartVpnTracking{}));
        // The first connection check has to land here. Arriving later, it could overwrite a stage
        // that a test has set by hand.
        QTRY_VERIFY(m_home->state().vpnStage.has_value());
        m_network = std::make_unique<NetworkInfoBloc>(nullptr);
        m_upsell = std::make_unique<UpsellPolicy>();
    }

    void cleanup()
    {
        m_network.reset();
        m_rig.reset();
        MethodChannel::setHandler(StatsChannel, {});
    }

    // The unit is chosen before rounding, and the rows sit on the edges where that shows.
    void bytes_data()
    {
        QTest::addColumn<double>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << u"0 B"_s;
        // Less than one byte is shown like zero, without a decimal, while 500 gets one.
        QTest::newRow("below one") << 0.5 << u"0 B"_s;
        QTest::newRow("bytes") << 500.0 << u"500.0 B"_s;
        QTest::newRow("one kilobyte") << 1024.0 << u"1.0 KB"_s;
        QTest::newRow("one and a half") << 1536.0 << u"1.5 KB"_s;
        // 1048575 / 1024 is 1023.999, which stays in KB because it is below 1024 and then rounds
        // to 1024.0. It is not carried over to 1.0 MB.
        QTest::newRow("rounds without carrying") << 1048575.0 << u"1024.0 KB"_s;
        QTest::newRow("one megabyte") << 1048576.0 << u"1.0 MB"_s;
        // 3.25 lies exactly between two results and is rounded up to 3.3.
        QTest::newRow("gigabytes") << 3.25 * 1024 * 1024 * 1024 << u"3.3 GB"_s;
        // 1024 to the fifth power is 1024 TB. TB is the largest unit, so the number grows instead.
        QTest::newRow("beyond terabytes") << std::pow(1024.0, 5) << u"1024.0 TB"_s;
    }

    void bytes()
    {
        QFETCH(double, count);
        QFETCH(QString, text);
        QCOMPARE(Helpers::bytes(count), text);
    }

    void liveFiguresAndStageChip()
    {
        QCOMPARE(m_home->duration(), u"00:00:00"_s);
        // The dash stands for a figure that is not known. A known rate of zero reads "0 B/s", as
        // the next snapshot shows.
        QCOMPARE(m_home->downloadText(), u"—"_s);
        QCOMPARE(m_home->stageLabel(), u"Not Connected"_s);
        QCOMPARE(m_home->stageTone(), int(ChipTone::Neutral));
        const QDateTime start = QDateTime::fromSecsSinceEpoch(1700000000);
        // The snapshot lies 75 seconds after the start, hence 00:01:15. The rate of 0 is the
        // download and 1536 the upload, and 1536 / 1024 gives 1.5 KB/s.
        waitForTask(
            m_home->handle(TrackVpnStatus{VpnStatus::since(start, start.addSecs(75), 4096, 0, 2048, 1536)}));
        QCOMPARE(m_home->duration(), u"00:01:15"_s);
        QCOMPARE(m_home->downloadText(), u"0 B/s"_s);
        QCOMPARE(m_home->uploadText(), u"1.5 KB/s"_s);
        // The upload rate is missing here although its total is known to be 0, so the text goes
        // back to the dash and does not claim zero.
        waitForTask(m_home->handle(
            TrackVpnStatus{VpnStatus::since(start, start, 4096, std::nullopt, 0, std::nullopt)}));
        QCOMPARE(m_home->uploadText(), u"—"_s);

        const QList<std::pair<VpnStage, ChipTone::Value>> tones{
            {VpnStage::connected, ChipTone::Accent},   {VpnStage::connecting, ChipTone::Warn},
            {VpnStage::disconnecting, ChipTone::Warn}, {VpnStage::denied, ChipTone::Danger},
            {VpnStage::error, ChipTone::Danger},       {VpnStage::disconnected, ChipTone::Neutral}};
        for (const auto &[stage, tone] : tones)
            QCOMPARE(HomeBloc::toneOf(stage), int(tone));
    }

    // What a screen reader announces. The name says what a tap does or what is going on, and the
    // description adds location and time, which only the connected rows have.
    void spokenButton_data()
    {
        QTest::addColumn<VpnStage>("at");
        QTest::addColumn<int>("minutesAgo"); // when the tunnel came up; −1: not known
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::newRow("idle") << VpnStage::disconnected << -1 << u"Connect"_s << QString();
        QTest::newRow("connecting") << VpnStage::connecting << -1 << u"Connecting…"_s << QString();
        // A start time is known in this row, yet no description is given: the time belongs to
        // connected and not to a tunnel on its way down.
        QTest::newRow("disconnecting") << VpnStage::disconnecting << 3 << u"Disconnecting…"_s << QString();
        QTest::newRow("just connected") << VpnStage::connected << 0 << u"Disconnect"_s
                                        << u"Connected to Germany for less than a minute"_s;
        QTest::newRow("one minute") << VpnStage::connected << 1 << u"Disconnect"_s
                                    << u"Connected to Germany for 1 minute"_s;
        QTest::newRow("twelve minutes")
            << VpnStage::connected << 12 << u"Disconnect"_s << u"Connected to Germany for 12 minutes"_s;
        QTest::newRow("start not known")
            << VpnStage::connected << -1 << u"Disconnect"_s << u"Connected to Germany"_s;
    }
    void spokenButton()
    {
        QFETCH(VpnStage, at);
        QFETCH(int, minutesAgo);
        QFETCH(QString, name);
        QFETCH(QString, description);
        // The location in the description comes from the selection; serverJson names its country
        // Germany.
        select(serverJson("de-1"));
        stage(at);
        if (minutesAgo >= 0) {
            const QDateTime now = QDateTime::currentDateTimeUtc();
            // Five seconds past the full minute keep the result off the edge: 12 minutes give 725
            // seconds, still 12 whole minutes, and 0 gives 5 seconds, which is less than a minute.
            const QDateTime start = now.addSecs(-60 * minutesAgo - 5);
            waitForTask(m_home->handle(TrackVpnStatus{VpnStatus::since(start, now, 0, 0, 0, 0)}));
        }
        auto button = connector();
        QCOMPARE(button->spokenName(), name);
        QCOMPARE(button->spokenDescription(), description);
    }

    // Goes through a first use: the tap asks for the disclosure, the answer lets the connect go
    // on, and a second tap disconnects.
    void noSelectionConnectsToThePanelsChoiceAfterTheDisclosure()
    {
        auto button = connector();
        QSignalSpy asked(button.get(), &VpnConnector::disclosureRequested);
        button->press();
        QCOMPARE(asked.size(), 1);
        // The tap has so far only raised the question. Neither telemetry nor a request may go out
        // before the answer.
        QVERIFY(eventNames().isEmpty());
        // The flow started by press is still waiting at this point, and the answer resumes it. No
        // second tap is needed.
        button->answerDisclosure(true);
        QTRY_VERIFY(m_home->stage() == VpnStage::connected);
        QCOMPARE(eventNames().first(), u"vpn.tunnel_requested"_s);
        // With nothing selected the field is left out, and the panel picks the server.
        QVERIFY(!panel().requests(u"POST"_s, Tunnel).first().json().contains("serverId"));
        // Nothing was remembered: there was no location to remember.
        QVERIFY(!Store::box().containsKey(QString::fromLatin1(StoreKeys::Server)));

        // Connected, a tap disconnects without any sheet.
        button->press();
        QTRY_COMPARE(m_home->stage(), VpnStage::disconnected);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(m_rig->vpn().backend.disconnectCalls, 1);
    }

    void selectedLocationIsConnectedToAndRemembered()
    {
        waitForTask(VpnDisclosure::accept());
        select(serverJson("de-1"));
        auto button = connector();
        QSignalSpy asked(button.get(), &VpnConnector::disclosureRequested);
        // Runs the flow that press starts, but as a task the test can wait for.
        waitForTask(button->connectFlow());
        QCOMPARE(asked.size(), 0); // accepted earlier: no sheet
        // The location is written to the store on its own time, so its arrival is awaited.
        QTRY_VERIFY(Store::box().containsKey(QString::fromLatin1(StoreKeys::Server)));
        QTRY_COMPARE(panel().count(u"POST"_s, Tunnel), 1);
        QCOMPARE(QString::fromStdString(
                     panel().requests(u"POST"_s, Tunnel).first().json()["serverId"].get<std::string>()),
                 u"de-1"_s);
    }

    // The same locked server in both modes. Where premium is not sold a toast explains the lock;
    // where it is, the paywall opens instead and no toast is shown.
    void lockedLocationOnlyOpensTheGate_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("toasts");
        QTest::newRow("free") << "free"_ba << QStringList{} << 1;
        QTest::newRow("subscription")
            << "subscription"_ba << QStringList{u"pushNamed paywall?source=server_lock"_s} << 0;
    }

    void lockedLocationOnlyOpensTheGate()
    {
        QFETCH(QByteArray, mode);
        QFETCH(QStringList, calls);
        QFETCH(int, toasts);
        setMode(mode.constData());
        select(serverJson("jp-1", true));
        auto button = connector();
        QSignalSpy asked(button.get(), &VpnConnector::disclosureRequested);
        button->press();
        // Time for a request that should not be made to show up, since the checks below expect
        // nothing to have happened.
        QTest::qWait(20);
        QCOMPARE(asked.size(), 0);
        QCOMPARE(navigation(), calls);
        QCOMPARE(toastsTitled(u"Premium server"_s), toasts);
        if (toasts)
            QCOMPARE(ToastModel::instance().toasts().constLast().message,
                     u"Subscribe to premium to use this server."_s);
        QVERIFY(!eventNames().contains(u"vpn.tunnel_requested"_s));
        QCOMPARE(panel().count(u"POST"_s, Tunnel), 0);
        // A refused location must not be remembered either, or the next start would try to connect
        // to it.
        QVERIFY(!Store::box().containsKey(QString::fromLatin1(StoreKeys::Server)));
    }

    void disclosureAnswers_data()
    {
        QTest::addColumn<QString>("answer"); // agree, policy, notNow
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("I agree, connect") << u"agree"_s << true << QStringList{};
        // Reading the policy is not consent: it opens the page and ends the question with false,
        // the same as declining.
        QTest::newRow("Read the full Privacy Policy")
            << u"policy"_s << false
            << QStringList{u"pushNamed webview?title=Privacy Policy&url=https://example.test/privacy"_s};
        QTest::newRow("Not now") << u"notNow"_s << false << QStringList{};
    }

    void disclosureAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(bool, accepted);
        QFETCH(QStringList, calls);
        auto button = connector();
        DisclosurePrompt prompt;
        // Stands in for the sheet and answers at once, inside the signal itself. The flow must
        // therefore be ready for an answer before it asks.
        connect(button.get(), &VpnConnector::disclosureRequested, &prompt, [&] {
            if (answer == u"agree"_s)
                prompt.agree();
            else if (answer == u"policy"_s)
                prompt.readPolicy();
            else
                prompt.decline();
        });
        // Closes the loop: the prompt's result goes back to the connector, which continues or
        // gives up. Without this connection, connectFlow would wait for an answer that never
        // comes.
        connect(&prompt, &DisclosurePrompt::finished, button.get(), &VpnConnector::answerDisclosure);
        QSignalSpy finished(&prompt, &DisclosurePrompt::finished);

        waitForTask(button->connectFlow());
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), accepted);
        // A refusal is not stored as an answer, so the question stays open for the next tap.
        QCOMPARE(VpnDisclosure::accepted(), accepted);
        QCOMPARE(navigation(), calls);
        QTRY_COMPARE(eventNames().contains(u"vpn.tunnel_requested"_s), accepted);
        if (!accepted) {
            // Declined: nothing was sent, and the sheet comes back on the next attempt.
            QCOMPARE(panel().count(u"POST"_s, Tunnel), 0);
            QSignalSpy askedAgain(button.get(), &VpnConnector::disclosureRequested);
            button->press();
            QCOMPARE(askedAgain.size(), 1);
        }
    }

    // The connector is destroyed while its flow waits for the disclosure. The waiting flow must
    // end quietly and not connect on behalf of a button that is gone.
    void buttonGoneWhileAskingSendsNothing()
    {
        auto button = connector();
        button->press();
        button.reset();
        QTest::qWait(30);
        QVERIFY(eventNames().isEmpty());
        QCOMPARE(panel().count(u"POST"_s, Tunnel), 0);
    }

    // During a change of stage a tap must do neither of its two jobs: it asks for no disclosure to
    // connect and makes no call to disconnect.
    void busyButtonIgnoresTaps()
    {
        auto button = connector();
        QSignalSpy asked(button.get(), &VpnConnector::disclosureRequested);
        stage(VpnStage::connecting);
        QVERIFY(button->busy());
        button->press();
        QCOMPARE(asked.size(), 0);
        QCOMPARE(m_rig->vpn().backend.disconnectCalls, 0);
    }

    // A premium refusal means the location list was out of date, so it is loaded again and the
    // gate explains the lock in place of an error toast. Other refusals just show the error.
    void failedConnects_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<int>("connectErrorToasts");
        QTest::addColumn<int>("serverReloads");
        QTest::addColumn<int>("gateToasts");
        QTest::newRow("premium required") << "PREMIUM_REQUIRED"_ba << 0 << 1 << 1;
        QTest::newRow("other refusal") << "NO_CAPACITY"_ba << 1 << 0 << 0;
    }

    void failedConnects()
    {
        QFETCH(QByteArray, code);
        QFETCH(int, connectErrorToasts);
        QFETCH(int, serverReloads);
        QFETCH(int, gateToasts);
        waitForTask(VpnDisclosure::accept());
        // Replaces the granted tunnel from init, so every connect in this test is refused.
        panel().on(u"POST"_s, Tunnel,
                   FakeReply::json(403, Json{{"message", "Refused."}, {"code", code.toStdString()}}));
        auto button = connector();
        button->press();
        QTRY_COMPARE(m_home->state().status, Status::Error);
        QTest::qWait(30);
        QCOMPARE(toastsTitled(u"Couldn't connect"_s), connectErrorToasts);
        // No HomeScreen is built here and nothing else loads the list, so the count starts at 0
        // and a single request is the reload.
        QCOMPARE(panel().count(u"GET"_s, Servers), serverReloads);
        // The gate shows a toast because init left the mode at "free". With premium on sale it
        // opens the paywall, as premiumRequiredOpensThePaywallWhenPremiumIsSold checks.
        QCOMPARE(toastsTitled(u"Premium server"_s), gateToasts);

        // Later states that keep the same message show nothing more.
        stage(VpnStage::disconnected);
        QCOMPARE(toastsTitled(u"Couldn't connect"_s), connectErrorToasts);
        QCOMPARE(panel().count(u"GET"_s, Servers), serverReloads);
    }

    // A stop the system refused or that failed leaves the tunnel up: the screen says so under its own
    // title, and the connection that never ended is not counted, recorded or offered upon a second time.
    void failedDisconnectIsNoNewConnection_data()
    {
        QTest::addColumn<int>("stop");
        QTest::newRow("declined") << int(FakeTunnelBackend::Stop::Declined);
        QTest::newRow("failed") << int(FakeTunnelBackend::Stop::Fails);
    }

    void failedDisconnectIsNoNewConnection()
    {
        QFETCH(int, stop);
        // Premium has to be on sale here. In "free" mode no offer could come in any case and the
        // check at the end would prove nothing.
        setMode("subscription");
        waitForTask(VpnDisclosure::accept());
        auto button = connector();
        QSignalSpy offered(button.get(), &VpnConnector::upsellRequested);
        button->press();
        QTRY_COMPARE(m_home->stage(), VpnStage::connected);
        QCOMPARE(UpsellPolicy::connectCount(), 1);

        // Set after the connection is up, so only the second tap, the disconnect, meets the
        // scripted failure.
        m_rig->vpn().backend.stop = FakeTunnelBackend::Stop(stop);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(u"^VPN: stop failed, the tunnel is still up"_s));
        button->press();
        // The failure passes through the same controller status as a failed connect. The title
        // must come from what was being attempted.
        QTRY_COMPARE(toastsTitled(u"Couldn't disconnect"_s), 1);
        QCOMPARE(m_home->stage(), VpnStage::connected);
        QCOMPARE(ToastModel::instance().toasts().constLast().message, *m_home->state().message);
        QCOMPARE(toastsTitled(u"Couldn't connect"_s), 0);
        // The stage returns to connected after the failed stop. Taken for a new connection, it
        // would raise the count to 2, which is when an offer falls due.
        QCOMPARE(UpsellPolicy::connectCount(), 1);
        QCOMPARE(eventNames().count(u"vpn.connected"_s), 1);
        // The offer the second connection would earn never comes.
        QTest::qWait(int(VpnConnector::UpsellDelay.count()) + 300);
        QCOMPARE(offered.size(), 0);
    }

    // Here the gate is reached after the panel's refusal and not before the request, so the
    // paywall is told connect_denied where a locked selection gives server_lock.
    void premiumRequiredOpensThePaywallWhenPremiumIsSold()
    {
        setMode("subscription");
        waitForTask(VpnDisclosure::accept());
        panel().on(u"POST"_s, Tunnel,
                   FakeReply::json(403, Json{{"message", "Premium only."}, {"code", "PREMIUM_REQUIRED"}}));
        auto button = connector();
        button->press();
        QTRY_COMPARE(navigation(), QStringList{u"pushNamed paywall?source=connect_denied"_s});
        QCOMPARE(toastsTitled(u"Couldn't connect"_s), 0);
    }

    // Offers fall due at connections 2, 5 and 8, three apart, and at most one is made per run.
    void upsellPacing()
    {
        // A fresh installation: the 2nd connection is offered, then nothing more in this run.
        QList<bool> offers;
        // Connection 2 is offered. Connection 5 would be due as well, but this object has already
        // made its offer, so it returns false.
        for (int n = 1; n <= 5; ++n)
            offers << m_upsell->registerConnect(true);
        QCOMPARE(offers, (QList<bool>{false, true, false, false, false}));
        QCOMPARE(UpsellPolicy::connectCount(), 5);

        // After a restart the count goes on: the 8th is offered; an ineligible connection still counts.
        UpsellPolicy restarted;
        QCOMPARE(restarted.registerConnect(false), false); // 6th
        QCOMPARE(restarted.registerConnect(true), false);  // 7th
        QCOMPARE(restarted.registerConnect(true), true);   // 8th
        QCOMPARE(UpsellPolicy::connectCount(), 8);

        // A restart after the 4th connection offers the 5th.
        waitForTask(
            Store::box().put(QString::fromLatin1(StoreKeys::FreeConnectCount), StoreValue(std::int64_t(4))));
        UpsellPolicy afterFour;
        QCOMPARE(afterFour.registerConnect(true), true);
    }

    // The first row meets every condition, and each of the others changes one of them: account,
    // server or mode.
    void upsellEligibility_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<bool>("premiumUser");
        QTest::addColumn<bool>("premiumServer");
        QTest::addColumn<bool>("offered");
        QTest::newRow("free user, free server") << "subscription"_ba << false << false << true;
        QTest::newRow("premium user") << "subscription"_ba << true << false << false;
        QTest::newRow("premium server") << "subscription"_ba << false << true << false;
        QTest::newRow("premium not sold") << "free"_ba << false << false << false;
    }

    void upsellEligibility()
    {
        QFETCH(QByteArray, mode);
        QFETCH(bool, premiumUser);
        QFETCH(bool, premiumServer);
        QFETCH(bool, offered);
        setMode(mode.constData());
        signIn(premiumUser);
        // Set before the connector exists and before the first stage change, because eligibility
        // is judged at the moment the connection comes up.
        select(serverJson("de-1", false, premiumServer));
        auto button = connector();
        // The first connection is never due, so the second is needed to see a difference between
        // the rows.
        connection();
        connection();
        // Every connection counts, eligible or not; the 2nd one is offered only when eligible.
        QCOMPARE(UpsellPolicy::connectCount(), 2);
        QCOMPARE(m_upsell->offered(), offered);
    }

    // Choosing to offer and showing the offer are two steps: the policy decides as soon as the
    // tunnel is up, and the request to show it follows after a delay.
    void upsellShowsAfterTheDelayWhileStillConnected()
    {
        setMode("subscription");
        // Raises the count without a tunnel, so that the one connection made below is the 2nd and
        // falls due.
        m_upsell->registerConnect(true); // the 1st connection happened earlier
        auto button = connector();
        QSignalSpy shown(button.get(), &VpnConnector::upsellRequested);
        stage(VpnStage::connected);
        QVERIFY(m_upsell->offered());
        // Still inside the delay. An offer this early would cover the moment in which the user
        // sees the connection succeed.
        QTest::qWait(1000);
        QCOMPARE(shown.size(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, 3000);
    }

    void upsellSuppressedWhenTheTunnelDrops()
    {
        setMode("subscription");
        m_upsell->registerConnect(true);
        auto button = connector();
        QSignalSpy shown(button.get(), &VpnConnector::upsellRequested);
        stage(VpnStage::connected);
        QTest::qWait(500);
        // Half a second after the connect, with the offer still waiting for its delay. The drop
        // has to cancel it.
        stage(VpnStage::disconnected);
        QTest::qWait(1000);
        QCOMPARE(shown.size(), 0);
        // The run's single offer is used up even though it was not seen, so another connection in
        // this run will not bring it back.
        QVERIFY(m_upsell->offered()); // counted as made for this run all the same
    }

    // The rows go down the fallbacks for the detail line: city and country, country alone, then
    // the provider.
    void publicAddressTexts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer"); // "" = no answer (failure)
        QTest::addColumn<QStringList>("copy");  // address, detail, short detail
        QTest::newRow("full")
            << 200
            << R"({"success":true,"ip":"203.0.113.7","city":"Berlin","country":"Germany","country_code":"DE","connection":{"isp":"Acme"}})"_ba
            << QStringList{u"203.0.113.7"_s, u"Berlin, Germany"_s, u"Berlin, DE"_s};
        // The short form prefers the country code and takes the full name when there is none.
        QTest::newRow("no country code")
            << 200 << R"({"success":true,"ip":"203.0.113.7","country":"Germany"})"_ba
            << QStringList{u"203.0.113.7"_s, u"Germany"_s, u"Germany"_s};
        QTest::newRow("provider only")
            << 200 << R"({"success":true,"ip":"203.0.113.7","connection":{"isp":"Acme"}})"_ba
            << QStringList{u"203.0.113.7"_s, u"Acme"_s, u"Acme"_s};
        // The lookup itself was answered, so this is not a failure: the tile keeps its placeholder
        // texts, and a tap opens the network page instead of retrying.
        QTest::newRow("nothing known")
            << 200 << R"({"success":false})"_ba
            << QStringList{u"0.0.0.0"_s, u"Looking up your address…"_s, u"Looking up your address…"_s};
        QTest::newRow("failed") << 503 << R"({"message":"down"})"_ba
                                << QStringList{u"Unavailable"_s, u"Tap to try again"_s,
                                               u"Tap to try again"_s};
    }

    void publicAddressTexts()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, copy);
        panel().on(u"GET"_s, Geolocation, FakeReply::json(status, Json::parse(answer.toStdString())));
        PublicAddress tile(*m_home, *m_network);
        // Creating the tile is enough to start a lookup, as no result is held yet.
        QVERIFY(tile.loading());
        QTRY_VERIFY(!tile.loading());
        QCOMPARE((QStringList{tile.address(), tile.detail(), tile.shortDetail()}), copy);
        QCOMPARE(tile.failed(), status != 200);

        // A tap retries after a failure and otherwise opens the network page.
        const int lookups = panel().count(u"GET"_s, Geolocation);
        tile.activate();
        if (status == 200) {
            QCOMPARE(navigation(), QStringList{u"go /network-info"_s});
        } else {
            QTRY_COMPARE(panel().count(u"GET"_s, Geolocation), lookups + 1);
            QVERIFY(navigation().isEmpty());
        }
    }

    void publicAddressKeepsAnEarlierResultAndSkipsAFreshOne()
    {
        panel().on(u"GET"_s, Geolocation,
                   FakeReply::json(200, Json{{"success", true}, {"ip", "203.0.113.7"}}));
        {
            // The first tile goes out of scope after its lookup. The result stays with m_network,
            // which both tiles share.
            PublicAddress first(*m_home, *m_network);
            QTRY_COMPARE(first.address(), u"203.0.113.7"_s);
        }
        // A result is there: a new tile does not ask again.
        PublicAddress second(*m_home, *m_network);
        // Long enough for a second lookup to reach the panel if the new tile had started one.
        QTest::qWait(30);
        QCOMPARE(panel().count(u"GET"_s, Geolocation), 1);
        // A failed refresh keeps showing it.
        panel().on(u"GET"_s, Geolocation, FakeReply::json(503, Json{{"message", "down"}}));
        m_network->add(GetNetworkInfo{});
        QTRY_COMPARE(m_network->state().status, Status::Error);
        // The controller's status is Error, but a known address is worth more to the user than
        // "Unavailable", so the tile does not count as failed.
        QCOMPARE(second.failed(), false);
        QCOMPARE(second.address(), u"203.0.113.7"_s);
    }

    // The public address changes with the tunnel, but the new route needs a moment, so the lookup
    // is delayed: 1,500 ms after connecting and 800 ms after disconnecting. A failed connect
    // changed nothing and schedules none.
    void publicAddressRefreshesAfterTunnelChanges_data()
    {
        QTest::addColumn<VpnStage>("from");
        QTest::addColumn<QList<VpnStage>>("stages");
        QTest::addColumn<int>("delayMs"); // -1: no refresh
        QTest::newRow("connect") << VpnStage::disconnected
                                 << QList<VpnStage>{VpnStage::connecting, VpnStage::connected} << 1500;
        QTest::newRow("disconnect") << VpnStage::connected
                                    << QList<VpnStage>{VpnStage::disconnecting, VpnStage::disconnected}
                                    << 800;
        QTest::newRow("failed connect")
            << VpnStage::disconnected << QList<VpnStage>{VpnStage::connecting, VpnStage::error} << -1;
    }

    void publicAddressRefreshesAfterTunnelChanges()
    {
        QFETCH(VpnStage, from);
        QFETCH(QList<VpnStage>, stages);
        QFETCH(int, delayMs);
        panel().on(u"GET"_s, Geolocation,
                   FakeReply::json(200, Json{{"success", true}, {"ip", "203.0.113.7"}}));
        // Set before the tile exists, so the tile takes this stage as its starting point and not
        // as a change.
        stage(from);
        PublicAddress tile(*m_home, *m_network);
        // The tile's own first lookup must be done, or it would be mistaken for the refresh
        // counted below.
        QTRY_COMPARE(panel().count(u"GET"_s, Geolocation), 1);
        for (VpnStage next : stages)
            stage(next);
        QCOMPARE(tile.refreshPending(), delayMs > 0);
        if (delayMs < 0)
            return;
        // Stops 200 ms short of the delay, after 1,300 or 600 ms, to show that the refresh does
        // not come early.
        QTest::qWait(delayMs - 200);
        QCOMPARE(panel().count(u"GET"_s, Geolocation), 1);
        QTRY_COMPARE_WITH_TIMEOUT(panel().count(u"GET"_s, Geolocation), 2, 3000);
    }

    void publicAddressKeepsOneRefreshForTheLatestStage()
    {
        panel().on(u"GET"_s, Geolocation,
                   FakeReply::json(200, Json{{"success", true}, {"ip", "203.0.113.7"}}));
        stage(VpnStage::disconnected);
        PublicAddress tile(*m_home, *m_network);
        QTRY_COMPARE(panel().count(u"GET"_s, Geolocation), 1);
        stage(VpnStage::connected); // schedules 1,500 ms
        QTest::qWait(300);
        stage(VpnStage::disconnected); // replaces it with 800 ms
        // Counted from the connect, the clock is now at about 1,300 ms: past the new due time of
        // 300 + 800 = 1,100 and before the replaced one at 1,500.
        QTest::qWait(1000);
        QTRY_COMPARE(panel().count(u"GET"_s, Geolocation), 2);
        // Moves on to about 2,000 ms, beyond the replaced due time, so a timer left running would
        // have shown itself as a third lookup.
        QTest::qWait(700); // the replaced one never fires
        QCOMPARE(panel().count(u"GET"_s, Geolocation), 2);

        // A stage that moved on before the delay expired cancels the lookup.
        stage(VpnStage::connected);
        stage(VpnStage::disconnecting);
        // Longer than the 1,500 ms that the connect had scheduled. disconnecting schedules nothing
        // itself and only cancels.
        QTest::qWait(1700);
        QCOMPARE(panel().count(u"GET"_s, Geolocation), 2);
    }

    void cpuTileSamplesWhileRunning()
    {
        int answers = 0;
        std::optional<Json> next = Json{{"percent", 12.6}, {"scope", "process"}};
        // Takes the place of the handler from init so that the test can count the samples and
        // change the reading between them.
        MethodChannel::setHandler(StatsChannel, [&](QString, Json) -> QCoro::Task<Json> {
            ++answers;
            co_return next ? *next : Json();
        });
        auto sampler = std::make_unique<CpuSampler>(m_rig->vpn().stats);
        QCOMPARE(sampler->label(), u"CPU"_s);
        QCOMPARE(sampler->value(), u"—"_s);
        sampler->setRunning(true);
        // 12.6 is rounded to 13. The scope "process" makes the label "App CPU", since the figure
        // covers only this program; "device" below brings back the plain "CPU".
        QTRY_COMPARE(sampler->value(), u"13%"_s);
        QCOMPARE(sampler->label(), u"App CPU"_s);
        QCOMPARE(answers, 1); // the first sample at once

        next = std::nullopt; // an absent reading keeps the last one
        // Waits for the count and not for the text, because an absent reading leaves the text
        // unchanged and there would be nothing else to see.
        QTRY_COMPARE_WITH_TIMEOUT(answers, 2, 3000);
        QCOMPARE(sampler->value(), u"13%"_s);
        next = Json{{"percent", 3.2}, {"scope", "device"}};
        QTRY_COMPARE_WITH_TIMEOUT(sampler->value(), u"3%"_s, 3000);
        QCOMPARE(sampler->label(), u"CPU"_s);

        // Not running (covered or hidden): nothing is sampled.
        sampler->setRunning(false);
        // Taken after stopping, so samples made earlier do not matter and further ones are
        // noticed.
        const int stopped = answers;
        QTest::qWait(1300);
        QCOMPARE(answers, stopped);
        // Gone: its timer goes with it.
        sampler->setRunning(true);
        // Starting again takes a sample at once, as the first start did. Waiting for it leaves a
        // known count before the sampler is destroyed.
        QTRY_COMPARE(answers, stopped + 1);
        sampler.reset();
        QTest::qWait(1300);
        QCOMPARE(answers, stopped + 1);
    }

    void selectedLocationPill()
    {
        SelectedLocation pill(*m_servers);
        QCOMPARE(pill.title(), u"Fastest available"_s);
        QCOMPARE(pill.flagAsset(), u"assets/flags/au.png"_s);
        QCOMPARE(pill.locked(), false);
        QSignalSpy changed(&pill, &SelectedLocation::changed);
        Json unnamed = serverJson("jp-1", true);
        // An empty name falls back to the same title as no selection. The flag and the lock still
        // follow the selected server, so the pill is not simply back in its first state.
        unnamed["name"] = "";
        unnamed["country"] = {{"code", "JP"}, {"flag", "JP"}};
        select(unnamed);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(pill.title(), u"Fastest available"_s);
        // The upper-case code becomes a lower-case file name, while the fallback text keeps it as
        // sent.
        QCOMPARE(pill.flagAsset(), u"assets/flags/jp.png"_s);
        QCOMPARE(pill.flagFallback(), u"JP"_s);
        QCOMPARE(pill.locked(), true);
        select(serverJson("de-1"));
        QCOMPARE(pill.title(), u"de-1"_s);
    }

    // Building the screen loads the server list once. The second screen finds a list and a
    // selection in the shared controllers and must not ask the panel again.
    void homeScreenFirstBuild()
    {
        {
            HomeScreen screen(*m_home, *m_servers);
            QTRY_VERIFY(m_home->state().vpnStage.has_value()); // tracking started
            QTRY_COMPARE(m_servers->state().status, Status::Success);
            QCOMPARE(panel().count(u"GET"_s, Servers), 1);
        }
        // With a location selected and the list loaded, a new mount loads nothing.
        select(serverJson("de-1"));
        HomeScreen again(*m_home, *m_servers);
        // Nothing is expected to happen, so the test waits a moment before it counts; an immediate
        // check would miss a load that is still on its way.
        QTest::qWait(30);
        QCOMPARE(panel().count(u"GET"_s, Servers), 1);
    }
};

// Uses QTEST_MAIN, which can set up a GUI application, where the other two tests of this feature
// make do with a core application.
QTEST_MAIN(TestHomeScreen)
#include "tst_home_screen.moc"
