// The location lists of the home panel and the servers page over the real servers controller (fake
// panel, scratch store, VPN service on a scripted engine): the list model's rows and tones, "Top
// locations", the search, what each list shows for the controller's status, the default location after a
// load, and a tap that switches the tunnel (or only opens the premium gate).

#include "core/constants/store_keys.h"
#include "core/helpers/toast_model.h"
#include "core/registry/service_locator.h"
#include "core/services/bootstrap/bootstrap_service.h"
#include "core/store/session_store.h"
#include "core/utils/wait_for.h"
#include "features/home/presentation/home_bloc.h"
#include "features/home/presentation/locations_panel.h"
#include "features/servers/presentation/server_chips.h"
#include "features/servers/presentation/server_list_model.h"
#include "features/servers/presentation/servers_bloc.h"
#include "features/servers/presentation/servers_screen.h"
#include "support/screen_rig.h"
#include "widgets/brand_style.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString Servers = u"/api/v1/servers"_s;
const QString Recommended = u"/api/v1/servers/recommended"_s;
const QString Tunnel = u"/api/v1/vpn/tunnel"_s;

Json location(const char *id, int load, const char *city = nullptr, bool locked = false,
              const char *name = nullptr)
{
    Json server{{"id", id},
                {"name", name ? name : id},
                {"country", {{"code", "DE"}, {"name", "Germany"}, {"flag", "DE"}}},
                {"loadPercent", load},
                {"locked", locked}};
    if (city)
        server["city"] = city;
    return server;
}

QStringList column(const QAbstractItemModel *model, int role)
{
    QStringList values;
    for (int row = 0; row < model->rowCount(); ++row)
        values << model->index(row, 0).data(role).toString();
    return values;
}

} // namespace

class TestLocationLists : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScreenRig> m_rig;
    HomeBloc *m_home = nullptr;
    ServersBloc *m_servers = nullptr;

    FakePanel &panel() { return m_rig->panel(); }
    QStringList &navigation() { return m_rig->navigation(); }

    void catalogue(const Json &list)
    {
        panel().on(u"GET"_s, Servers, FakeReply::json(200, Json{{"data", list}}));
    }
    void load() { waitForTask(m_servers->handle(GetVpnServers{})); }
    QString selectedId() const
    {
        return m_servers->state().selectedServer ? m_servers->state().selectedServer->id() : u"<none>"_s;
    }

private Q_SLOTS:
    void init()
    {
        m_rig = std::make_unique<ScreenRig>(u"test/location_lists_stats"_s);
        m_home = &m_rig->home();
        m_servers = &m_rig->servers();
        panel().on(u"GET"_s, Recommended, FakeReply::json(200, Json{{"data", Json::object()}}));
        panel().on(u"POST"_s, Tunnel, FakeReply::json(503, Json{{"message", "Busy."}}));
        panel().on(u"DELETE"_s, Tunnel, FakeReply::json(200, Json{{"data", Json::object()}}));
        panel().on(u"GET"_s, u"/api/v1/bootstrap"_s,
                   FakeReply::json(200, Json{{"monetization", {{"mode", "free"}}}}));
        waitForTask(BootstrapService::instance().refresh());
    }

    void cleanup() { m_rig.reset(); }

    void loadTones_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("tone");
        QTest::newRow("59") << 59 << int(ChipTone::Accent);
        QTest::newRow("60") << 60 << int(ChipTone::Warn);
        QTest::newRow("84") << 84 << int(ChipTone::Warn);
        QTest::newRow("85") << 85 << int(ChipTone::Danger);
    }

    void loadTones()
    {
        QFETCH(int, percent);
        QFETCH(int, tone);
        catalogue(Json::array({location("a", percent)}));
        load();
        ServerListModel model(*m_servers);
        QCOMPARE(model.index(0, 0).data(ServerListModel::LoadToneRole).toInt(), tone);
        QCOMPARE(model.index(0, 0).data(ServerListModel::LoadLabelRole).toString(),
                 u"%1% load"_s.arg(percent));
        QCOMPARE(ServerChips::loadTone(percent), tone);
    }

    void rowsFollowTheController()
    {
        Json unnamed = location("fr-1", 20, nullptr, false, "");
        unnamed["country"] = {{"code", "FR"}, {"name", "France"}};
        catalogue(
            Json::array({location("de-1", 40, "Frankfurt"), unnamed, location("jp-1", 5, nullptr, true)}));
        ServerListModel model(*m_servers);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QCOMPARE(model.rowCount(), 0);
        load();
        QCOMPARE(resets.size(), 1);
        // The panel's order; the country name stands in for an empty name, and a tile shows the location
        // only when it says more than the title.
        QCOMPARE(column(&model, ServerListModel::TitleRole),
                 (QStringList{u"de-1"_s, u"France"_s, u"jp-1"_s}));
        QCOMPARE(column(&model, ServerListModel::LocationRole),
                 (QStringList{u"Frankfurt, Germany"_s, u"France"_s, u"Germany"_s}));
        QCOMPARE(column(&model, ServerListModel::ShowsLocationRole),
                 (QStringList{u"true"_s, u"false"_s, u"true"_s}));
        QCOMPARE(column(&model, ServerListModel::FlagAssetRole),
                 (QStringList{u"assets/flags/de.png"_s, u"assets/flags/fr.png"_s, u"assets/flags/de.png"_s}));
        QCOMPARE(column(&model, ServerListModel::ChipRole),
                 (QStringList{QString(), QString(), u"Premium"_s}));

        // A selection changes only the rows it concerns; a locked tile says "Premium" even when selected.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        m_servers->selectServer(model.index(0, 0).data(ServerListModel::ServerRole));
        QTRY_COMPARE(selectedId(), u"de-1"_s);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(column(&model, ServerListModel::ChipRole),
                 (QStringList{u"Selected"_s, QString(), u"Premium"_s}));
        QCOMPARE(model.index(0, 0).data(ServerListModel::ChipToneRole).toInt(), int(ChipTone::Accent));
        // What a screen reader says: the place (and the lock), then the selection and the load.
        QCOMPARE(column(&model, ServerListModel::SpokenRole),
                 (QStringList{u"Frankfurt, Germany"_s, u"France"_s, u"Germany, premium"_s}));
        QCOMPARE(column(&model, ServerListModel::SpokenDetailRole),
                 (QStringList{u"Selected, 40% load"_s, u"20% load"_s, u"5% load"_s}));
        waitForTask(m_servers->handle(SelectServer{model.serverAt(2)}));
        QCOMPARE(changed.size(), 3);
        QCOMPARE(column(&model, ServerListModel::SelectedRole),
                 (QStringList{u"false"_s, u"false"_s, u"true"_s}));
        QCOMPARE(column(&model, ServerListModel::ChipRole),
                 (QStringList{QString(), QString(), u"Premium"_s}));
        QCOMPARE(model.index(2, 0).data(ServerListModel::ChipToneRole).toInt(), int(ChipTone::Warn));
        QCOMPARE(resets.size(), 1);
    }

    void topLocations_data()
    {
        QTest::addColumn<QList<int>>("loads");
        QTest::addColumn<QStringList>("top");
        QTest::newRow("three lowest, equal loads in list order")
            << QList<int>{50, 10, 30, 10, 90} << QStringList{u"s1"_s, u"s3"_s, u"s2"_s};
        QTest::newRow("a short list") << QList<int>{70, 20} << QStringList{u"s1"_s, u"s0"_s};
    }

    void topLocations()
    {
        QFETCH(QList<int>, loads);
        QFETCH(QStringList, top);
        Json list = Json::array();
        for (int i = 0; i < loads.size(); ++i)
            list.push_back(
                location(QStringLiteral("s%1").arg(i).toLatin1().constData(), loads.at(i), nullptr, i == 1));
        catalogue(list);
        LocationsPanel panelController(*m_servers, m_rig->flow());
        load();
        QCOMPARE(column(panelController.topLocations(), ServerListModel::IdRole), top);
        QVERIFY(panelController.showsTopLocations());
        QCOMPARE(panelController.locations()->rowCount(), loads.size());
    }

    void search_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("empty shows all") << u"  "_s << QStringList{u"n1"_s, u"n2"_s, u"n3"_s};
        QTest::newRow("a city only, trimmed and any case") << u"  FRANKF "_s << QStringList{u"n1"_s};
        QTest::newRow("the country") << u"japan"_s << QStringList{u"n3"_s};
        QTest::newRow("the name") << u"Edge"_s << QStringList{u"n2"_s};
        QTest::newRow("nothing") << u"zurich"_s << QStringList{};
    }

    void search()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        Json tokyo = location("n3", 30, "Tokyo", false, "Node 3");
        tokyo["country"] = {{"code", "JP"}, {"name", "Japan"}};
        catalogue(Json::array({location("n1", 10, "Frankfurt", false, "Node 1"),
                               location("n2", 20, nullptr, false, "Edge 2"), tokyo}));
        LocationsPanel panelController(*m_servers, m_rig->flow());
        load();
        panelController.setQuery(typed);
        QCOMPARE(panelController.query(), typed.trimmed().toLower());
        QCOMPARE(column(panelController.locations(), ServerListModel::IdRole), found);
        QCOMPARE(panelController.noResults(), found.isEmpty());
        // "Top locations" is there only while no query is typed.
        QCOMPARE(panelController.showsTopLocations(), typed.trimmed().isEmpty());
    }

    void panelFollowsTheControllerStatus()
    {
        panel().on(u"GET"_s, Servers, FakeReply::json(503, Json{{"message", "Catalogue offline."}}));
        LocationsPanel panelController(*m_servers, m_rig->flow());
        QCOMPARE(panelController.failed(), true); // nothing loaded yet
        QCOMPARE(panelController.errorMessage(), u"Something went wrong"_s);
        m_servers->getVpnServers();
        QCOMPARE(panelController.loading(), true);
        QTRY_COMPARE(panelController.failed(), true);
        QCOMPARE(panelController.errorMessage(), u"Catalogue offline."_s);

        // The retry reloads; an empty catalogue reads "No locations found" and selects nothing.
        catalogue(Json::array());
        panelController.retry();
        QTRY_COMPARE(panelController.noResults(), true);
        QCOMPARE(panelController.showsTopLocations(), false);
        QTest::qWait(30);
        QCOMPARE(selectedId(), u"<none>"_s);
    }

    void defaultLocationAfterALoad()
    {
        catalogue(
            Json::array({location("busy", 70), location("quiet", 5, nullptr, true), location("calm", 20)}));
        LocationsPanel panelController(*m_servers, m_rig->flow());
        m_servers->getVpnServers();
        QTRY_COMPARE(selectedId(), u"calm"_s); // no recommendation: the first in catalogue order
        QCOMPARE(panel().count(u"GET"_s, Recommended), 1);

        // With a location selected, a reload asks for no default.
        m_servers->getVpnServers();
        QTRY_COMPARE(m_servers->state().status, Status::Success);
        QTest::qWait(30);
        QCOMPARE(panel().count(u"GET"_s, Recommended), 1);
    }

    void tapOnALocation_data()
    {
        QTest::addColumn<bool>("page");    // the servers page rather than the home panel
        QTest::addColumn<bool>("linkUp");  // a tunnel is up when the location is tapped
        QTest::addColumn<bool>("blocked"); // the link was lost and the leak block holds traffic
        QTest::newRow("home panel, no link") << false << false << false;
        QTest::newRow("servers page, no link") << true << false << false;
        QTest::newRow("home panel, blocked") << false << false << true;
        QTest::newRow("home panel, connected") << false << true << false;
        QTest::newRow("servers page, connected") << true << true << false;
    }

    void tapOnALocation()
    {
        QFETCH(bool, page);
        QFETCH(bool, linkUp);
        QFETCH(bool, blocked);
        catalogue(
            Json::array({location("de-1", 10), location("jp-1", 5, nullptr, true), location("fr-1", 20)}));
        load();
        if (linkUp)
            waitForTask(m_home->handle(TrackVpnStage{VpnStage::connected}));
        if (blocked)
            waitForTask(m_home->handle(TrackVpnStage{VpnStage::blocked}));
        std::unique_ptr<LocationsPanel> panelController;
        std::unique_ptr<ServersScreen> screen;
        if (page)
            screen = std::make_unique<ServersScreen>(*m_servers, m_rig->flow());
        else
            panelController = std::make_unique<LocationsPanel>(*m_servers, m_rig->flow());
        auto tap = [&](const QString &id) {
            const QAbstractItemModel *model = page ? screen->servers() : panelController->locations();
            for (int row = 0; row < model->rowCount(); ++row) {
                const QVariant server = model->index(row, 0).data(ServerListModel::ServerRole);
                if (server.value<VpnServerEntity>().id() == id)
                    page ? screen->connectTo(server) : panelController->connectTo(server);
            }
        };

        // Locked: only the gate (free mode: the toast); nothing reaches the controllers.
        tap(u"jp-1"_s);
        QCOMPARE(ToastModel::instance().toasts().constLast().title, u"Premium server"_s);
        QTest::qWait(30);
        QCOMPARE(selectedId(), u"<none>"_s);
        QCOMPARE(m_rig->vpn().backend.disconnectCalls, 0);
        QVERIFY(navigation().isEmpty());

        if (!linkUp) {
            // Nothing to take down: no privileged stop, and the connect starts at once.
            tap(u"de-1"_s);
            QCOMPARE(m_home->state().status, Status::Loading);
            QTRY_COMPARE(panel().count(u"POST"_s, Tunnel), 1);
            QCOMPARE(m_rig->vpn().backend.disconnectCalls, 0);
        } else {
            // A link is up: it goes down now and the connect follows a second later. A second tap
            // meanwhile replaces the waiting connect, so the last location tapped is the one connected to.
            QElapsedTimer sinceTap;
            sinceTap.start();
            tap(u"fr-1"_s);
            QTRY_COMPARE(m_rig->vpn().backend.disconnectCalls, 1);
            // A switch keeps the leak block between its stop and its connect.
            QCOMPARE(m_rig->vpn().backend.stops, QList{TunnelStop::KeepBlock});
            tap(u"de-1"_s);
            screen.reset(); // the delayed connect outlives the page
            panelController.reset();
            if (const qint64 early = 900 - sinceTap.elapsed(); early > 0) {
                QTest::qWait(int(early));
                QCOMPARE(panel().count(u"POST"_s, Tunnel), 0);
            }
            QTRY_COMPARE_WITH_TIMEOUT(panel().count(u"POST"_s, Tunnel), 1, 3000);
            QTest::qWait(1200);
            QCOMPARE(panel().count(u"POST"_s, Tunnel), 1);
        }
        QCOMPARE(selectedId(), u"de-1"_s);
        QTRY_VERIFY(Store::box().containsKey(QString::fromLatin1(StoreKeys::Server)));
        QCOMPARE(navigation(), page ? QStringList(linkUp ? 2 : 1, u"pop"_s) : QStringList{});
        QCOMPARE(QString::fromStdString(
                     panel().requests(u"POST"_s, Tunnel).first().json()["serverId"].get<std::string>()),
                 u"de-1"_s);
    }

    void serversPageStates()
    {
        // Opening with a list held sends no request.
        catalogue(Json::array({location("de-1", 10)}));
        load();
        {
            ServersScreen screen(*m_servers, m_rig->flow());
            QCOMPARE(panel().count(u"GET"_s, Servers), 1);
            QCOMPARE(screen.servers()->rowCount(), 1);
            QVERIFY(!screen.loading() && !screen.empty() && !screen.failed());
        }
        // Pull to refresh: an empty catalogue shows the empty view.
        ServersBloc fresh(m_rig->vpn().service, SessionStore::instance());
        catalogue(Json::array());
        ServersScreen screen(fresh, m_rig->flow());
        QCOMPARE(screen.loading(), true); // nothing held: it loads on opening
        QTRY_COMPARE(screen.empty(), true);
        panel().on(u"GET"_s, Servers, FakeReply::json(500, Json{{"message", "Broken."}}));
        screen.refresh();
        QTRY_COMPARE(screen.failed(), true);
        QCOMPARE(screen.errorMessage(), u"Broken."_s);
    }
};

QTEST_MAIN(TestLocationLists)
#include "tst_location_lists.moc"
