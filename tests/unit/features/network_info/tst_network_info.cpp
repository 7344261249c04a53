// The public network information: the strict reading of the geolocation answer, and the controller's
// newest-wins lookups, against the fake panel standing in for the geolocation service.

#include "core/helpers/toast_model.h"
#include "core/registry/service_locator.h"
#include "core/store/session_store.h"
#include "core/utils/wait_for.h"
#include "features/network_info/data/datasources/network_info_remote_datasource.h"
#include "features/network_info/data/models/network_info_model.h"
#include "features/network_info/data/repositories/network_info_repositories_impl.h"
#include "features/network_info/domain/usecases/get_network_info_usecase.h"
#include "features/network_info/presentation/network_info_bloc.h"
#include "support/json_compare.h"
#include "support/panel_fixture.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Feeds a complete geolocation answer, whole or altered, to the model directly and then to the
// bloc over HTTP. Every test gets its own fixture, whose panel address goes into the lazily
// registered datasource, so a lookup started on the bloc ends at the fake panel. Replies are
// queued before the lookup that consumes them and are used in order for the same path. The ip
// argument marks an answer, so a test can tell which reply reached the state.
Json answer(const char *ip = "203.0.113.7")
{
    Json document = Json::parse(
        R"({"ip":"203.0.113.7","success":true,"type":"IPv4","country":"Germany","country_code":"DE",
        "region":"Hesse","region_code":"HE","city":"Frankfurt","postal":"60311","latitude":50.11,"longitude":8.68,
        "connection":{"asn":13335,"org":"Cloudflare","isp":"Cloudflare, Inc."},
        "timezone":{"id":"Europe/Berlin","utc":"+01:00"}})");
    document["ip"] = ip;
    return document;
}

} // namespace

class TestNetworkInfo : public QObject
{
    Q_OBJECT

    std::unique_ptr<PanelFixture> m_fixture;

    FakePanel &panel() { return m_fixture->panel(); }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<PanelFixture>(1500ms);
        // The factory below runs only when the datasource is first needed, after init() has
        // returned, so it captures this string by value; a reference would dangle.
        const QString url = panel().baseUrl() + u"/"_s;
        ServiceLocator &locator = ServiceLocator::instance();
        locator.registerLazy<NetworkInfoRemoteDatasource>(
            [url] { return std::make_unique<NetworkInfoRemoteDatasourceImpl>(url); });
        locator.registerLazy<NetworkInfoRepositories>(
            [] { return std::make_unique<NetworkInfoRepositoriesImpl>(); });
        locator.registerLazy<GetNetworkInfoUseCase>([] { return std::make_unique<GetNetworkInfoUseCase>(); });
    }
    void cleanup() { m_fixture.reset(); }

    void fullAnswerAndItsWrittenForm()
    {
        const NetworkInfoModel model = NetworkInfoModel::fromJson(answer());
        // The written form renames and joins members: region_code becomes region, region becomes
        // regionName, and asn 13335 with org Cloudflare becomes "AS13335 Cloudflare".
        QCOMPARE_JSON(model.toJson(),
                      Json::parse(R"({"status":"success","country":"Germany","countryCode":"DE",
            "region":"HE","regionName":"Hesse","city":"Frankfurt","zip":"60311","lat":50.11,"lon":8.68,
            "timezone":"Europe/Berlin","isp":"Cloudflare, Inc.","org":"Cloudflare","as":"AS13335 Cloudflare",
            "query":"203.0.113.7"})"));
        const NetworkInfoEntity entity = model.toEntity();
        // The entity takes the region's name, Hesse, rather than its code HE, and has no
        // coordinates, org or AS label.
        QCOMPARE(entity, (NetworkInfoEntity{u"Germany"_s, u"DE"_s, u"Hesse"_s, u"Frankfurt"_s, u"60311"_s,
                                            u"Europe/Berlin"_s, u"Cloudflare, Inc."_s, u"203.0.113.7"_s}));
    }

    void answerVariants_data()
    {
        QTest::addColumn<QByteArray>("patch");    // merged into the full answer
        QTest::addColumn<QByteArray>("expected"); // members of the written form to compare; "" = unreadable
        QTest::newRow("no connection") << R"({"connection":null})"_ba
                                       << R"({"isp":null,"org":null,"as":null})"_ba;
        // An asn given as text is accepted, and the label falls back to the isp when org is
        // missing: "13335" and Acme give "AS13335 Acme".
        QTest::newRow("isp but no org") << R"({"connection":{"asn":"13335","isp":"Acme"}})"_ba
                                        << R"({"isp":"Acme","org":null,"as":"AS13335 Acme"})"_ba;
        // With neither org nor isp the label is the bare number, with no trailing space.
        QTest::newRow("asn alone") << R"({"connection":{"asn":64500}})"_ba
                                   << R"({"as":"AS64500"})"_ba;
        QTest::newRow("integer latitude") << R"({"latitude":50,"longitude":-8})"_ba
                                          << R"({"lat":50.0,"lon":-8.0})"_ba;
        QTest::newRow("success false") << R"({"success":false})"_ba
                                       << R"({"status":"fail"})"_ba;
        // Only the boolean true yields "success"; the text "true" is written as "fail" but does
        // not make the answer unreadable.
        QTest::newRow("success as text") << R"({"success":"true"})"_ba
                                         << R"({"status":"fail"})"_ba;
        QTest::newRow("no timezone") << R"({"timezone":null})"_ba
                                     << R"({"timezone":null})"_ba;
        // From here on a member is present with the wrong type, which rejects the whole answer,
        // whereas a null connection or timezone above merely leaves its values null.
        QTest::newRow("numeric country_code") << R"({"country_code":276})"_ba << QByteArray();
        QTest::newRow("textual latitude") << R"({"latitude":"50.1"})"_ba << QByteArray();
        QTest::newRow("connection not an object") << R"({"connection":"Cloudflare"})"_ba << QByteArray();
        QTest::newRow("timezone as text") << R"({"timezone":"Europe/Berlin"})"_ba << QByteArray();
    }
    void answerVariants()
    {
        QFETCH(QByteArray, patch);
        QFETCH(QByteArray, expected);
        Json document = answer();
        const Json changes = Json::parse(patch.toStdString());
        // Top-level members are replaced whole, not merged in depth: the patch
        // {"connection":{"asn":64500}} also removes org and isp.
        for (auto it = changes.begin(); it != changes.end(); ++it)
            document[it.key()] = *it;
        if (expected.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(NetworkInfoFormatError, NetworkInfoModel::fromJson(document));
            return;
        }
        const Json written = NetworkInfoModel::fromJson(document).toJson();
        const Json members = Json::parse(expected.toStdString());
        // Only the members named by the row are compared, so a row lists just what its patch
        // affects.
        for (auto it = members.begin(); it != members.end(); ++it)
            QCOMPARE_JSON(written[it.key()], *it);
    }

    void lookupsGoWithoutTokenAndFailuresKeepTheResult()
    {
        // A session token is stored first; without one, the missing Authorization header checked
        // below would prove nothing.
        waitForTask(SessionStore::instance().saveSession(u"secret-token"_s));
        panel().enqueue(u"GET"_s, u"/"_s, FakeReply::json(200, answer()));
        Json wrong = answer();
        wrong["country_code"] = 276;
        panel().enqueue(u"GET"_s, u"/"_s, FakeReply::json(200, wrong));
        // The 3000 ms delay outlasts the 1500 ms given to the fixture, so the third lookup ends in
        // the timeout message.
        panel().enqueue(u"GET"_s, u"/"_s, FakeReply::json(200, answer()).after(3000));

        NetworkInfoBloc bloc(nullptr);
        bloc.add(GetNetworkInfo{});
        // Loading is set before add() returns. The later waits for Error rely on this, since the
        // status left by the previous failure would otherwise satisfy them at once.
        QCOMPARE(bloc.state().status, Status::Loading);
        QTRY_COMPARE(bloc.state().status, Status::Success);
        QCOMPARE(bloc.state().networkInfoEntity->query, std::optional<QString>(u"203.0.113.7"_s));
        QVERIFY(!panel().requests().first().header("Authorization"));
        QVERIFY(panel().requests().first().query.isEmpty());

        bloc.add(GetNetworkInfo{});
        QTRY_COMPARE(bloc.state().status, Status::Error);
        QVERIFY(bloc.state().message->contains(u"country_code"_s));
        // The failed lookup reports its error beside the entity of the earlier success instead of
        // clearing it.
        QVERIFY(bloc.state().networkInfoEntity);

        bloc.add(GetNetworkInfo{});
        QTRY_COMPARE_WITH_TIMEOUT(bloc.state().status, Status::Error, 5000);
        QCOMPARE(bloc.state().message, std::optional<QString>(u"Request timeout, please try again."_s));
        QCOMPARE(bloc.state().networkInfoEntity->city, std::optional<QString>(u"Frankfurt"_s));

        // An error status from the service is the client's failure, with its toast (not silent).
        ToastModel::instance().clear();
        // The message in the 429 body becomes the state's message. The wait below watches that
        // text because the status is already Error from the timeout.
        panel().enqueue(u"GET"_s, u"/"_s, FakeReply::json(429, {{"message", "Too many requests"}}));
        bloc.add(GetNetworkInfo{});
        QTRY_COMPARE(bloc.state().message, std::optional<QString>(u"Too many requests"_s));
        QCOMPARE(ToastModel::instance().count(), 1);
        // The session store is a shared instance, so the token is removed before the next test.
        waitForTask(SessionStore::instance().clear());
    }

    void theNewestLookupWins()
    {
        panel().enqueue(u"GET"_s, u"/"_s, FakeReply::json(200, answer("198.51.100.1")).after(300));
        panel().enqueue(u"GET"_s, u"/"_s, FakeReply::json(200, answer("198.51.100.2")));
        NetworkInfoBloc bloc(nullptr);
        QList<NetworkInfoState> states;
        connect(&bloc, &NetworkInfoBloc::stateChanged, this, [&] { states << bloc.state(); });
        bloc.add(GetNetworkInfo{});
        // The first request must reach the panel before the second lookup starts, so that it takes
        // the delayed reply and is truly in flight when superseded.
        QVERIFY(panel().waitForRequests(1));
        bloc.add(GetNetworkInfo{});
        QTRY_COMPARE(bloc.state().status, Status::Success);
        QCOMPARE(bloc.state().networkInfoEntity->query, std::optional<QString>(u"198.51.100.2"_s));

        // The first answer arrives last and is dropped without a state.
        const int emitted = int(states.size());
        // Waiting 400 ms outlasts the 300 ms delay, giving the older reply time to arrive. The
        // unchanged signal count then shows that it caused no state change, not even a repeat of
        // the same result.
        QTest::qWait(400);
        QCOMPARE(panel().requests().size(), 2);
        QCOMPARE(states.size(), emitted);
        QCOMPARE(bloc.state().networkInfoEntity->query, std::optional<QString>(u"198.51.100.2"_s));
    }
};

QTEST_GUILESS_MAIN(TestNetworkInfo)
#include "tst_network_info.moc"
