// The home controller over the real VPN service (scripted engine, hand-moved clock, fake panel): the
// state it shows through a connect and a disconnect, its refusals, the telemetry it records, and its
// stream subscriptions.

#include "core/services/analytics/telemetry_service.h"
#include "core/services/vpn/vpn_service.h"
#include "core/utils/wait_for.h"
#include "features/home/presentation/home_bloc.h"
#include "support/json_compare.h"
#include "support/panel_fixture.h"
#include "support/vpn_service_rig.h"
#include "widgets/brand_style.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString Tunnel = u"/api/v1/vpn/tunnel"_s;
const QString StatsChannel = u"test/home_stats"_s;

// Builds a minimal server record. The id doubles as the name, and the country has just a code,
// which is what the telemetry properties are compared with.
VpnServerEntity server(const char *id, const char *country)
{
    return VpnServerEntity::fromJson(Json{{"id", id}, {"name", id}, {"country", {{"code", country}}}});
}

// The panel's usual answer to a tunnel request. Its configuration has no AllowedIPs, so it counts
// as a split tunnel and sets up no leak block; blockedOffersAWayOut puts a full configuration in
// its place.
Json sessionJson()
{
    return Json{{"sessionId", "s-1"},
                {"server", {{"id", "de-1"}, {"country", {{"code", "DE"}}}}},
                {"config", "[Interface]\nPrivateKey = x\n"},
                {"peer", {{"endpoint", "198.51.100.7:51820"}}}};
}

/// Exposes how many listeners the status stream has.
class ProbedVpnService : public VpnService
{
public:
    using VpnService::VpnService;
    // QObject::receivers is protected, which is why a subclass is needed to count. The signature
    // inside SIGNAL is matched as text and must stay the same as the signal's declaration.
    int statusListeners() const { return receivers(SIGNAL(statusStream(VpnStatus))); }
    int stageListeners() const { return receivers(SIGNAL(stageStream(VpnStage))); }
};

} // namespace

// Events go in through run, which waits for the handler, or through add, which does not. Results
// are read from the current state, from the recorded m_states for what happened on the way, and
// from the telemetry queue. The service is real, so its stages can arrive after a handler has
// returned; that is why several tests call startTracking first and wait a little before checking.
class TestHomeBloc : public QObject
{
    Q_OBJECT

    std::unique_ptr<PanelFixture> m_fixture;
    // Owns the service that m_bloc refers to, so it must outlive m_bloc.
    std::unique_ptr<VpnServiceRig<ProbedVpnService>> m_rig;
    std::unique_ptr<HomeBloc> m_bloc;
    // A copy of the state after every change. It lets a test see passing values, such as Loading,
    // that the final state no longer shows.
    QList<HomeState> m_states;

    FakePanel &panel() { return m_fixture->panel(); }

    /// The telemetry events queued so far, each as the text of {"name", "properties"} (properties {}
    /// when none).
    QStringList events() const
    {
        QStringList out;
        // Events without properties get an empty object, so they compare equal to event(name)
        // called with its default argument.
        for (const Json &event : TelemetryService::instance().queue())
            out.append(dump(
                Json{{"name", event["name"]}, {"properties", event.value("properties", Json::object())}}));
        return out;
    }
    static QString dump(const Json &json) { return QString::fromStdString(json.dump()); }
    static QString event(const char *name, const Json &properties = Json::object())
    {
        return dump(Json{{"name", name}, {"properties", properties}});
    }
    QStringList eventNames() const
    {
        QStringList names;
        for (const Json &event : TelemetryService::instance().queue())
            names.append(QString::fromStdString(event["name"].get<std::string>()));
        return names;
    }
    // Lists the stages in the order they were shown. States without a stage are skipped and
    // neighbouring repeats merged, but a stage that comes back later is listed again: preparing,
    // waitingConnection, preparing stays three entries.
    QList<VpnStage> stagesSeen() const
    {
        QList<VpnStage> stages;
        for (const HomeState &state : m_states) {
            if (state.vpnStage && (stages.isEmpty() || stages.last() != *state.vpnStage))
                stages.append(*state.vpnStage);
        }
        return stages;
    }

    // Returns when the handler is done. To send an event while another is still being handled, use
    // m_bloc->add for the first one, as the switch test does.
    void run(HomeEvent event) { waitForTask(m_bloc->handle(std::move(event))); }
    /// Starts tracking and lets its connection check land before anything else happens.
    void startTracking()
    {
        run(StartVpnTracking{});
        QTRY_VERIFY(m_bloc->state().vpnStage.has_value());
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<PanelFixture>();
        // The default answer for the whole test. Single refusals are put in front of it with
        // enqueue, after which this one applies again.
        panel().on(u"POST"_s, Tunnel, FakeReply::json(201, Json{{"data", sessionJson()}}));
        panel().on(u"POST"_s, Tunnel + u"/heartbeat"_s, FakeReply::json(200, Json{{"data", Json::object()}}));
        panel().on(u"DELETE"_s, Tunnel, FakeReply::json(200, Json{{"data", Json::object()}}));
        MethodChannel::setHandler(StatsChannel, [](QString, Json) -> QCoro::Task<Json> {
            co_return Json{{"rxBytes", 0}, {"txBytes", 0}};
        });
        m_rig = std::make_unique<VpnServiceRig<ProbedVpnService>>(StatsChannel);
        waitForTask(m_rig->service.initialize()); // as at start-up: the engine is prepared
        m_bloc = std::make_unique<HomeBloc>(m_rig->service);
        m_states.clear();
        // Connected after the list is cleared, so it starts with the first change the test causes.
        // The controller is also the context object, which ends the connection with it.
        QObject::connect(m_bloc.get(), &HomeBloc::stateChanged, m_bloc.get(),
                         [this] { m_states.append(m_bloc->state()); });
    }

    void cleanup()
    {
        // Gives work that is still queued a moment to finish while the objects it uses exist. The
        // teardown below then runs in the reverse order of init.
        QTest::qWait(30);
        m_bloc.reset();
        m_rig.reset();
        MethodChannel::setHandler(StatsChannel, {});
        m_fixture.reset();
    }

    // Follows one connect from start to end: final state, stages on the way, telemetry, and then
    // the running time.
    void connectFollowsTheServiceToConnected()
    {
        startTracking();
        run(ConnectVpn{server("de-1", "DE")});
        const HomeState &state = m_bloc->state();
        QCOMPARE(state.status, Status::Success);
        QCOMPARE(state.vpnStage, VpnStage::connected);
        QVERIFY(state.vpnIsConnected);
        QVERIFY(!state.message && !state.errorCode);
        QVERIFY(state.vpnStatus);
        QCOMPARE(state.vpnStatus->duration(), u"00:00:00"_s);
        // preparing appears twice because the service passes through waitingConnection in between.
        // The leading disconnected comes from the check made by startTracking, so leaving that
        // call out would change the list.
        QCOMPARE(stagesSeen(),
                 (QList{VpnStage::disconnected, VpnStage::preparing, VpnStage::waitingConnection,
                        VpnStage::preparing, VpnStage::connecting, VpnStage::connected}));
        // Loading is gone by the time run returns, so it can be found only in the recorded states.
        QVERIFY(std::any_of(m_states.begin(), m_states.end(),
                            [](const HomeState &s) { return s.status == Status::Loading; }));
        const Json frankfurt{{"serverId", "de-1"}, {"country", "DE"}};
        // The whole queue is compared: one request and one connection, in this order, both with
        // the server that was asked for.
        QCOMPARE(events(),
                 (QStringList{event("vpn.tunnel_requested", frankfurt), event("vpn.connected", frankfurt)}));

        // The status snapshots follow the clock.
        m_rig->clock.advance(2s);
        // Moving the clock does not update the state at once. The next snapshot has to come
        // through the status stream, hence the retrying compare.
        QTRY_COMPARE(m_bloc->state().vpnStatus->duration(), u"00:00:02"_s);
        QCOMPARE(m_bloc->duration(), u"00:00:02"_s);
    }

    void connectWithoutServerLeavesTheChoiceToThePanel()
    {
        run(ConnectVpn{});
        QCOMPARE(events().first(), event("vpn.tunnel_requested"));
        // The field must be left out entirely, not sent empty, for the panel to choose. The
        // telemetry event carries no properties for the same reason: no location is known yet.
        QVERIFY(!panel().requests(u"POST"_s, Tunnel).first().json().contains("serverId"));
        QCOMPARE(m_bloc->state().status, Status::Success);
    }

    // Two sources of failure: the panel refuses with a code, or the panel agrees and the engine
    // fails. An httpStatus of 201 means that the panel's default answer is left alone.
    void refusals_data()
    {
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("engineFails");
        QTest::addColumn<QString>("message");
        QTest::newRow("premium") << 403 << u"PREMIUM_REQUIRED"_s << false
                                 << u"This location is part of Premium. Upgrade to connect."_s;
        // Without a code the state has no errorCode and the event no "code" property. The message
        // joins a general sentence with the engine's own words, "helper failed".
        QTest::newRow("engine, no code")
            << 201 << QString() << true << u"The VPN could not be started on this device. helper failed"_s;
    }

    void refusals()
    {
        QFETCH(int, httpStatus);
        QFETCH(QString, code);
        QFETCH(bool, engineFails);
        QFETCH(QString, message);
        if (httpStatus != 201) {
            // Queued for one request only. The second connect at the end of the test gets the 201
            // from init again without any further setup.
            panel().enqueue(
                u"POST"_s, Tunnel,
                FakeReply::json(httpStatus, Json{{"message", "no"}, {"code", code.toStdString()}}));
        }
        if (engineFails)
            m_rig->backend.start = FakeTunnelBackend::Start::FailsInHelper;
        startTracking();
        run(ConnectVpn{server("jp-1", "JP")});
        QTest::qWait(20); // the abandon's stages arrive on their own

        const HomeState &state = m_bloc->state();
        QCOMPARE(state.status, Status::Error);
        QCOMPARE(state.message, message);
        QCOMPARE(state.errorCode, code.isEmpty() ? std::nullopt : std::optional<QString>(code));
        QVERIFY(!state.vpnIsConnected);
        Json failed{{"serverId", "jp-1"}, {"country", "JP"}};
        // Added only when there is one, since an empty "code" property would make the expected
        // text differ from the recorded event.
        if (!code.isEmpty())
            failed["code"] = code.toStdString();
        QCOMPARE(events().last(), event("vpn.failed", failed));

        // The next connect starts clean, and its success clears the failure.
        m_rig->backend.start = FakeTunnelBackend::Start::Succeeds;
        // A different server than before, so neither the refused location nor its message may
        // linger in the new attempt.
        run(ConnectVpn{server("de-1", "DE")});
        QCOMPARE(m_bloc->state().status, Status::Success);
        QVERIFY(!m_bloc->state().message && !m_bloc->state().errorCode);
    }

    void unexpectedConnectErrorEndsInAUsableState()
    {
        // A server record the client cannot read is not a refusal the service explains.
        Json data = sessionJson();
        // A number where the record should hold structured protocol data makes reading it throw,
        // although the panel's status was a plain 201.
        data["server"] = {{"id", "de-1"}, {"protocols", 5}};
        panel().enqueue(u"POST"_s, Tunnel, FakeReply::json(201, Json{{"data", data}}));
        // The warning is expected output, and the test also fails if it does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Home: connect failed"_s));
        run(ConnectVpn{server("de-1", "DE")});
        const HomeState &state = m_bloc->state();
        QCOMPARE(state.status, Status::Error);
        // The user sees a fixed sentence, while the detail of the error goes to the log.
        QCOMPARE(state.message, HomeBloc::UnexpectedConnectFailure);
        QVERIFY(!state.errorCode);
        QCOMPARE(state.vpnStage, VpnStage::error);
        // A stage left in the middle of connecting would keep the controller busy and the button
        // dead. Ending in error lets the user try again.
        QVERIFY(!m_bloc->busy());
        // The request is recorded but no vpn.failed follows, unlike the refusals the service can
        // explain.
        QCOMPARE(eventNames(), QStringList{u"vpn.tunnel_requested"_s});
    }

    // Feeds the stage in by hand, with no connect before it. Only the change to connected is
    // recorded, so a repeated report must not count as a second connection; the event has no
    // properties because no server was chosen.
    void repeatedConnectedStageIsRecordedOnce()
    {
        run(TrackVpnStage{VpnStage::connected});
        run(TrackVpnStage{VpnStage::connected});
        QCOMPARE(events(), QStringList{event("vpn.connected")});
        QCOMPARE(m_bloc->state().status, Status::Success);
        QVERIFY(m_bloc->state().vpnIsConnected);
    }

    void disconnect_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::newRow("while connected") << true;
        QTest::newRow("while connecting") << false;
    }

    // Both rows must end idle after exactly one stop of the engine. They differ in telemetry: a
    // tunnel that never came up has no end to record.
    void disconnect()
    {
        QFETCH(bool, connected);
        startTracking();
        if (connected)
            run(ConnectVpn{server("de-1", "DE")});
        else
            run(TrackVpnStage{VpnStage::connecting});
        run(DisconnectVpn{});

        const HomeState &state = m_bloc->state();
        QCOMPARE(state.vpnStage, VpnStage::disconnected);
        QVERIFY(!state.vpnIsConnected);
        // The status is reset to an idle value, not removed, so the screen goes back to zero
        // figures.
        QCOMPARE(state.vpnStatus, VpnStatus());
        QVERIFY(state.vpnStatus->isIdle());
        QCOMPARE(m_rig->backend.disconnectCalls, 1);
        QCOMPARE(eventNames().contains(u"vpn.disconnected"_s), connected);
        if (connected) {
            QCOMPARE(events().last(),
                     event("vpn.disconnected", Json{{"serverId", "de-1"}, {"country", "DE"}}));
        }
    }

    // Denied means denied: a refused authorisation is not a generic failure.
    void declinedAuthorisationIsDenied()
    {
        m_rig->backend.start = FakeTunnelBackend::Start::Declined;
        startTracking();
        run(ConnectVpn{server("de-1", "DE")});
        QTest::qWait(20);
        const HomeState &state = m_bloc->state();
        QCOMPARE(state.vpnStage, VpnStage::denied);
        QCOMPARE(state.status, Status::Error);
        QCOMPARE(state.message, u"Permission to configure a VPN was refused."_s);
        QCOMPARE(m_bloc->stageLabel(), u"Permission denied"_s);
        QCOMPARE(m_rig->backend.disconnectCalls, 0); // no second dialog
    }

    // The screen never says "Not Connected" over a live tunnel: a declined "down" keeps "Connected",
    // says why, and leaves the panel's tunnel alone.
    void declinedDisconnectStaysConnected()
    {
        startTracking();
        run(ConnectVpn{server("de-1", "DE")});
        m_rig->backend.stop = FakeTunnelBackend::Stop::Declined;
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(u"^VPN: stop failed, the tunnel is still up"_s));
        run(DisconnectVpn{});
        const HomeState &state = m_bloc->state();
        QCOMPARE(state.vpnStage, VpnStage::connected);
        QVERIFY(state.vpnIsConnected);
        QCOMPARE(state.status, Status::Error);
        QCOMPARE(state.message, VpnService::StopRefused);
        QVERIFY(state.vpnStatus && !state.vpnStatus->isIdle());
        // The time still has to run after the declined stop, which shows that the status stream
        // was kept and not closed in advance.
        m_rig->clock.advance(1s);
        QTRY_COMPARE(m_bloc->duration(), u"00:00:01"_s);
        // A release sent late would otherwise be missed by the count below.
        QTest::qWait(20);
        QCOMPARE(panel().count(u"DELETE"_s, Tunnel), 0);
    }

    // The location switch: DisconnectVpn, then ConnectVpn while the "down" dialog is still open and
    // ends declined. The switch ends connected, to the new location's tunnel, which is not released.
    void switchWhileTheStopIsPendingEndsConnected()
    {
        startTracking();
        run(ConnectVpn{server("de-1", "DE")});
        m_rig->backend.stop = FakeTunnelBackend::Stop::Declined;
        // Keeps the dialog open for 150 ms. The connect below is sent after about 20 ms, well
        // inside that time, which is the overlap under test.
        m_rig->backend.stopDelayMs = 150;
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(u"^VPN: stop failed, the tunnel is still up"_s));
        // Queued without waiting. With run, the stop would already be over when the connect starts
        // and the two would never meet.
        m_bloc->add(DisconnectVpn{});
        QTest::qWait(20);
        run(ConnectVpn{server("fr-1", "FR")});
        QTRY_COMPARE(m_bloc->state().vpnStage, VpnStage::connected);
        QTest::qWait(20);
        const HomeState &state = m_bloc->state();
        QCOMPARE(state.status, Status::Success);
        QVERIFY(state.vpnIsConnected);
        // The declined stop produced an error message of its own, and it must not remain on a
        // switch that succeeded.
        QVERIFY(!state.message);
        QVERIFY(m_rig->service.currentSession());
        // One request for each location. No DELETE may go out, because a late release for the
        // first tunnel could take down the second.
        QCOMPARE(panel().count(u"POST"_s, Tunnel), 2);
        QCOMPARE(panel().count(u"DELETE"_s, Tunnel), 0);
    }

    // A second subscription would deliver each stage and status twice. The counts come from the
    // service's own signals, so they show connections and not just handled events.
    void trackingTwiceSubscribesOnce()
    {
        run(StartVpnTracking{});
        run(StartVpnTracking{});
        QCOMPARE(m_rig->service.statusListeners(), 1);
        QCOMPARE(m_rig->service.stageListeners(), 1);
    }

    // The stage is passed as an int so that -1 can stand for no stage at all.
    void connectionStatus_data()
    {
        QTest::addColumn<bool>("linkUp");
        QTest::addColumn<bool>("checkFails");
        QTest::addColumn<int>("stage"); // -1: none
        QTest::newRow("up") << true << false << int(VpnStage::connected);
        QTest::newRow("down") << false << false << int(VpnStage::disconnected);
        // The link is up here, yet the check throws. An unanswered question must not be shown as
        // connected, nor as disconnected.
        QTest::newRow("check fails") << true << true << -1;
    }

    void connectionStatus()
    {
        QFETCH(bool, linkUp);
        QFETCH(bool, checkFails);
        QFETCH(int, stage);
        m_rig->backend.linkUp = linkUp;
        m_rig->backend.isConnectedFails = checkFails;
        if (checkFails)
            QTest::ignoreMessage(QtWarningMsg, "Home: connection check failed ip is missing");
        // Asks once, without tracking started, so the result comes from this check alone and not
        // from the stage stream.
        run(VpnConnectionStatus{});
        QCOMPARE(m_bloc->state().vpnStage ? int(*m_bloc->state().vpnStage) : -1, stage);
        QCOMPARE(m_bloc->state().vpnIsConnected, linkUp && !checkFails);
    }

    // A lost link behind the leak block: the screen says what holds traffic and offers the way out; a
    // session the panel ended says so instead; "Disconnect" lifts the block.
    void blockedOffersAWayOut()
    {
        Json full = sessionJson();
        // Routing all IPv4 and IPv6 traffic through the peer makes this a full tunnel, the kind
        // that comes with a leak block. The session from init would leave nothing to be blocked.
        full["config"] = "[Interface]\nPrivateKey = x\n[Peer]\nPublicKey = y\nAllowedIPs = 0.0.0.0/0, ::/0\n"
                         "Endpoint = 198.51.100.7:51820\n";
        panel().on(u"POST"_s, Tunnel, FakeReply::json(201, Json{{"data", full}}));
        startTracking();
        run(ConnectVpn{server("de-1", "DE")});
        QVERIFY(m_bloc->splitTunnelNote().isEmpty());

        QTest::ignoreMessage(QtWarningMsg, "VPN: the tunnel link is gone");
        m_rig->backend.linkUp = false;
        // The service notices the missing link on a clock tick, not when linkUp changes, so time
        // has to move on.
        m_rig->clock.advance(1s);
        QTRY_VERIFY(m_bloc->blocked());
        QCOMPARE(m_bloc->stageLabel(), u"Blocked"_s);
        QCOMPARE(m_bloc->stageTone(), int(ChipTone::Danger));
        // Blocked is a resting state. If it counted as busy, the button would ignore the tap that
        // lifts the block.
        QVERIFY(!m_bloc->busy());
        QCOMPARE(m_bloc->blockedMessage(),
                 u"Connection lost. Internet traffic is blocked until you reconnect or disconnect."_s);
        // Both causes leave the same stage, so the reason is kept apart from it and takes the
        // place of the general sentence.
        run(TrackVpnSessionEnded{VpnService::SessionEndedByPanel});
        QCOMPARE(m_bloc->blockedMessage(), VpnService::SessionEndedByPanel);

        run(DisconnectVpn{});
        QCOMPARE(m_bloc->state().vpnStage, VpnStage::disconnected);
        // The engine's block itself must be gone. Otherwise the screen would say disconnected
        // while traffic was still held.
        QVERIFY(!m_rig->backend.block);
        QVERIFY(m_bloc->blockedMessage().isEmpty());
    }

    // A split configuration carries only its own networks: connected, the screen says the rest is not.
    void splitTunnelIsSaidSo()
    {
        startTracking();
        run(ConnectVpn{server("de-1", "DE")});
        // The configuration from sessionJson has no AllowedIPs, so the note appears and no block
        // is set up: holding back all traffic would cut off what the tunnel never carried.
        QCOMPARE(m_bloc->splitTunnelNote(), HomeBloc::SplitTunnelNote);
        QVERIFY(!m_rig->backend.block);
    }
};

QTEST_GUILESS_MAIN(TestHomeBloc)
#include "tst_home_bloc.moc"
