// The VPN service over a scripted engine, a hand-moved clock, a scripted statistics channel and the real
// tunnel API against the fake panel: refusals, the acknowledgement, abandoning, the release, the stage
// handler, and the session clocks with their totals and rates.

#include "core/services/vpn/vpn_service.h"
#include "core/services/vpn/vpn_tunnel_control.h"
#include "core/utils/wait_for.h"
#include "support/panel_fixture.h"
#include "support/vpn_service_rig.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Drives a VPN service through connects, stops, ticks and heartbeats, and checks the stages,
// statuses and panel requests that result. init scripts a panel that agrees to everything and a
// statistics channel that reads m_counters; a test then changes a reply, a backend switch or a
// counter and moves the rig's clock by hand, so a minute passes at once. Stages and statuses
// collect in two lists, which makeService empties after start-up. Requests still travel
// asynchronously, hence the waits before counts. An expected warning has to be announced before
// the step that logs it.
Q_DECLARE_METATYPE(FakeTunnelBackend::Start)
Q_DECLARE_METATYPE(FakeTunnelBackend::Stop)

namespace {

const QString Tunnel = u"/api/v1/vpn/tunnel"_s;
const QString Heartbeat = u"/api/v1/vpn/tunnel/heartbeat"_s;
const QString StatsChannel = u"test/vpn_stats"_s;
const QString CannotStart = u"The VPN could not be started on this device."_s;
const QString PermissionRefused = u"Permission to configure a VPN was refused."_s;

// The panel's answer to a successful provision. Tests that need a different one copy it and
// replace a single field, such as server or config.
Json sessionJson()
{
    return Json{{"sessionId", "s-1"},
                {"server", {{"id", "de-1"}, {"name", "Frankfurt"}, {"country", {{"code", "DE"}}}}},
                {"config", "[Interface]\nPrivateKey = x\n"},
                {"peer", {{"endpoint", "198.51.100.7:51820"}}}};
}

/// A figure of a snapshot, -1 when absent.
qint64 figure(const std::optional<qint64> &value) { return value.value_or(-1); }

// Goes through the JSON reader, as a server from the panel would, and uses the id as the name too.
// A locked server is refused before a request is sent.
VpnServerEntity server(const char *id, bool locked = false)
{
    return VpnServerEntity::fromJson(Json{{"id", id}, {"name", id}, {"locked", locked}});
}

/// Log lines of one category, collected while it lives.
class LogCapture
{
public:
    explicit LogCapture(const char *category)
        : m_category(category)
    {
        // A message handler is a plain function and cannot carry an object, so it finds the
        // capture through this static pointer. Hence one capture at a time. It is set before the
        // handler is installed, because a message may come as soon as the handler is in place.
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        // The previous handler returns first. In the opposite order, a message arriving in between
        // would find no capture and be lost.
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QStringList lines;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // Lines of the wanted category are kept and go no further. The others are passed to the
        // previous handler, so the test framework still sees its expected warnings.
        if (s_current && context.category && qstrcmp(context.category, s_current->m_category) == 0)
            s_current->lines.append(message);
        else if (s_current && s_current->m_previous)
            s_current->m_previous(type, context, message);
    }
    static inline LogCapture *s_current = nullptr;
    // Just the pointer is kept, so the text must outlive the capture, as a string literal does.
    const char *m_category;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

class TestVpnService : public QObject
{
    Q_OBJECT

    std::unique_ptr<PanelFixture> m_fixture;
    std::unique_ptr<VpnServiceRig<>> m_rig;
    QList<VpnStage> m_stages;
    QList<VpnStatus> m_statuses;
    // What the device counters read at the moment. A test sets them before the step whose reading
    // should see them.
    NetworkCounters m_counters;
    // Counts calls to the statistics channel. As each tick takes one reading, the difference
    // between two values gives the number of ticks.
    int m_statsCalls = 0;

    FakePanel &panel() { return m_fixture->panel(); }

    /// A new service over new stand-ins; `initialized` as start-up leaves it (engine prepared, nothing up),
    /// with the streams' records starting after that.
    void makeService(bool initialized = true, const QString &statsChannel = StatsChannel)
    {
        // The new rig is built before the assignment destroys the old one, so the two overlap
        // briefly unless a test resets m_rig first.
        m_rig = std::make_unique<VpnServiceRig<>>(statsChannel);
        // The service is also the context object, so both connections end with it and a replaced
        // service can no longer write to the lists. Sender and context share a thread, so the
        // lambda runs during the emission and the list keeps the order of the stages.
        QObject::connect(&m_rig->service, &VpnService::stageStream, &m_rig->service,
                         [this](VpnStage stage) { m_stages.append(stage); });
        QObject::connect(&m_rig->service, &VpnService::statusStream, &m_rig->service,
                         [this](const VpnStatus &status) { m_statuses.append(status); });
        if (initialized) {
            waitForTask(m_rig->service.initialize());
            QVERIFY(m_rig->service.engineReady());
        }
        m_stages.clear();
        m_statuses.clear();
    }

    /// Runs `connect` and answers the refusal it raises (none when it succeeds).
    std::optional<VpnConnectionException> refusalOf(std::optional<VpnServerEntity> target)
    {
        // Only this exception type counts as a refusal; any other passes on to the caller. A test
        // that expects another type calls connect directly.
        try {
            waitForTask(m_rig->service.connect(std::move(target)));
        } catch (const VpnConnectionException &e) {
            return e;
        }
        return std::nullopt;
    }

    // Connects to de-1 and expects the session id from sessionJson. The clocks must be running by
    // the time connect returns, so a test can advance time right after this.
    void connectOk()
    {
        const TunnelSession session = waitForTask(m_rig->service.connect(server("de-1")));
        QCOMPARE(session.sessionId(), u"s-1"_s);
        QVERIFY(m_rig->service.clocksRunning());
    }

    /// Lets started work (requests, queued resumptions) settle.
    static void settle() { QTest::qWait(30); }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<PanelFixture>(300ms);
        // Standing replies for the case where everything succeeds. A test replaces one with on, or
        // puts a reply ahead of it with enqueue.
        panel().on(u"POST"_s, Tunnel, FakeReply::json(201, Json{{"data", sessionJson()}}));
        panel().on(u"POST"_s, Heartbeat,
                   FakeReply::json(200, Json{{"data", {{"transfer", Json::object()}}}}));
        panel().on(u"DELETE"_s, Tunnel, FakeReply::json(200, Json{{"data", Json::object()}}));
        m_stages.clear();
        m_statuses.clear();
        m_counters = {};
        m_statsCalls = 0;
        // The handler reads m_counters when it is called, so a test steers the next reading by
        // assigning to them. It captures this test object, which is why cleanup removes it again.
        MethodChannel::setHandler(StatsChannel, [this](QString method, Json) -> QCoro::Task<Json> {
            ++m_statsCalls;
            if (method != u"network"_s)
                co_return Json();
            co_return Json{{"rxBytes", m_counters.rxBytes}, {"txBytes", m_counters.txBytes}};
        });
        makeService();
    }

    void cleanup()
    {
        // Requests and resumptions still under way finish while the service and the panel exist.
        // After that the service goes first, as it uses both the statistics channel and the panel.
        settle();
        m_rig.reset();
        MethodChannel::setHandler(StatsChannel, {});
        m_fixture.reset();
    }

    void lockedServerIsRefusedWithoutAStageOrARequest()
    {
        const auto refusal = refusalOf(server("jp-1", true));
        QVERIFY(refusal);
        QCOMPARE(refusal->message(), u"This server is not included in your plan."_s);
        QCOMPARE(refusal->code(), u"FORBIDDEN"_s);
        QVERIFY(m_stages.isEmpty());
        // A request would go out asynchronously, so without this pause the empty list would prove
        // nothing.
        settle();
        QVERIFY(panel().requests().isEmpty());
        QCOMPARE(m_rig->backend.connectCalls, 0);
    }

    void provisioningRefusals_data()
    {
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("code");
        // Builds the panel's error body with the same message for each code. A row that expects a
        // different text therefore shows that the service chose its wording by the code;
        // TUNNEL_BUSY has no wording of its own and keeps the panel's.
        const auto refusal = [](const char *code) {
            return QString::fromStdString(Json{{"message", "Refused by the panel"}, {"code", code}}.dump());
        };
        QTest::newRow("device limit")
            << 403 << refusal("DEVICE_LIMIT_REACHED") << 0
            << u"You've reached the device limit for your plan. Remove a device or upgrade "
               "to connect this one."_s
            << u"DEVICE_LIMIT_REACHED"_s;
        QTest::newRow("premium") << 403 << refusal("PREMIUM_REQUIRED") << 0
                                 << u"This location is part of Premium. Upgrade to connect."_s
                                 << u"PREMIUM_REQUIRED"_s;
        QTest::newRow("no server") << 503 << refusal("NO_SERVER_AVAILABLE") << 0
                                   << u"No server is available right now. Try another location."_s
                                   << u"NO_SERVER_AVAILABLE"_s;
        QTest::newRow("protocol") << 400 << refusal("PROTOCOL_UNSUPPORTED") << 0
                                  << u"This server can't be used on your current plan."_s
                                  << u"PROTOCOL_UNSUPPORTED"_s;
        QTest::newRow("provisioning")
            << 500 << refusal("PROVISIONING_FAILED") << 0
            << u"The tunnel couldn't be set up. Please try again."_s << u"PROVISIONING_FAILED"_s;
        QTest::newRow("other code keeps the panel's text")
            << 409 << refusal("TUNNEL_BUSY") << 0 << u"Refused by the panel"_s << u"TUNNEL_BUSY"_s;
        // The HTTP status reports success, but a session without a configuration is unusable. The
        // service then raises a refusal of its own under the provisioning code.
        QTest::newRow("no config") << 201 << u"{\"data\":{\"peer\":{\"endpoint\":\"198.51.100.7:51820\"}}}"_s
                                   << 0 << u"The panel did not return a usable tunnel configuration."_s
                                   << u"PROVISIONING_FAILED"_s;
        // The reply is held back for 1500 ms and the client gives up before it arrives. No panel
        // answered, so the refusal carries no code.
        QTest::newRow("network failure")
            << 201 << u"{}"_s << 1500 << u"Request timeout, please try again."_s << QString();
    }

    void provisioningRefusals()
    {
        QFETCH(int, httpStatus);
        QFETCH(QString, body);
        QFETCH(int, delayMs);
        QFETCH(QString, message);
        QFETCH(QString, code);
        FakeReply reply = FakeReply::json(httpStatus, parseJson(body));
        panel().enqueue(u"POST"_s, Tunnel, reply.after(delayMs));

        const auto refusal = refusalOf(server("de-1"));
        QVERIFY(refusal);
        QCOMPARE(refusal->message(), message);
        QCOMPARE(refusal->code(), code);
        // The error follows preparing directly, without connecting, because the engine is not
        // asked until a usable session is there.
        QCOMPARE(m_stages, (QList{VpnStage::waitingConnection, VpnStage::preparing, VpnStage::error}));
        QCOMPARE(m_rig->backend.connectCalls, 0);
        QVERIFY(!m_rig->service.currentSession());
        // The provisioning request named the location.
        QCOMPARE(
            QString::fromStdString(panel().requests(u"POST"_s, Tunnel).first().json().value("serverId", "")),
            u"de-1"_s);
    }

    void unreadableServerRecordPassesThroughWithoutAStage()
    {
        Json data = sessionJson();
        // Plain text in protocols makes the server record unreadable. That surfaces as a format
        // error and not as a connection refusal, so no error stage is emitted either.
        data["server"] = {{"id", "de-1"}, {"protocols", "wireguard"}};
        panel().enqueue(u"POST"_s, Tunnel, FakeReply::json(201, Json{{"data", data}}));
        QVERIFY_THROWS_EXCEPTION(VpnServerFormatError, waitForTask(m_rig->service.connect(server("de-1"))));
        QCOMPARE(m_stages, (QList{VpnStage::waitingConnection, VpnStage::preparing}));
        // The panel did provision a tunnel: it is released, not leaked.
        QVERIFY(panel().waitForRequests(2));
        // The two requests awaited above are the provision and this release.
        QCOMPARE(panel().count(u"DELETE"_s, Tunnel), 1);
    }

    void connectRunsTheWholeRoad()
    {
        connectOk();
        // The order is fixed: preparing covers the panel's part, and connecting and connected
        // follow once the engine has the configuration.
        QCOMPARE(m_stages, (QList{VpnStage::waitingConnection, VpnStage::preparing, VpnStage::connecting,
                                  VpnStage::connected}));
        QCOMPARE(m_rig->backend.lastConfig, u"[Interface]\nPrivateKey = x\n"_s);
        QCOMPARE(m_rig->service.currentSession()->server().id(), u"de-1"_s);
        // The first heartbeat goes out as the tunnel comes up.
        QVERIFY(panel().waitForRequests(2));
        QCOMPARE(panel().count(u"POST"_s, Heartbeat), 1);
        // Without a server the panel chooses: no id in the request.
        waitForTask(m_rig->service.connect());
        // last() picks the request of the second connect; the first one did name a server.
        QVERIFY(!panel().requests(u"POST"_s, Tunnel).last().json().contains("serverId"));
    }

    // An abandon stops only what the attempt brought up: a start that failed left no link of its own, so
    // there is no "down" (and no second authorisation dialog). The reason reaches the user in one line,
    // and a refused authorisation is `denied`.
    void engineFailuresAbandonTheAttempt_data()
    {
        QTest::addColumn<FakeTunnelBackend::Start>("start");
        QTest::addColumn<QList<VpnStage>>("stages");
        QTest::addColumn<QString>("message");
        // Each failing start passes these two stages first, because the engine is prepared and the
        // session provisioned before the backend is told to start. The rows add what comes after.
        const QList<VpnStage> opening{VpnStage::waitingConnection, VpnStage::preparing};
        // connecting appears only in the rows where the start got as far as the helper or its
        // authorisation. The other two fail earlier and go straight to their final stage.
        QTest::newRow("helper fails")
            << FakeTunnelBackend::Start::FailsInHelper
            << opening + QList{VpnStage::connecting, VpnStage::error} << CannotStart + u" helper failed"_s;
        QTest::newRow("refused before writing")
            << FakeTunnelBackend::Start::FailsBeforeWrite << opening + QList{VpnStage::error}
            << CannotStart + u" config refused"_s;
        QTest::newRow("authorisation declined")
            << FakeTunnelBackend::Start::Declined << opening + QList{VpnStage::connecting, VpnStage::denied}
            << PermissionRefused;
        QTest::newRow("denied") << FakeTunnelBackend::Start::Denied << opening + QList{VpnStage::denied}
                                << PermissionRefused;
    }

    void engineFailuresAbandonTheAttempt()
    {
        QFETCH(FakeTunnelBackend::Start, start);
        QFETCH(QList<VpnStage>, stages);
        QFETCH(QString, message);
        m_rig->backend.start = start;
        const auto refusal = refusalOf(server("de-1"));
        QVERIFY(refusal);
        QCOMPARE(refusal->message(), message);
        // These failures come from the device, not from the panel, so there is no code to pass on.
        QCOMPARE(refusal->code(), QString());
        QCOMPARE(m_stages, stages);
        QCOMPARE(m_rig->backend.disconnectCalls, 0);
        QVERIFY(!m_rig->service.currentSession());
        // One provision and one release. The tunnel did not come up, so no heartbeat is among
        // them.
        QVERIFY(panel().waitForRequests(2));
        QCOMPARE(panel().count(u"DELETE"_s, Tunnel), 1);
        QVERIFY(!m_rig->service.clocksRunning());
    }

    void silentSystemTimesOutAfterTwentySeconds()
    {
        // The backend takes the call but reports no stage, so only the time limit can end the
        // attempt.
        m_rig->backend.start = FakeTunnelBackend::Start::Silent;
        std::optional<VpnConnectionException> refusal;
        bool done = false;
        // A named lambda: the coroutine keeps referring to it while it runs.
        auto body = [&]() -> QCoro::Task<> {
            try {
                co_await m_rig->service.connect(server("de-1"));
            } catch (const VpnConnectionException &e) {
                refusal = e;
            }
            done = true;
        };
        // The coroutine runs at once up to its first wait, and the task must be kept while the
        // test moves the clock. waitForTask would not do here, since the attempt cannot finish
        // until time has passed.
        auto attempt = body();
        // The provisioning must be through and the engine asked before time moves. Time advanced
        // earlier would not count towards the wait for the engine.
        QTRY_COMPARE(m_rig->backend.connectCalls, 1);
        settle();
        // 19999 ms leaves the attempt waiting and the 1 ms below completes the 20 seconds, which
        // pins the limit from both sides.
        m_rig->clock.advance(19999ms);
        settle();
        QVERIFY(!done);
        QTest::ignoreMessage(QtWarningMsg, "VPN: the OS never acknowledged the tunnel");
        m_rig->clock.advance(1ms);
        QTRY_VERIFY(done);
        QVERIFY(refusal);
        QCOMPARE(refusal->message(),
                 u"The system did not start the VPN within 20 seconds. Check that WireGuard is "
                 "installed (wireguard-tools, and wireguard-go where the kernel has no "
                 "WireGuard)."_s);
        // mid(2) skips waitingConnection and preparing. Unlike a start that failed outright, a
        // silent one may have left something up, so the attempt is also taken down after the
        // error.
        QCOMPARE(m_stages.mid(2), (QList{VpnStage::error, VpnStage::disconnecting, VpnStage::disconnected}));
        QVERIFY(panel().waitForRequests(2));
        QCOMPARE(panel().count(u"DELETE"_s, Tunnel), 1);
    }

    void failedPreparationIsRetriedOnTheNextConnect()
    {
        // The engine is left unprepared, so connect has to prepare it itself.
        makeService(false);
        m_rig->backend.initializeFails = true;
        QTest::ignoreMessage(QtWarningMsg, "VPN: engine initialization failed no tunnel tools");
        const auto refusal = refusalOf(server("de-1"));
        QVERIFY(refusal);
        QCOMPARE(refusal->message(), CannotStart);
        // Preparation comes before provisioning: its failure ends the attempt without the
        // preparing stage and without a request to the panel.
        QCOMPARE(m_stages, (QList{VpnStage::waitingConnection, VpnStage::error}));
        QVERIFY(!m_rig->service.engineReady());
        QVERIFY(panel().requests().isEmpty());

        m_rig->backend.initializeFails = false;
        // The failed attempt has already been counted, so the checks below measure the increase
        // and not the total.
        const int calls = m_rig->backend.initializeCalls;
        connectOk();
        QCOMPARE(m_rig->backend.initializeCalls, calls + 1);
        connectOk(); // prepared once only
        QCOMPARE(m_rig->backend.initializeCalls, calls + 1);
    }

    void disconnectStopsThenReleases()
    {
        connectOk();
        // Drops the records of the connect, so the lists below hold just what disconnect emits.
        m_stages.clear();
        m_statuses.clear();
        waitForTask(m_rig->service.disconnect());
        QCOMPARE(m_stages, (QList{VpnStage::disconnecting, VpnStage::disconnected}));
        QCOMPARE(m_statuses, QList{VpnStatus()}); // the idle snapshot
        QVERIFY(!m_rig->service.clocksRunning());
        // Both the tick and the heartbeat timer must be gone, or the stopped service would go on
        // asking for figures and beating.
        QCOMPARE(m_rig->clock.runningTimers(), 0);
        QVERIFY(!m_rig->service.currentSession());
        // Counted without a wait, because disconnect returns only after the release has reached
        // the panel.
        QCOMPARE(panel().count(u"DELETE"_s, Tunnel), 1);

        // A release the panel refuses is logged, and disconnect still completes.
        connectOk();
        panel().enqueue(u"DELETE"_s, Tunnel, FakeReply::json(500, Json{{"message", "down"}}));
        QTest::ignoreMessage(QtWarningMsg, "VPN: releasing the panel session failed down");
        waitForTask(m_rig->service.disconnect());
        QVERIFY(!m_rig->service.currentSession());
    }

    // The state follows the link: a stop the system refuses or fails leaves the tunnel connected, its
    // clocks running on, and the panel's tunnel in place.
    void stopThatLeavesTheLinkUp_data()
    {
        QTest::addColumn<FakeTunnelBackend::Stop>("stop");
        QTest::addColumn<QString>("message");
        QTest::newRow("declined") << FakeTunnelBackend::Stop::Declined << VpnService::StopRefused;
        // A failure appends the tool's reason to the fixed text, whereas a declined stop has no
        // further reason to show.
        QTest::newRow("failed") << FakeTunnelBackend::Stop::Fails
                                << VpnService::StopFailed + u" wg-quick down failed"_s;
    }

    void stopThatLeavesTheLinkUp()
    {
        QFETCH(FakeTunnelBackend::Stop, stop);
        QFETCH(QString, message);
        connectOk();
        m_rig->clock.advance(2s);
        m_stages.clear();
        m_rig->backend.stop = stop;
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(u"^VPN: stop failed, the tunnel is still up"_s));
        const VpnDisconnectResult result = waitForTask(m_rig->service.disconnect());
        // down tells the caller whether the tunnel is really gone. A stop that did not happen is
        // returned as a result with a message, not thrown.
        QVERIFY(!result.down);
        QCOMPARE(result.message, message);
        // The service announces the stop first and has to go back to connected when the link turns
        // out to be still up.
        QCOMPARE(m_stages, (QList{VpnStage::disconnecting, VpnStage::connected}));
        QCOMPARE(m_rig->service.currentStage(), VpnStage::connected);
        QVERIFY(m_rig->service.currentSession());
        // 2 s before the failed stop and 1 s after it make 00:00:03. Clocks that had stopped or
        // started over would show a different duration.
        m_rig->clock.advance(1s);
        QCOMPARE(m_statuses.last().duration(), u"00:00:03"_s);
        // Gives a release sent by mistake time to arrive before the count is compared with 0.
        settle();
        QCOMPARE(panel().count(u"DELETE"_s, Tunnel), 0);
    }

    // A location switch sends a disconnect and, while its "down" still runs, a connect: the connect
    // waits, so the disconnect's release cannot hit the tunnel provisioned for the new location.
    void connectWaitsForARunningDisconnect()
    {
        connectOk();
        // The delay keeps the stop running long enough for the connect below to be called in the
        // middle of it.
        m_rig->backend.stopDelayMs = 100;
        VpnDisconnectResult result;
        // Named for the same reason as in the timeout test: the lambda and the captured result
        // must live until the coroutine has ended.
        auto stopping = [&]() -> QCoro::Task<> { result = co_await m_rig->service.disconnect(); };
        // Runs up to the delayed stop and returns, so the disconnect is already under way when
        // connect is called.
        auto disconnecting = stopping();
        const TunnelSession session = waitForTask(m_rig->service.connect(server("de-1")));
        waitForTask(std::move(disconnecting));
        QVERIFY(result.down);
        QCOMPARE(session.sessionId(), u"s-1"_s);
        QVERIFY(m_rig->service.currentSession());
        QCOMPARE(m_rig->service.currentStage(), VpnStage::connected);
        QStringList order;
        // Heartbeats use another path and are left out. The DELETE must lie between the two POSTs;
        // as the last request it would have released the new tunnel.
        for (const FakeRequest &request : panel().requests()) {
            if (request.path == Tunnel)
                order.append(request.method);
        }
        QCOMPARE(order, (QStringList{u"POST"_s, u"DELETE"_s, u"POST"_s}));
    }

    // Link health: a link removed from outside is noticed by the next tick.
    void linkRemovedFromOutsideEndsTheSession()
    {
        connectOk();
        m_stages.clear();
        m_rig->backend.linkUp = false; // `ip link del`, another tool, a suspend
        QTest::ignoreMessage(QtWarningMsg, "VPN: the tunnel link is gone");
        m_rig->clock.advance(1s);
        // The tick checks the link asynchronously, so the stage may arrive a little after the
        // clock has moved.
        QTRY_COMPARE(m_stages, QList{VpnStage::disconnected});
        QVERIFY(!m_rig->service.clocksRunning());
        QVERIFY(!m_rig->service.currentSession());
        QTRY_COMPARE(panel().count(u"DELETE"_s, Tunnel), 1);
        // With the link already gone there is nothing for the backend to stop, but the panel still
        // holds the tunnel and has to be told.
        QCOMPARE(m_rig->backend.disconnectCalls, 0);
    }

    void statusTimeline()
    {
        // The device has counted traffic before the session began. The first reading becomes the
        // baseline, so these bytes must not show up in the totals.
        m_counters = {10'000, 5'000};
        connectOk();
        // connect yields two statuses: one at once without figures, and one when the first reading
        // arrives, with totals of 0. A rate needs two readings, so the second status has none yet.
        QCOMPARE(m_statuses.size(), 2);
        const VpnStatus first = m_statuses.at(0);
        QCOMPARE(first.duration(), u"00:00:00"_s);
        QVERIFY(first.connectedAt());
        QVERIFY(!first.rxBytes() && !first.txBytes() && !first.rxRate() && !first.txRate());
        const VpnStatus baseline = m_statuses.at(1);
        QCOMPARE(figure(baseline.rxBytes()), qint64(0));
        QCOMPARE(figure(baseline.txBytes()), qint64(0));
        QVERIFY(!baseline.rxRate() && !baseline.txRate());

        // 1500 and 250 bytes more than the baseline. Over exactly one second, the totals and the
        // rates come out equal.
        m_counters = {11'500, 5'250};
        m_rig->clock.advance(1s);
        QCOMPARE(m_statuses.size(), 3);
        const VpnStatus second = m_statuses.at(2);
        QCOMPARE(second.duration(), u"00:00:01"_s);
        QCOMPARE(second.connectedAt(), first.connectedAt());
        QCOMPARE(figure(second.rxBytes()), qint64(1500));
        QCOMPARE(figure(second.txBytes()), qint64(250));
        QCOMPARE(figure(second.rxRate()), qint64(1500));
        QCOMPARE(figure(second.txRate()), qint64(250));

        // One tick a second; one heartbeat a minute after the first.
        const int ticksBefore = m_statsCalls;
        // Together with the second above this makes 60 s: the duration reaches 00:01:00 and the
        // second heartbeat falls due.
        m_rig->clock.advance(59s);
        QCOMPARE(m_statsCalls - ticksBefore, 59);
        QCOMPARE(m_statuses.last().duration(), u"00:01:00"_s);
        // The provision and two heartbeats.
        QVERIFY(panel().waitForRequests(3));
        QCOMPARE(panel().count(u"POST"_s, Heartbeat), 2);
    }

    void rates_data()
    {
        QTest::addColumn<qint64>("rxNext");
        QTest::addColumn<qint64>("txNext");
        QTest::addColumn<qint64>("elapsedUs");
        QTest::addColumn<qint64>("rxRate");
        QTest::addColumn<qint64>("txRate");
        // The total counts from the baseline of 1000. In the first row 7000 gives 6000, and the
        // rates are (7000 - 3000) / 2 = 2000 and (2500 - 2000) / 2 = 250.
        QTest::addColumn<qint64>("rxTotal");
        // Readings so far: 1000/1000 (the baseline), then 3000/2000 one second later (rates 2000/1000).
        QTest::newRow("whole seconds") << qint64(7000) << qint64(2500) << qint64(2'000'000) << qint64(2000)
                                       << qint64(250) << qint64(6000);
        // 3 bytes in 2 s are 1.5, shown as 2, and 1 byte in 2 s is 0.5, shown as 1.
        QTest::newRow("halves away from zero")
            << qint64(3003) << qint64(2001) << qint64(2'000'000) << qint64(2) << qint64(1) << qint64(2003);
        // 1'999'900 microseconds are cut to 1999 ms, and 1999 bytes in 1999 ms give exactly 1000 a
        // second.
        QTest::newRow("microseconds round down")
            << qint64(4999) << qint64(2000) << qint64(1'999'900) << qint64(1000) << qint64(0) << qint64(3999);
        // A reading below the last one means the counter began again at 0. The 500 bytes all count
        // as new: the rate is 500 and the total starts over at 500. The other counter did not fall
        // and gives 2100 - 2000 = 100 as usual.
        QTest::newRow("counter reset")
            << qint64(500) << qint64(2100) << qint64(1'000'000) << qint64(500) << qint64(100) << qint64(500);
        // 900 microseconds are 0 whole milliseconds, which no rate can be divided by. The last
        // rates of 2000 and 1000 stay, while the total still moves on to 9000 - 1000 = 8000.
        QTest::newRow("under a millisecond")
            << qint64(9000) << qint64(9000) << qint64(900) << qint64(2000) << qint64(1000) << qint64(8000);
        // Negative elapsed time is handled the same way: the old rates stay and the total follows
        // the counter.
        QTest::newRow("clock set back") << qint64(9000) << qint64(9000) << qint64(-5'000'000) << qint64(2000)
                                        << qint64(1000) << qint64(8000);
    }

    void rates()
    {
        QFETCH(qint64, rxNext);
        QFETCH(qint64, txNext);
        QFETCH(qint64, elapsedUs);
        QFETCH(qint64, rxRate);
        QFETCH(qint64, txRate);
        QFETCH(qint64, rxTotal);
        m_counters = {1000, 1000};
        connectOk();
        m_counters = {3000, 2000};
        m_rig->clock.advance(1s);
        // Confirms the earlier rate, which the rows with too little or negative time expect to
        // find unchanged.
        QCOMPARE(figure(m_statuses.last().rxRate()), qint64(2000));

        m_counters = {rxNext, txNext};
        // The next tick comes one second later on the timer; the wall clock says `elapsedUs`.
        m_rig->clock.shift(std::chrono::microseconds(elapsedUs) - 1s);
        m_rig->clock.advance(1s);
        const VpnStatus status = m_statuses.last();
        QCOMPARE(figure(status.rxRate()), qint64(rxRate));
        QCOMPARE(figure(status.txRate()), qint64(txRate));
        QCOMPARE(figure(status.rxBytes()), qint64(rxTotal));
    }

    void durations_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << qint64(0) << u"00:00:00"_s;
        QTest::newRow("one hour two minutes five seconds") << qint64(3725) << u"01:02:05"_s;
        // Hours do not wrap at a day: 86'459 s are 24 h, 0 min and 59 s.
        QTest::newRow("past a day") << qint64(86'400 + 59) << u"24:00:59"_s;
        // 360'000 / 3600 = 100, so the hours field grows to three digits.
        QTest::newRow("hundred hours") << qint64(360'000) << u"100:00:00"_s;
    }

    void durations()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        connectOk();
        // The wall clock reaches the moment just before the next tick.
        m_rig->clock.shift(std::chrono::seconds(seconds) - 1s);
        m_rig->clock.advance(1s);
        QCOMPARE(m_statuses.last().duration(), text);
        // A start in the future (the clock was set back) never reads negative.
        const QDateTime now = QDateTime::currentDateTime();
        QCOMPARE(VpnStatus::since(now.addSecs(5), now, {}, {}, {}, {}).duration(), u"00:00:00"_s);
    }

    void missingStatsChannelLogsOnceAndStopsAsking()
    {
        // Replaces the service from init with one whose channel has no handler.
        makeService(true, u"test/no-native-side"_s);
        // Must be in place before connect, because the first reading is taken there and fails
        // there.
        LogCapture log("quorvel.vpn.stats");
        connectOk();
        m_rig->clock.advance(3s);
        // Readings fall due at the connect and on three ticks, yet there is a single line: the
        // first failure marks the statistics as unavailable and ends the asking.
        QCOMPARE(log.lines, QStringList{u"Device stats: not implemented on this platform"_s});
        QVERIFY(!m_rig->stats.available());
        // The status still ticks, without figures.
        QCOMPARE(m_statuses.last().duration(), u"00:00:03"_s);
        QVERIFY(!m_statuses.last().rxBytes() && !m_statuses.last().rxRate());
    }

    void tickOutlivingItsSessionStaysQuiet()
    {
        // The counters take a while to answer (each answer 100 bytes more than the last); the tunnel
        // goes down, or comes up anew, meanwhile.
        MethodChannel::setHandler(StatsChannel, [this](QString, Json) -> QCoro::Task<Json> {
            // The figure is fixed before the wait, so each answer tells which call it belongs to:
            // 100 for the first, 200 for the second and so on.
            const qint64 bytes = 100 * ++m_statsCalls;
            co_await QCoro::sleepFor(50ms);
            co_return Json{{"rxBytes", bytes}, {"txBytes", bytes}};
        });
        connectOk();
        // Just the immediate status. The one with figures needs the reading, which is still 50 ms
        // away.
        QCOMPARE(m_statuses.size(), 1);
        waitForTask(m_rig->service.disconnect());
        QCOMPARE(m_statuses.last(), VpnStatus());
        // Longer than the 50 ms of the reading, which therefore arrives after the session has
        // ended.
        QTest::qWait(100);
        QCOMPARE(m_statuses.last(), VpnStatus());
        // The start and the idle snapshot. A late reading that was let through would add a third
        // status and show figures for a tunnel that is down.
        QCOMPARE(m_statuses.size(), 2);

        // A restart while the old session's reading is on its way: the new session's baseline is its
        // own first reading, so its totals start at 0.
        connectOk();
        // The engine reports a new start by itself, without a connect. This begins a new session
        // while the reading of the previous one is still pending.
        m_rig->backend.report(WireGuardStage::connecting);
        m_rig->backend.report(WireGuardStage::connected);
        QTRY_VERIFY(m_statuses.last().rxBytes().has_value());
        QTest::qWait(100); // the old session's reading has landed too
        // The readings of the old and the new session are 200 and 300. Had the old one been taken
        // as the baseline, the total would be 100.
        QCOMPARE(figure(m_statuses.last().rxBytes()), qint64(0));
    }

    void initializeTakesOverARunningTunnel()
    {
        makeService(false);
        // Stands for a tunnel that is already up when the application starts.
        m_rig->backend.foundStage = WireGuardStage::connected;
        m_rig->backend.linkUp = true;
        waitForTask(m_rig->service.initialize());
        QVERIFY(m_rig->service.engineReady());
        // Taking over goes straight to connected, because there is no attempt whose steps could be
        // shown.
        QCOMPARE(m_stages, QList{VpnStage::connected});
        QVERIFY(m_rig->service.clocksRunning());
        // The duration counts from the take-over, not from when the link first came up.
        QCOMPARE(m_statuses.first().duration(), u"00:00:00"_s);
        QVERIFY(panel().waitForRequests(1));
        QCOMPARE(panel().count(u"POST"_s, Heartbeat), 1);
        // The one-second tick and the one-minute heartbeat.
        QCOMPARE(m_rig->clock.runningTimers(), 2);

        // The window service's view of the same service.
        VpnTunnelControl control(&m_rig->service);
        QVERIFY(waitForTask(control.isConnected()));
        waitForTask(control.disconnect());
        QVERIFY(!waitForTask(control.isConnected()));
        // The panel's tunnel is released even though this service did not provision it.
        QCOMPARE(panel().count(u"DELETE"_s, Tunnel), 1);
    }

    // A tunnel found at start-up is checked against the panel by its first heartbeat: one the panel does
    // not know (404), or that this device may no longer use (401), comes down.
    void takenOverTunnelIsCheckedWithThePanel_data()
    {
        QTest::addColumn<int>("heartbeatStatus");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("known") << 200 << false;
        QTest::newRow("unknown to the panel") << 404 << true;
        QTest::newRow("signed out") << 401 << true;
        // A 503 says nothing about the tunnel itself, so it stays up.
        QTest::newRow("panel trouble") << 503 << false;
    }

    void takenOverTunnelIsCheckedWithThePanel()
    {
        QFETCH(int, heartbeatStatus);
        QFETCH(bool, dropped);
        // For 200 the standing reply from init already fits.
        if (heartbeatStatus != 200) {
            panel().on(u"POST"_s, Heartbeat,
                       FakeReply::json(heartbeatStatus, Json{{"message", "no tunnel"}}));
            QTest::ignoreMessage(QtWarningMsg, "VPN: heartbeat failed no tunnel");
        }
        if (dropped)
            QTest::ignoreMessage(QtWarningMsg,
                                 "VPN: the panel does not know the tunnel found at start-up; taking it down");
        makeService(false);
        m_rig->backend.foundStage = WireGuardStage::connected;
        m_rig->backend.linkUp = true;
        waitForTask(m_rig->service.initialize());
        QVERIFY(panel().waitForRequests(1));
        // The panel counts the request before the service has handled the answer, so the stop
        // needs this time to run.
        settle();
        QCOMPARE(m_rig->backend.disconnectCalls, dropped ? 1 : 0);
        QCOMPARE(m_rig->backend.linkUp, !dropped);
        QCOMPARE(m_rig->service.clocksRunning(), !dropped);
        QCOMPARE(m_rig->service.currentStage(), dropped ? VpnStage::disconnected : VpnStage::connected);
        // Only the first heartbeat checks the session: a later 401 leaves the tunnel to the sign-out.
        if (!dropped) {
            panel().on(u"POST"_s, Heartbeat, FakeReply::json(401, Json{{"message", "gone"}}));
            QTest::ignoreMessage(QtWarningMsg, "VPN: heartbeat failed gone");
            // This holds in the 503 row too: the first heartbeat uses up the check even when it
            // brings no verdict on the tunnel.
            m_rig->clock.advance(60s);
            QTRY_COMPARE(panel().count(u"POST"_s, Heartbeat), 2);
            settle();
            QCOMPARE(m_rig->backend.disconnectCalls, 0);
            QVERIFY(m_rig->service.clocksRunning());
        }
    }

    // The panel drops a tunnel that stopped beating (after a suspend, say): a heartbeat answered 404
    // takes the link down and says so, instead of showing "Connected" over a peer the exit has dropped.
    // Other failures (the panel's trouble, the network) leave the tunnel alone.
    void heartbeatOfAnEndedSession_data()
    {
        QTest::addColumn<int>("heartbeatStatus");
        QTest::addColumn<bool>("ended");
        QTest::newRow("ended by the panel") << 404 << true;
        QTest::newRow("panel trouble") << 503 << false;
        QTest::newRow("rate limited") << 429 << false;
    }

    void heartbeatOfAnEndedSession()
    {
        QFETCH(int, heartbeatStatus);
        QFETCH(bool, ended);
        connectOk();
        // The heartbeat sent at connect must be answered before the reply is changed. Otherwise it
        // could receive the failure meant for the one a minute later.
        QVERIFY(panel().waitForRequests(2));
        settle();
        QSignalSpy endings(&m_rig->service, &VpnService::sessionEnded);
        panel().on(u"POST"_s, Heartbeat, FakeReply::json(heartbeatStatus, Json{{"message", "no tunnel"}}));
        QTest::ignoreMessage(QtWarningMsg, "VPN: heartbeat failed no tunnel");
        if (ended)
            QTest::ignoreMessage(QtWarningMsg, "VPN: the panel ended this session; taking the link down");
        m_rig->clock.advance(60s);
        QTRY_COMPARE(panel().count(u"POST"_s, Heartbeat), 2);
        settle();
        QCOMPARE(m_rig->backend.disconnectCalls, ended ? 1 : 0);
        QCOMPARE(m_rig->backend.linkUp, !ended);
        QCOMPARE(m_rig->service.clocksRunning(), !ended);
        QCOMPARE(m_rig->service.currentStage(), ended ? VpnStage::disconnected : VpnStage::connected);
        QCOMPARE(bool(m_rig->service.currentSession()), !ended);
        // The signal is emitted just for an end the user did not ask for; the other failures must
        // stay silent.
        QCOMPARE(endings.size(), ended ? 1 : 0);
        if (ended)
            QCOMPARE(endings.first().first().toString(),
                     u"The server ended this session. Connect again to continue."_s);
        // The panel has ended the tunnel itself: nothing to release.
        QCOMPARE(panel().count(u"DELETE"_s, Tunnel), 0);
    }

    void initializeFailureIsSwallowed()
    {
        makeService(false);
        m_rig->backend.initializeFails = true;
        QTest::ignoreMessage(QtWarningMsg, "VPN: engine initialization failed no tunnel tools");
        // The failure shows only as a warning and an engine that is not ready. Nothing is thrown,
        // so start-up can go on, and a later connect tries again.
        waitForTask(m_rig->service.initialize());
        QVERIFY(!m_rig->service.engineReady());
        QVERIFY(m_stages.isEmpty());
    }

    void heartbeatFailureKeepsTheClocks()
    {
        // Set before connecting, because the first heartbeat goes out as the tunnel comes up.
        panel().on(u"POST"_s, Heartbeat, FakeReply::json(500, Json{{"message", "busy"}}));
        QTest::ignoreMessage(QtWarningMsg, "VPN: heartbeat failed busy");
        connectOk();
        QVERIFY(panel().waitForRequests(2));
        settle();
        m_rig->clock.advance(1s);
        QVERIFY(m_rig->service.clocksRunning());
        QCOMPARE(m_statuses.last().duration(), u"00:00:01"_s);
    }

    void stagesOfConnectDoNotStopRunningClocks()
    {
        connectOk();
        // A second attempt fails in the helper while the first tunnel runs: its own `error` leaves the
        // clocks alone, and the first tunnel, which it did not bring up, stays up with them.
        m_rig->backend.start = FakeTunnelBackend::Start::FailsInHelper;
        QSignalSpy statuses(&m_rig->service, &VpnService::statusStream);
        bool stoppedOnError = false;
        // Looks at the clocks at the moment of the error stage. Checked only afterwards, clocks
        // that stopped and started again would go unnoticed.
        QObject::connect(&m_rig->service, &VpnService::stageStream, &m_rig->service, [&](VpnStage stage) {
            if (stage == VpnStage::error)
                stoppedOnError = !m_rig->service.clocksRunning();
        });
        QVERIFY(refusalOf(server("de-1")));
        QVERIFY(!stoppedOnError);
        QVERIFY(m_rig->service.clocksRunning());
        QCOMPARE(m_rig->backend.disconnectCalls, 0);
        QVERIFY(m_rig->service.currentSession());
        settle();
        // A release goes to one fixed path with an empty body. Sent for the failed attempt, it
        // could take away the tunnel that is still running.
        QCOMPARE(panel().count(u"DELETE"_s, Tunnel), 0);
    }

    // What lifts the leak block and what keeps it, for a configuration that carries all traffic.
    void leakBlockFollowsWhatEndedTheLink_data()
    {
        QTest::addColumn<QString>("event");
        // The service's setting: whether the block stays when the link ends without the user
        // asking for it.
        QTest::addColumn<bool>("blockOnDrop");
        QTest::addColumn<VpnStage>("stage");
        QTest::addColumn<bool>("blocked");

        QTest::newRow("user's disconnect") << u"disconnect"_s << true << VpnStage::disconnected << false;
        QTest::newRow("location switch") << u"switch"_s << true << VpnStage::connected << true;
        QTest::newRow("link gone, kept") << u"link gone"_s << true << VpnStage::blocked << true;
        QTest::newRow("link gone, lifted") << u"link gone"_s << false << VpnStage::disconnected << false;
        QTest::newRow("panel ended, kept") << u"panel ended"_s << true << VpnStage::blocked << true;
        QTest::newRow("panel ended, lifted") << u"panel ended"_s << false << VpnStage::disconnected << false;
        QTest::newRow("disconnect when blocked")
            << u"disconnect blocked"_s << true << VpnStage::disconnected << false;
        QTest::newRow("reconnect when blocked")
            << u"reconnect blocked"_s << true << VpnStage::connected << true;
        QTest::newRow("failed reconnect when blocked")
            << u"failed reconnect blocked"_s << true << VpnStage::blocked << true;
    }
    void leakBlockFollowsWhatEndedTheLink()
    {
        QFETCH(QString, event);
        QFETCH(bool, blockOnDrop);
        QFETCH(VpnStage, stage);
        QFETCH(bool, blocked);
        Json full = sessionJson();
        full["config"] = "[Interface]\nPrivateKey = x\n[Peer]\nPublicKey = y\nAllowedIPs = 0.0.0.0/0\n"
                         "Endpoint = 198.51.100.7:51820\n";
        panel().on(u"POST"_s, Tunnel, FakeReply::json(201, Json{{"data", full}}));
        m_rig->service.setBlockOnDrop(blockOnDrop);
        connectOk();
        // The block goes up together with the tunnel and not first when the link drops, which
        // would leave a gap.
        QVERIFY(m_rig->backend.block);
        QVERIFY(panel().waitForRequests(2));
        settle();

        // Brings the service to blocked through a lost link. It waits for that stage, so it suits
        // only rows with blockOnDrop set, as the three that use it have.
        const auto loseTheLink = [this] {
            QTest::ignoreMessage(QtWarningMsg, "VPN: the tunnel link is gone");
            m_rig->backend.linkUp = false;
            m_rig->clock.advance(1s);
            QTRY_COMPARE(m_rig->service.currentStage(), VpnStage::blocked);
        };
        if (event == u"disconnect") {
            QVERIFY(waitForTask(m_rig->service.disconnect()).down);
            // A disconnect without an argument is the user's own and takes the block away with the
            // link.
            QCOMPARE(m_rig->backend.stops, QList{TunnelStop::LiftBlock});
        } else if (event == u"switch") {
            // With KeepBlock the traffic stays held between the old tunnel and the next, so
            // nothing leaves outside a tunnel during the switch.
            QVERIFY(waitForTask(m_rig->service.disconnect(TunnelStop::KeepBlock)).down);
            QVERIFY(m_rig->backend.block);
            connectOk();
        } else if (event == u"link gone") {
            // Written out instead of using loseTheLink, because the stage to wait for depends on
            // the row.
            QTest::ignoreMessage(QtWarningMsg, "VPN: the tunnel link is gone");
            m_rig->backend.linkUp = false;
            m_rig->clock.advance(1s);
            QTRY_COMPARE(m_rig->service.currentStage(), stage);
            QTRY_COMPARE(panel().count(u"DELETE"_s, Tunnel), 1);
        } else if (event == u"panel ended") {
            panel().on(u"POST"_s, Heartbeat, FakeReply::json(404, Json{{"message", "no tunnel"}}));
            QTest::ignoreMessage(QtWarningMsg, "VPN: heartbeat failed no tunnel");
            QTest::ignoreMessage(QtWarningMsg, "VPN: the panel ended this session; taking the link down");
            QSignalSpy endings(&m_rig->service, &VpnService::sessionEnded);
            m_rig->clock.advance(60s);
            QTRY_COMPARE(endings.size(), 1);
            // The stop itself keeps the block in both rows. Whether it is lifted afterwards
            // depends on blockOnDrop, as the final check of the block shows.
            QCOMPARE(m_rig->backend.stops, QList{TunnelStop::KeepBlock});
        } else {
            loseTheLink();
            QVERIFY(!m_rig->service.clocksRunning());
            if (event == u"disconnect blocked") {
                QVERIFY(waitForTask(m_rig->service.disconnect()).down);
                // No link to stop: only the block goes.
                QCOMPARE(m_rig->backend.stops, QList<TunnelStop>{});
                QCOMPARE(m_rig->backend.unblockCalls, 1);
            } else if (event == u"reconnect blocked") {
                connectOk();
            } else {
                // The attempt fails, but the block was there before it. The service must return to
                // blocked instead of ending in the error stage and opening the traffic.
                m_rig->backend.start = FakeTunnelBackend::Start::FailsInHelper;
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"VPN: engine refused to start"_s));
                QVERIFY(refusalOf(server("de-1")));
            }
        }
        // The block may change after the last awaited event, so the common checks wait until work
        // has settled.
        settle();
        QCOMPARE(m_rig->service.currentStage(), stage);
        QCOMPARE(m_rig->backend.block, blocked);
    }

    // A block a killed client left behind, with no link: the next start shows it and offers the way out.
    void blockLeftByAnEarlierRunShowsAtStart()
    {
        m_rig.reset();
        makeService(false);
        // Set before initialize, which looks for a block as well as for a link.
        m_rig->backend.block = true;
        waitForTask(m_rig->service.initialize());
        QCOMPARE(m_rig->service.currentStage(), VpnStage::blocked);
        QVERIFY(!m_rig->service.clocksRunning());
        // down is true although there was no link to stop: lifting the block completes the
        // disconnect.
        QVERIFY(waitForTask(m_rig->service.disconnect()).down);
        QCOMPARE(m_rig->service.currentStage(), VpnStage::disconnected);
        QVERIFY(!m_rig->backend.block);

        // Leaving (a sign-out, quitting) from `blocked` lifts the block too.
        makeService(false);
        m_rig->backend.block = true;
        waitForTask(m_rig->service.initialize());
        QCOMPARE(m_rig->service.currentStage(), VpnStage::blocked);
        VpnTunnelControl control(&m_rig->service);
        // blocked counts as connected here, so a caller that disconnects only when connected still
        // reaches the lifting of the block.
        QVERIFY(waitForTask(control.isConnected()));
        waitForTask(control.disconnect());
        QCOMPARE(m_rig->service.currentStage(), VpnStage::disconnected);
        QVERIFY(!m_rig->backend.block);

        // A block that cannot be lifted stays, and says so.
        m_rig.reset();
        makeService(false);
        m_rig->backend.block = true;
        m_rig->backend.unblockFails = true;
        waitForTask(m_rig->service.initialize());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"could not lift the leak block"_s));
        const VpnDisconnectResult kept = waitForTask(m_rig->service.disconnect());
        // A block that remains counts as not down, even without a link, so the caller cannot take
        // the traffic for free again.
        QVERIFY(!kept.down);
        QCOMPARE(kept.message, VpnService::BlockNotLifted);
        QCOMPARE(m_rig->service.currentStage(), VpnStage::blocked);
    }
};

// A core application is enough: the tests need its event loop for requests and timers, but no
// display.
QTEST_GUILESS_MAIN(TestVpnService)
#include "tst_vpn_service.moc"
