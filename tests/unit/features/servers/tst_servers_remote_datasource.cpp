// The catalogue fetch with its entity-tag cache and offline fallback, the recommendation, and the
// repository and use cases on top, through the real API client against the fake panel.

#include "core/constants/store_keys.h"
#include "core/network/api_client.h"
#include "core/registry/service_locator.h"
#include "core/utils/wait_for.h"
#include "features/servers/data/datasources/servers_local_datasource.h"
#include "features/servers/data/datasources/servers_remote_datasource.h"
#include "features/servers/data/repositories/servers_repositories_impl.h"
#include "features/servers/domain/usecases/get_connected_server_usecase.h"
#include "features/servers/domain/usecases/get_recommended_server_usecase.h"
#include "features/servers/domain/usecases/get_vpn_servers_usecase.h"
#include "features/servers/domain/usecases/save_connected_server_usecase.h"
#include "support/fake_panel.h"
#include "support/scratch_store.h"
#include "support/test_api_client.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Checks the remote servers data source against a fake panel and a scratch store, looking at the
// returned result, the requests the panel received and the records left behind. The list and its
// entity tag sit under separate keys: the tag is sent with the next request, and a 304 answer is
// served from the stored list. The two records must therefore stay in step, and several tests
// begin with only one of them or with a damaged one. The last test runs the same calls through the
// registry, the repository and the use cases.
const QString Servers = u"/api/v1/servers"_s;
const QString Recommended = u"/api/v1/servers/recommended"_s;
const QString ServersKey = QString::fromLatin1(StoreKeys::Servers);
const QString EtagKey = QString::fromLatin1(StoreKeys::ServersEtag);

// The bare 7 between the two servers is there to be skipped, so a correct reading yields two
// entries and not a failure.
Json catalogue()
{
    return Json{{"data", Json::array({{{"id", "de-1"}, {"name", "Frankfurt"}, {"loadPercent", 30}},
                                      7,
                                      {{"id", "jp-1"}, {"name", "Tokyo"}, {"locked", true}}})}};
}

QStringList ids(const QList<VpnServerEntity> &servers)
{
    QStringList out;
    for (const auto &s : servers)
        out.append(s.id());
    return out;
}

} // namespace

class TestServersRemoteDatasource : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScratchStore> m_store;
    std::unique_ptr<FakePanel> m_panel;
    // One instance serves all the tests while the client and the store are replaced around it, so
    // it must not hold on to either from an earlier call.
    ServersRemoteDatasourceImpl m_remote;

    void useClient(const QString &baseUrl) { useTestApiClient(baseUrl); }
    void storeCopy()
    {
        // Writes the list without a tag, so the next request is a plain one and the copy matters
        // only as a fallback.
        waitForTask(m_store->box().put(ServersKey, StoreValue(uR"([{"id": "cached-1", "name": "Old"}])"_s)));
    }

private Q_SLOTS:
    void init()
    {
        m_store = std::make_unique<ScratchStore>();
        m_panel = std::make_unique<FakePanel>();
        useClient(m_panel->baseUrl());
    }
    void cleanup()
    {
        // The registry is emptied before the panel and the store go away, so nothing registered
        // for one test is left for the next.
        ServiceLocator::instance().reset();
        m_panel.reset();
        m_store.reset();
    }

    void fullAnswerIsStoredAndRevalidated()
    {
        // The queued 200 answers the first request only; after it the standing 304 set up below
        // takes over.
        m_panel->enqueue(u"GET"_s, Servers, FakeReply::json(200, catalogue()).withHeader("ETag", "W/\"v1\""));
        m_panel->on(u"GET"_s, Servers, FakeReply{304, {}, {}, 0});
        auto first = waitForTask(m_remote.getVpnServers());
        QVERIFY(first.isValue());
        QCOMPARE(ids(first.value()), (QStringList{u"de-1"_s, u"jp-1"_s})); // the number is skipped
        // The copy is made from the parsed entities and not from the raw answer, so the skipped 7
        // is not in it.
        QCOMPARE(*m_store->box().get(ServersKey)->text(),
                 ServersRemoteDatasourceImpl::cacheText(first.value()));
        // The tag is kept exactly as sent, with the weak prefix and the quotes, because it has to
        // go back unchanged in If-None-Match.
        QCOMPARE(*m_store->box().get(EtagKey)->text(), u"W/\"v1\""_s);

        auto second = waitForTask(m_remote.getVpnServers());
        QVERIFY(second.isValue());
        // The 304 has no body, so these ids can only come from what the first fetch kept.
        QCOMPARE(ids(second.value()), ids(first.value()));
        const auto requests = m_panel->requests(u"GET"_s, Servers);
        QCOMPARE(requests[0].query.queryItemValue(u"protocol"_s), u"wireguard"_s);
        // No tag was stored at the time of the first request, so it must carry no condition; a 304
        // would then have nothing to refer to.
        QVERIFY(!requests[0].header("If-None-Match"));
        QCOMPARE(requests[1].header("If-None-Match"), QByteArray("W/\"v1\""));
    }

    void notModifiedWithoutCopyIsEmpty()
    {
        // Sets up a tag without its list. The panel's 304 is still a success, and with no copy to
        // serve the result is an empty list.
        waitForTask(m_store->box().put(EtagKey, StoreValue(u"\"v0\""_s)));
        m_panel->on(u"GET"_s, Servers, FakeReply{304, {}, {}, 0});
        auto result = waitForTask(m_remote.getVpnServers());
        QVERIFY(result.isValue());
        QVERIFY(result.value().isEmpty());
    }

    void answerWithoutTagStoresNull()
    {
        waitForTask(m_store->box().put(EtagKey, StoreValue(u"\"old\""_s)));
        m_panel->on(u"GET"_s, Servers, FakeReply::json(200, catalogue()));
        QVERIFY(waitForTask(m_remote.getVpnServers()).isValue());
        QVERIFY(m_store->box().containsKey(EtagKey));
        // A 200 without an ETag overwrites the old tag with null and leaves the key in place. If
        // "old" stayed, it would be sent for a list it does not describe, and a 304 could then
        // confirm the wrong copy.
        QVERIFY(m_store->box().get(EtagKey)->isNull());
        QVERIFY(waitForTask(m_remote.getVpnServers()).isValue());
        // A stored null counts as no tag: the header is left out altogether and not sent empty.
        QVERIFY(!m_panel->requests(u"GET"_s, Servers).last().header("If-None-Match"));
    }

    void fallback_data()
    {
        QTest::addColumn<bool>("panelDown");
        QTest::addColumn<bool>("copy");
        QTest::newRow("panel error, copy") << false << true;
        QTest::newRow("panel error, no copy") << false << false;
        QTest::newRow("unreachable, copy") << true << true;
        QTest::newRow("unreachable, no copy") << true << false;
    }
    // A panel that cannot be asked falls back to a non-empty copy; without one its failure goes on.
    void fallback()
    {
        QFETCH(bool, panelDown);
        QFETCH(bool, copy);
        if (copy)
            storeCopy();
        if (panelDown) {
            // The address is read before the panel is destroyed, as it cannot be asked for
            // afterwards.
            const QString base = m_panel->baseUrl();
            m_panel.reset(); // nothing listens on that port any more
            useClient(base);
        } else {
            m_panel->on(u"GET"_s, Servers, FakeReply::json(503, Json{{"message", "Maintenance"}}));
        }
        auto result = waitForTask(m_remote.getVpnServers());
        if (copy) {
            QVERIFY(result.isValue());
            QCOMPARE(ids(result.value()), QStringList{u"cached-1"_s});
        } else {
            QVERIFY(result.isFailure());
            // Without a copy the kind of failure shows what happened: no connection gives an
            // unknown failure, while an answered 503 keeps its status and the panel's message.
            if (panelDown)
                QVERIFY(result.failure().isUnknown());
            else
                QCOMPARE(result.failure(), Failure(ApiFailure(503, u"Maintenance"_s)));
        }
    }

    // A malformed answer is a failure of its own: the copy is neither used nor overwritten.
    void malformedAnswer()
    {
        storeCopy();
        const StoreValue before = *m_store->box().get(ServersKey);
        m_panel->on(u"GET"_s, Servers,
                    FakeReply::json(200, Json{{"data", {{{"id", "x"}, {"protocols", 3}}}}})
                        .withHeader("ETag", "\"v2\""));
        auto result = waitForTask(m_remote.getVpnServers());
        QVERIFY(result.isFailure());
        QVERIFY(result.failure().isUnknown());
        QCOMPARE(*m_store->box().get(ServersKey), before);
        // The "v2" tag must not be kept either. Sent with the next request it could bring a 304,
        // which would pass the older copy off as current.
        QVERIFY(!m_store->box().containsKey(EtagKey));
    }

    void damagedCopyCountsAsEmpty()
    {
        // An unreadable copy is treated like a missing one, so the panel's 500 is what the caller
        // sees. The damaged text stays in place, since a failed fetch writes nothing.
        waitForTask(m_store->box().put(ServersKey, StoreValue(u"{oops"_s)));
        m_panel->on(u"GET"_s, Servers, FakeReply::json(500, Json::object()));
        auto result = waitForTask(m_remote.getVpnServers());
        QVERIFY(result.isFailure());
        QCOMPARE(result.failure().statusCode(), 500);
        QCOMPARE(*m_store->box().get(ServersKey)->text(), u"{oops"_s);
    }

    // An empty id in a row means that no recommendation is expected, which is a success without a
    // value and not a failure.
    void recommended_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("id");
        QTest::newRow("empty object") << u"{\"data\": {}}"_s << QString();
        // An array is not accepted as a recommendation even when its only entry is a usable
        // server.
        QTest::newRow("array") << u"{\"data\": [{\"id\": \"x\"}]}"_s << QString();
        QTest::newRow("bare array") << u"[]"_s << QString();
        QTest::newRow("envelope") << u"{\"data\": {\"id\": \"de-1\"}}"_s << u"de-1"_s;
        // The envelope is optional, and a numeric id is turned into text: 12 becomes "12".
        QTest::newRow("bare object") << u"{\"id\": 12, \"name\": \"Oslo\"}"_s << u"12"_s;
    }
    void recommended()
    {
        QFETCH(QString, answer);
        QFETCH(QString, id);
        m_panel->on(u"GET"_s, Recommended, FakeReply::json(200, Json::parse(answer.toStdString())));
        auto result = waitForTask(m_remote.getRecommendedServer());
        QVERIFY(result.isValue());
        QCOMPARE(result.value().has_value(), !id.isEmpty());
        if (result.value())
            QCOMPARE(result.value()->id(), id);
    }

    void recommendedFailure()
    {
        m_panel->on(u"GET"_s, Recommended, FakeReply::json(500, Json{{"message", "Down"}, {"code", "E"}}));
        auto result = waitForTask(m_remote.getRecommendedServer());
        QVERIFY(result.isFailure());
        // Status, message and code must all match. There is no stored fallback for a
        // recommendation, so the failure goes straight to the caller.
        QCOMPARE(result.failure(), Failure(ApiFailure(500, u"Down"_s, u"E"_s)));
    }

    // The use cases reach the data sources through the registry, unchanged.
    void useCasesThroughTheRegistry()
    {
        // The interfaces must be registered before the first use case runs, since the use cases
        // below are created without arguments and find their repository here.
        auto &locator = ServiceLocator::instance();
        locator.registerLazy<ServersRemoteDatasource>(
            [] { return std::make_unique<ServersRemoteDatasourceImpl>(); });
        locator.registerEager<ServersLocalDatasource>(std::make_unique<ServersLocalDatasourceImpl>());
        locator.registerLazy<ServersRepositories>([] { return std::make_unique<ServersRepositoriesImpl>(); });
        m_panel->on(u"GET"_s, Servers, FakeReply::json(200, catalogue()));
        m_panel->on(u"GET"_s, Recommended, FakeReply::json(200, Json{{"data", {{"id", "jp-1"}}}}));

        auto servers = waitForTask(GetVpnServersUseCase().call(NoParams{}));
        QVERIFY(servers.isValue());
        QCOMPARE(servers.value().size(), 2);
        auto recommended = waitForTask(GetRecommendedServerUseCase().call(NoParams{}));
        QCOMPARE(recommended.value()->id(), u"jp-1"_s);
        // Read before the save to show that the store starts without a record, so the "de-1" found
        // at the end must come from the save in between.
        QVERIFY(!waitForTask(GetConnectedServerUseCase().call(NoParams{})).value());
        QVERIFY(waitForTask(SaveConnectedServerUseCase().call(servers.value().first())).value());
        QCOMPARE(waitForTask(GetConnectedServerUseCase().call(NoParams{})).value()->id(), u"de-1"_s);
    }
};

// No window is needed, but the event loop is, since requests and store writes finish
// asynchronously.
QTEST_GUILESS_MAIN(TestServersRemoteDatasource)
#include "tst_servers_remote_datasource.moc"
