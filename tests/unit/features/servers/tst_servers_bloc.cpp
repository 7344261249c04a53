// The servers controller over the real catalogue chain (use cases, repository, data sources, fake
// panel, scratch store) and the VPN service's link test: loading, the default location's precedence,
// the user's choice and the remembered location at start-up.

#include "app/init_service_locator.h"
#include "core/constants/store_keys.h"
#include "core/registry/service_locator.h"
#include "core/services/analytics/telemetry_service.h"
#include "core/services/vpn/vpn_service.h"
#include "core/store/session_store.h"
#include "core/utils/wait_for.h"
#include "features/servers/presentation/servers_bloc.h"
#include "support/json_compare.h"
#include "support/panel_fixture.h"
#include "support/test_api_client.h"
#include "support/vpn_service_rig.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Drives the servers controller through its events and checks the state it publishes, with HTTP
// answered by a fake panel and the link state set on a rigged VPN service. Each test awaits one
// event or session change at a time and then reads state(), so most checks need no polling; the
// exception is the reload that the controller starts by itself when the account changes. The
// fixture, the registrations, the client, the rig and the controller are built in that order and
// released from the controller backwards. What has to survive a new controller goes through the
// local store, which is how a restart is imitated.
const QString Servers = u"/api/v1/servers"_s;
const QString Recommended = u"/api/v1/servers/recommended"_s;

// The name equals the id, so a tie broken by name can be read off the ids. The country code is DE
// for every entry, even "jp-1", and the telemetry check relies on that.
Json serverJson(const char *id, int load = 0, bool locked = false)
{
    return Json{
        {"id", id}, {"name", id}, {"country", {{"code", "DE"}}}, {"loadPercent", load}, {"locked", locked}};
}

// Builds the list with VpnServerEntity::fromJson, so a table row can carry its servers as plain
// JSON text. It keeps the order of the array, and an empty array gives an empty list.
QList<VpnServerEntity> entities(const Json &list)
{
    QList<VpnServerEntity> out;
    for (const Json &item : list)
        out.append(VpnServerEntity::fromJson(item));
    return out;
}

QStringList ids(const QList<VpnServerEntity> &servers)
{
    QStringList out;
    for (const VpnServerEntity &server : servers)
        out.append(server.id());
    return out;
}

} // namespace

class TestServersBloc : public QObject
{
    Q_OBJECT

    std::unique_ptr<PanelFixture> m_fixture;
    // The controller is constructed on this rig's service, so the rig must be created before it
    // and outlive it.
    std::unique_ptr<VpnServiceRig<>> m_rig;
    // Held by pointer so that connectedServer() can swap in a second controller over the same
    // store and service.
    std::unique_ptr<ServersBloc> m_bloc;

    FakePanel &panel() { return m_fixture->panel(); }
    // Blocks until the event's task has finished, so the caller may check the state on the very
    // next line. Work that the controller starts outside an event is not covered by this wait and
    // has to be polled for.
    void run(ServersEvent event) { waitForTask(m_bloc->handle(std::move(event))); }
    QString selectedId() const
    {
        return m_bloc->state().selectedServer ? m_bloc->state().selectedServer->id() : u"<none>"_s;
    }

private Q_SLOTS:
    void init()
    {
        // Must come first: panel() dereferences this pointer, and the client set up below needs
        // the panel's address.
        m_fixture = std::make_unique<PanelFixture>();
        // The program's registrations, with the client pointed at the fake panel.
        initServiceLocator();
        useTestApiClient(panel().baseUrl());
        m_rig = std::make_unique<VpnServiceRig<>>(u"test/servers_stats"_s);
        m_bloc = std::make_unique<ServersBloc>(m_rig->service, SessionStore::instance());
    }

    void cleanup()
    {
        // The controller goes first because it was built on the rig's service; the fixture, which
        // everything else was set up on, goes last.
        m_bloc.reset();
        m_rig.reset();
        m_fixture.reset();
    }

    void getVpnServers_data()
    {
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<bool>("localCopy");
        QTest::addColumn<Status>("status");
        QTest::addColumn<QStringList>("list");
        // Here "b" has load 50 and "a" has load 10, so sorting by either name or load would give
        // a, b. Expecting b, a shows that the list is published as received.
        QTest::newRow("loaded, panel order")
            << 200 << false << Status::Success << QStringList{u"b"_s, u"a"_s};
        // With a kept copy a 503 still ends in Success, so the state does not tell the user that
        // the list is an old one.
        QTest::newRow("panel down, local copy") << 503 << true << Status::Success << QStringList{u"old"_s};
        QTest::newRow("panel down, nothing kept") << 503 << false << Status::Error << QStringList{};
    }

    void getVpnServers()
    {
        QFETCH(int, httpStatus);
        QFETCH(bool, localCopy);
        QFETCH(Status, status);
        QFETCH(QStringList, list);
        if (localCopy)
            waitForTask(Store::box().put(QString::fromLatin1(StoreKeys::Servers),
                                         StoreValue(u"[{\"id\":\"old\"}]"_s)));
        panel().on(u"GET"_s, Servers,
                   httpStatus == 200 ? FakeReply::json(
                       200, Json{{"data", Json::array({serverJson("b", 50), serverJson("a", 10)})}})
                                     : FakeReply::json(httpStatus, Json{{"message", "Maintenance"}}));
        // The last status alone would hide the loading step, so the status is recorded at every
        // change and the first one must be Loading.
        QList<Status> seen;
        QObject::connect(m_bloc.get(), &ServersBloc::stateChanged, m_bloc.get(),
                         [&] { seen.append(m_bloc->state().status); });
        run(GetVpnServers{});
        QCOMPARE(seen.first(), Status::Loading);
        QCOMPARE(m_bloc->state().status, status);
        if (status == Status::Error) {
            // The panel's own message text reaches the state, and no list is set: the optional
            // stays empty, which differs from a loaded list with no entries.
            QCOMPARE(m_bloc->state().message, u"Maintenance"_s);
            QVERIFY(!m_bloc->state().vpnServers);
        } else {
            QCOMPARE(ids(*m_bloc->state().vpnServers), list);
        }
        // Loading never picks a location by itself; a default is chosen only when DefaultServer is
        // handled.
        QVERIFY(!m_bloc->state().selectedServer);
    }

    void defaultServer_data()
    {
        QTest::addColumn<int>("recommendationStatus");
        QTest::addColumn<QString>("recommendation");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("selected");
        // Alpha has the lowest load, 5, but is locked, so it is passed over. Charlie and Bravo tie
        // at 40 with Charlie given first, so the name has to decide, and Bravo wins.
        const QString abc = QString::fromStdString(
            Json::array({serverJson("Alpha", 5, true), serverJson("Charlie", 40), serverJson("Bravo", 40)})
                .dump());
        // "jp-1" is locked, has load 90 and is not in the given list, yet it is selected: none of
        // the rules for choosing from the list apply to a recommendation.
        QTest::newRow("locked recommendation taken as sent")
            << 200 << QString::fromStdString(serverJson("jp-1", 90, true).dump()) << abc << u"jp-1"_s;
        QTest::newRow("no recommendation: catalogue order") << 200 << u"{}"_s << abc << u"Bravo"_s;
        // The failure leaves no trace in the state: the choice falls back to the list as if the
        // panel had recommended nothing, and the message stays empty.
        QTest::newRow("failed recommendation is silent") << 500 << u"{}"_s << abc << u"Bravo"_s;
        QTest::newRow("nothing to choose from") << 200 << u"{}"_s << u"[]"_s << u"<none>"_s;
    }

    void defaultServer()
    {
        QFETCH(int, recommendationStatus);
        QFETCH(QString, recommendation);
        QFETCH(QString, list);
        QFETCH(QString, selected);
        panel().on(u"GET"_s, Recommended,
                   FakeReply::json(recommendationStatus, Json{{"data", parseJson(recommendation)}}));
        const QList<VpnServerEntity> given = entities(parseJson(list));
        QSignalSpy changes(m_bloc.get(), &ServersBloc::stateChanged);
        run(DefaultServer{given});
        QCOMPARE(selectedId(), selected);
        // A found default causes exactly one change signal. With an empty list and no
        // recommendation there is nothing to publish, so no signal is expected.
        QCOMPARE(changes.size(), selected == u"<none>"_s ? 0 : 1);
        // Only the selection changes: no status, no message, and the given list keeps its order.
        QCOMPARE(m_bloc->state().status, Status::Initial);
        QVERIFY(!m_bloc->state().message);
        QCOMPARE(ids(given), ids(entities(parseJson(list))));
    }

    void selectServerRecordsTheChoice()
    {
        // One event has two effects, checked in turn: the selection in the state and one queued
        // telemetry record.
        run(SelectServer{VpnServerEntity::fromJson(serverJson("de-2"))});
        QCOMPARE(selectedId(), u"de-2"_s);
        const QList<Json> queued = TelemetryService::instance().queue();
        QCOMPARE(queued.size(), 1);
        QCOMPARE(QString::fromStdString(queued.first()["name"].get<std::string>()), u"servers.selected"_s);
        // The whole object is compared, so adding any further property to the record, such as the
        // server's name, fails here.
        QCOMPARE_JSON(queued.first()["properties"], (Json{{"serverId", "de-2"}, {"country", "DE"}}));
    }

    void connectedServer_data()
    {
        QTest::addColumn<bool>("linkUp");
        QTest::addColumn<bool>("remembered");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<Status>("status");
        QTest::newRow("tunnel down: remembered location unused")
            << false << true << u"<none>"_s << Status::Initial;
        QTest::newRow("tunnel up: remembered location restored")
            << true << true << u"de-7"_s << Status::Success;
        // A live tunnel with no record still ends in Success, so Success does not imply that a
        // server is selected.
        QTest::newRow("tunnel up, nothing remembered") << true << false << u"<none>"_s << Status::Success;
    }

    void connectedServer()
    {
        QFETCH(bool, linkUp);
        QFETCH(bool, remembered);
        QFETCH(QString, selected);
        QFETCH(Status, status);
        // The record is written through the first controller, so the one created below can learn
        // of "de-7" only from outside that object.
        if (remembered)
            run(SaveConnectedServer{VpnServerEntity::fromJson(serverJson("de-7"))});
        // Saving sets Success by itself. Without the replacement below, the status check at the
        // end could pass on this leftover value.
        QCOMPARE(m_bloc->state().status, remembered ? Status::Success : Status::Initial);
        m_bloc =
            std::make_unique<ServersBloc>(m_rig->service, SessionStore::instance()); // as after a restart
        // Must be set before the event is handled, since that is when the controller asks the
        // service about the link.
        m_rig->backend.linkUp = linkUp;
        QSignalSpy changes(m_bloc.get(), &ServersBloc::stateChanged);
        run(GetConnectedServer{});
        QCOMPARE(selectedId(), selected);
        QCOMPARE(m_bloc->state().status, status);
        // When the link is down the controller emits nothing at all. When it is up there is at
        // least one change, even with nothing remembered, because the status moves to Success.
        QCOMPARE(changes.isEmpty(), !linkUp);
    }

    void connectionCheckFailureChangesNothing()
    {
        m_rig->backend.isConnectedFails = true;
        QSignalSpy changes(m_bloc.get(), &ServersBloc::stateChanged);
        // Has to be registered before the event runs. It also acts as a check: Qt Test fails the
        // test if the expected warning never arrives. The failure is therefore logged and not
        // shown in the state.
        QTest::ignoreMessage(QtWarningMsg, "Servers: connection check failed ip is missing");
        run(GetConnectedServer{});
        QVERIFY(changes.isEmpty());
    }

    // A purchase (or any change of entitlements) unlocks locations without a restart; another account
    // in the same run never sees the first one's list or choice.
    void catalogueFollowsTheAccount()
    {
        // Kept as a variable because the same record, still with id 7, is saved again with
        // entitlements added: the account stays the same and only its rights change.
        Json user{{"id", 7}, {"email", "ada@example.test"}};
        waitForTask(SessionStore::instance().saveSession(u"tok"_s, std::nullopt, user));
        panel().on(u"GET"_s, Servers,
                   FakeReply::json(
                       200, Json{{"data", Json::array({serverJson("de-1"), serverJson("jp-1", 5, true)})}}));
        run(GetVpnServers{});
        // The chosen entity is built apart from the loaded list, so the later update of the
        // selection has to match it by its data and not by object.
        run(SelectServer{entities(Json::array({serverJson("jp-1", 5, true)})).first()});
        QVERIFY(m_bloc->state().selectedServer->locked());

        // Paid: the profile is read again with premium, and the panel now unlocks Tokyo.
        panel().on(
            u"GET"_s, Servers,
            FakeReply::json(200, Json{{"data", Json::array({serverJson("de-1"), serverJson("jp-1", 5)})}}));
        user["entitlements"] = {{"premium", true}};
        waitForTask(SessionStore::instance().saveUser(user));
        // No event is sent here. Saving the changed user makes the controller reload by itself, so
        // the count is polled until it reaches 2: the first load plus this reload.
        QTRY_COMPARE(panel().count(u"GET"_s, Servers), 2);
        // The panel counts a request before its answer has been processed, so the unlocked entry
        // needs a wait of its own. The old list must stay in place meanwhile, as it is
        // dereferenced on each try.
        QTRY_VERIFY(!m_bloc->state().vpnServers->at(1).locked());
        QCOMPARE(selectedId(), u"jp-1"_s);
        // The selection keeps its id but now holds the fresh entry. If the old entity were kept,
        // the location would still look locked after the purchase.
        QVERIFY(!m_bloc->state().selectedServer->locked());

        // The same record saved again is no change: no reload.
        waitForTask(SessionStore::instance().saveUser(user));
        // Nothing can be waited for when no request is expected, so the event loop runs for a
        // short while to let an unwanted reload show itself.
        QTest::qWait(30);
        QCOMPARE(panel().count(u"GET"_s, Servers), 2);

        // Signed out: list and choice are gone.
        waitForTask(SessionStore::instance().clear());
        // Checked without polling: the state must already be reset when the awaited clear()
        // returns.
        QVERIFY(!m_bloc->state().vpnServers);
        QCOMPARE(selectedId(), u"<none>"_s);
        QCOMPARE(m_bloc->state().status, Status::Initial);

        // Another account signs in over a loaded list (no sign-out between): nothing carries over either.
        waitForTask(SessionStore::instance().saveSession(u"tok"_s, std::nullopt, user));
        run(GetVpnServers{});
        // A list and a choice must both be present before the switch from id 7 to id 8, or the
        // checks below would pass without proving anything.
        run(SelectServer{m_bloc->state().vpnServers->first()});
        waitForTask(SessionStore::instance().saveSession(u"tok2"_s, std::nullopt,
                                                         Json{{"id", 8}, {"email", "bob@example.test"}}));
        QVERIFY(!m_bloc->state().vpnServers);
        QCOMPARE(selectedId(), u"<none>"_s);
    }
};

// Runs on QCoreApplication, which supplies the event loop for tasks, sockets and signals without
// needing a display.
QTEST_GUILESS_MAIN(TestServersBloc)
#include "tst_servers_bloc.moc"
