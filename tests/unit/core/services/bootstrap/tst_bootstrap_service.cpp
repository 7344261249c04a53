// The remote configuration: lenient parsing, the cache, the conditional refresh and its failures.

#include "core/constants/store_keys.h"
#include "core/helpers/toast_model.h"
#include "core/network/api_client.h"
#include "core/network/logger_interceptor.h"
#include "core/registry/service_locator.h"
#include "core/services/bootstrap/bootstrap_service.h"
#include "core/services/device/device_info_service.h"
#include "core/utils/lenient_json.h"
#include "core/utils/wait_for.h"
#include "quorvel/settings.h"
#include "support/json_compare.h"
#include "support/panel_fixture.h"
#include "support/test_api_client.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

// Covers the remote configuration from parsing alone up to a BootstrapService that fetches from
// the fake panel and caches in the scratch store. The parsing tests hand JSON straight to
// fromJson. The service tests seed the store or script the panel, run a load or refresh, and then
// compare current(), the changed signal and the stored text and tag. Each of them builds its own
// service, because some need a seeded cache or a different client in place first.
Q_DECLARE_METATYPE(FakeReply)
Q_DECLARE_METATYPE(StoreValue)

namespace {

const char *const Path = "/api/v1/bootstrap";

// A valid document with deliberate oddities: a capitalised mode, a number among the highlights, a
// numeric termsUrl and a null message. The adjacent raw strings join into one JSON text.
Json document()
{
    return Json::parse(
        R"({)"
        R"("monetization": {"mode": "Subscription", "adsEnabled": true},)"
        R"("subscription": {"enabled": true, "plans": [)"
        R"({"code": "m1", "name": "Monthly", "interval": "MONTH", "description": "d",)"
        R"("price": {"amountMinor": 999, "currency": "EUR"}, "highlights": ["Fast", 2], "protocols": ["wg"]}]},)"
        R"("update": {"required": true, "storeUrl": "https://example.test/dl", "message": "Update now", "latestBuild": 99},)"
        R"("maintenance": {"enabled": false, "message": null},)"
        R"("legal": {"privacyUrl": "https://example.test/p", "termsUrl": 5},)"
        R"("security": {"attestation": {"required": true, "method": "turnstile", "turnstileSiteKey": "sk",)"
        R"("challengeUrl": "https://example.test/c"}},)"
        R"("updatedAt": "2026-12-01T10:00:00Z",)"
        R"("featureFlags": {"x": true})"
        R"(})");
}

} // namespace

class TestBootstrapService : public QObject
{
    Q_OBJECT

    std::unique_ptr<PanelFixture> m_fixture;
    // This pointer and m_panel are borrowed from the fixture, so they are valid only between
    // init() and cleanup().
    ScratchStore *m_store = nullptr;
    FakePanel *m_panel = nullptr;
    std::unique_ptr<DeviceInfoService> m_info;

    // Returns null when the key is absent, which is different from a stored null value;
    // answerWithoutTagStoresNull() relies on that.
    const StoreValue *stored(const char *key) { return m_store->box().get(QString::fromLatin1(key)); }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<PanelFixture>();
        m_store = &m_fixture->store();
        m_panel = &m_fixture->panel();
        // The build number "321" given here is what the request's "build" parameter is later
        // compared with.
        m_info = std::make_unique<DeviceInfoService>([] { return PackageInfo{u"1.0.0"_s, u"321"_s}; });
        // Finished before a test builds its service on m_info.
        waitForTask(m_info->initialize());
    }
    void cleanup()
    {
        // Released before the fixture, in the reverse order of init().
        m_info.reset();
        m_fixture.reset();
    }

    void parsesAFullDocument()
    {
        const Bootstrap b = Bootstrap::fromJson(document());
        // The mode is lower-cased from "Subscription", while the plan's interval below keeps its
        // spelling "MONTH".
        QCOMPARE(b.monetization.mode, u"subscription"_s);
        QVERIFY(b.monetization.isSubscriptionMode());
        QCOMPARE(b.subscription.plans.size(), 1);
        const PlanConfig &plan = b.subscription.plans.first();
        QCOMPARE(plan.code, u"m1"_s);
        QCOMPARE(plan.interval, u"MONTH"_s);
        QCOMPARE(plan.amountMinor, 999);
        QCOMPARE(plan.currency, u"EUR"_s);
        QCOMPARE(plan.description, std::optional<QString>(u"d"_s));
        // The number 2 in the list is turned into text rather than dropped.
        QCOMPARE(plan.highlights, QStringList({u"Fast"_s, u"2"_s}));
        QVERIFY(b.update.required);
        QCOMPARE(b.update.storeUrl, std::optional<QString>(u"https://example.test/dl"_s));
        QCOMPARE(b.update.message, std::optional<QString>(u"Update now"_s));
        QVERIFY(!b.maintenance.enabled);
        // A JSON null reads as no message at all, not as an empty one.
        QCOMPARE(b.maintenance.message, std::nullopt);
        QCOMPARE(b.legal.privacyUrl, u"https://example.test/p"_s);
        QCOMPARE(b.legal.termsUrl, u"5"_s);
        QVERIFY(b.security.attestationRequired);
        QCOMPARE(b.security.method, std::optional<QString>(u"turnstile"_s));
        QCOMPARE(b.security.turnstileSiteKey, std::optional<QString>(u"sk"_s));
        QCOMPARE(b.security.challengeUrl, std::optional<QString>(u"https://example.test/c"_s));
        QCOMPARE(b.updatedAt, std::optional<QDateTime>(QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC)));
    }

    void lenientRules_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<bool>("maintenance");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("plans");
        // Only a real boolean switches maintenance on; the text "true" leaves it off.
        QTest::newRow("text true is not true")
            << uR"({"maintenance":{"enabled":"true"}})"_s << false << u"free"_s << 0;
        QTest::newRow("boolean true") << uR"({"maintenance":{"enabled":true}})"_s << true << u"free"_s << 0;
        QTest::newRow("mode lower-cased")
            << uR"({"monetization":{"mode":"Subscription"}})"_s << false << u"subscription"_s << 0;
        // A section of the wrong type counts as missing and gives its defaults, without failing
        // the document.
        QTest::newRow("sections of the wrong type")
            << uR"({"maintenance":[1],"monetization":"x","legal":3})"_s << false << u"free"_s << 0;
        QTest::newRow("numeric mode") << uR"({"monetization":{"mode":2}})"_s << false << u"2"_s << 0;
        // A plan that is not an object still counts and takes default fields, unlike getPlans() of
        // the billing data source, which skips such entries.
        QTest::newRow("a plan that is a number")
            << uR"({"subscription":{"plans":[7]}})"_s << false << u"free"_s << 1;
        // Null means no plans, whereas an object in the same place is malformed and throws, as
        // malformedDocuments() shows.
        QTest::newRow("null plans") << uR"({"subscription":{"plans":null}})"_s << false << u"free"_s << 0;
        QTest::newRow("not an object") << u"[1,2]"_s << false << u"free"_s << 0;
    }

    void lenientRules()
    {
        QFETCH(QString, payload);
        QFETCH(bool, maintenance);
        QFETCH(QString, mode);
        QFETCH(int, plans);
        const Bootstrap b = Bootstrap::fromJson(parseJson(payload));
        QCOMPARE(b.maintenance.enabled, maintenance);
        QCOMPARE(b.monetization.mode, mode);
        QCOMPARE(b.subscription.plans.size(), plans);
        // No row supplies usable legal links, so the built-in ones must remain, even when "legal"
        // is a number.
        QCOMPARE(b.legal, Bootstrap::defaults().legal);
    }

    void planDefaultsAndAmounts_data()
    {
        QTest::addColumn<QString>("plan");
        QTest::addColumn<qint64>("amount");
        QTest::newRow("not an object") << u"7"_s << qint64(0);
        QTest::newRow("fraction truncated") << uR"({"price":{"amountMinor":12.9}})"_s << qint64(12);
        // Fractions are cut toward zero: -12.9 becomes -12, where rounding down would give -13.
        QTest::newRow("negative fraction") << uR"({"price":{"amountMinor":-12.9}})"_s << qint64(-12);
        // Text that holds a number is converted here, while a quote's total given as text is a
        // failure.
        QTest::newRow("numeric text") << uR"({"price":{"amountMinor":"450"}})"_s << qint64(450);
        QTest::newRow("other text") << uR"({"price":{"amountMinor":"lots"}})"_s << qint64(0);
        // A number outside the 64-bit range becomes 0 and is not clamped to the largest value.
        QTest::newRow("huge number") << uR"({"price":{"amountMinor":1e300}})"_s << qint64(0);
        // This is 2^64 - 1, above the signed 64-bit maximum of 9223372036854775807; a wrapping
        // conversion would give -1, but 0 is expected.
        QTest::newRow("beyond 64 bits")
            << uR"({"price":{"amountMinor":18446744073709551615}})"_s << qint64(0);
        // A boolean is not a number: true gives 0, not 1.
        QTest::newRow("boolean") << uR"({"price":{"amountMinor":true}})"_s << qint64(0);
    }

    void planDefaultsAndAmounts()
    {
        QFETCH(QString, plan);
        QFETCH(qint64, amount);
        const PlanConfig p = PlanConfig::fromJson(parseJson(plan));
        QCOMPARE(p.amountMinor, amount);
        // Only the row that is no object at all has every field missing, so the other defaults are
        // checked there.
        if (plan == u"7"_s) {
            QCOMPARE(p.code, QString());
            QCOMPARE(p.name, QString());
            QCOMPARE(p.interval, u"month"_s);
            QCOMPARE(p.currency, u"USD"_s);
            QVERIFY(p.highlights.isEmpty());
        }
    }

    void malformedDocuments_data()
    {
        QTest::addColumn<QString>("payload");
        // Lists are the strict part of the parser: a value of another type there throws instead of
        // falling back to a default.
        QTest::newRow("plans not a list") << uR"({"subscription":{"plans":{"a":1}}})"_s;
        QTest::newRow("highlights not a list") << uR"({"subscription":{"plans":[{"highlights":"fast"}]}})"_s;
        QTest::newRow("protocols not a list") << uR"({"subscription":{"plans":[{"protocols":1}]}})"_s;
    }

    // A malformed answer keeps the configuration in force, writes nothing and notifies nobody.
    void malformedDocuments()
    {
        QFETCH(QString, payload);
        // The parser throws; refresh() below has to absorb the same error and return the
        // configuration in force.
        QVERIFY_THROWS_EXCEPTION(LenientJson::MalformedError, Bootstrap::fromJson(parseJson(payload)));

        BootstrapService service(sl<ApiClient>(), *m_info);
        Json bad = parseJson(payload);
        // A valid change next to the malformed part: if the document were applied piecemeal,
        // maintenance would turn on.
        bad["maintenance"] = Json{{"enabled", true}};
        m_panel->on(u"GET"_s, QString::fromLatin1(Path),
                    FakeReply::json(200, Json{{"data", bad}}).withHeader("ETag", "\"x\""));
        QSignalSpy changed(&service, &BootstrapService::changed);
        const Bootstrap answer = waitForTask(service.refresh());
        QVERIFY(!answer.maintenance.enabled);
        QCOMPARE(service.current(), Bootstrap::defaults());
        QVERIFY(!stored(StoreKeys::Bootstrap));
        // The tag must be refused along with its body. Sent with the next request, it could bring
        // a 304 for a document that was never stored.
        QVERIFY(!stored(StoreKeys::BootstrapEtag));
        QCOMPARE(changed.count(), 0);
    }

    // First start fetches without a tag and caches; the next start sends the tag, gets 304, writes nothing.
    void fetchThenNotModified()
    {
        {
            // Scoped so that the first service is gone before the store is reopened, as it would
            // be after a restart.
            BootstrapService first(sl<ApiClient>(), *m_info);
            m_panel->on(u"GET"_s, QString::fromLatin1(Path),
                        FakeReply::json(200, Json{{"data", document()}}).withHeader("ETag", "W/\"v1\""));
            QSignalSpy changed(&first, &BootstrapService::changed);
            waitForTask(first.initialize());
            QCOMPARE(changed.count(), 1);
            QVERIFY(first.current().update.required);
            const auto request = m_panel->requests().first();
            QCOMPARE(request.query.queryItemValue(u"platform"_s), u"DESKTOP"_s);
            // Platform and build go out as query parameters, so they can be read from the recorded
            // request.
            QCOMPARE(request.query.queryItemValue(u"build"_s), u"321"_s);
            QVERIFY(!request.header("If-None-Match"));
            QVERIFY(!request.header("Authorization"));
            // The cache holds the content of "data" without the envelope, and the document is
            // complete, including keys that the parsing test never reads back.
            QCOMPARE_JSON(parseJson(*stored(StoreKeys::Bootstrap)->text()), document());
            // The tag is kept to the letter, with its weak prefix and quotes, because it has to be
            // sent back unchanged.
            QCOMPARE(*stored(StoreKeys::BootstrapEtag)->text(), u"W/\"v1\""_s);
        }
        // Stands in for a restart: what the next service knows has to come from the store.
        m_store->reopen();
        // Drops the earlier requests and replies, so the first request recorded from here on is
        // the conditional one.
        m_panel->reset();
        m_panel->on(u"GET"_s, QString::fromLatin1(Path), FakeReply::text(304, ""));
        BootstrapService next(sl<ApiClient>(), *m_info);
        QSignalSpy changed(&next, &BootstrapService::changed);
        const QString cachedText = *stored(StoreKeys::Bootstrap)->text();
        waitForTask(next.initialize());
        QCOMPARE(m_panel->requests().first().header("If-None-Match"), std::optional<QByteArray>("W/\"v1\""));
        // A 304 has no body, so this configuration can only come from the cache.
        QCOMPARE(next.current(), Bootstrap::fromJson(document()));
        QCOMPARE(*stored(StoreKeys::Bootstrap)->text(), cachedText);
        // Neither loading the cache nor the 304 counts as a change, so listeners are not notified.
        QCOMPARE(changed.count(), 0);
    }

    void answerWithoutTagStoresNull()
    {
        // A leftover tag that the next answer, which carries none, has to displace.
        waitForTask(m_store->box().put(QString::fromLatin1(StoreKeys::BootstrapEtag), u"\"old\""_s));
        BootstrapService service(sl<ApiClient>(), *m_info);
        // This reply has no "data" envelope either; the document is then read from the top level.
        m_panel->on(u"GET"_s, QString::fromLatin1(Path),
                    FakeReply::json(200, Json{{"maintenance", {{"enabled", true}}}}));
        waitForTask(service.refresh());
        QVERIFY(service.current().maintenance.enabled);
        // The key is present but holds null: the old tag was overwritten, not left in place or
        // deleted.
        QVERIFY(stored(StoreKeys::BootstrapEtag) && stored(StoreKeys::BootstrapEtag)->isNull());
        waitForTask(service.refresh());
        // With null stored, the request is unconditional again; the old tag would have vouched for
        // a document that has since been replaced.
        QVERIFY(!m_panel->requests().last().header("If-None-Match"));
    }

    void failuresKeepTheCurrentConfig_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::newRow("panel error") << FakeReply::json(500, Json{{"message", "boom"}});
        // An answer with nothing in it is refused. Parsed leniently it would yield the defaults
        // and wipe out the configuration in force.
        QTest::newRow("empty object") << FakeReply::json(200, Json::object());
        QTest::newRow("null data") << FakeReply::json(200, Json{{"data", nullptr}});
        QTest::newRow("text body") << FakeReply::text(200, "maintenance");
        // Comes after 2000 ms, well past the 300 ms given to the client, so its maintenance flag
        // must never take effect.
        QTest::newRow("slow answer")
            << FakeReply::json(200, Json{{"maintenance", {{"enabled", true}}}}).after(2000);
    }

    void failuresKeepTheCurrentConfig()
    {
        QFETCH(FakeReply, reply);
        // Has to precede the service, which is given its client on construction.
        useTestApiClient(m_panel->baseUrl(), std::chrono::milliseconds(300));
        waitForTask(m_store->box().put(QString::fromLatin1(StoreKeys::Bootstrap), jsonText(document())));
        BootstrapService service(sl<ApiClient>(), *m_info);
        service.loadFromCache();
        const Bootstrap before = service.current();
        // The cached document requires an update and the defaults do not, so keeping the
        // configuration can be told apart from falling back to the defaults.
        QVERIFY(before.update.required);
        m_panel->on(u"GET"_s, QString::fromLatin1(Path), reply);
        QSignalSpy changed(&service, &BootstrapService::changed);
        QCOMPARE(waitForTask(service.refresh()), before);
        QCOMPARE(service.current(), before);
        QCOMPARE(changed.count(), 0);
        // A failed refresh stays in the background: the user sees no toast.
        QCOMPARE(ToastModel::instance().count(), 0);
    }

    void badCacheUsesDefaults_data()
    {
        QTest::addColumn<StoreValue>("cache");
        QTest::newRow("not JSON") << StoreValue(u"{broken"_s);
        // A number in the cache slot has no text to parse, so it is treated like a broken
        // document.
        QTest::newRow("not text") << StoreValue(42);
        // Valid JSON with one malformed list. The maintenance flag beside it shows whether any
        // part of a rejected document gets through.
        QTest::newRow("malformed plans")
            << StoreValue(uR"({"subscription":{"plans":5},"maintenance":{"enabled":true}})"_s);
    }

    void badCacheUsesDefaults()
    {
        QFETCH(StoreValue, cache);
        waitForTask(m_store->box().put(QString::fromLatin1(StoreKeys::Bootstrap), cache));
        BootstrapService service(sl<ApiClient>(), *m_info);
        QSignalSpy changed(&service, &BootstrapService::changed);
        // Must not throw on a bad cache: start-up goes on with the defaults and no change is
        // announced.
        service.loadFromCache();
        QCOMPARE(service.current(), Bootstrap::defaults());
        QCOMPARE(changed.count(), 0);
    }

    void defaults()
    {
        const Bootstrap b = Bootstrap::defaults();
        QCOMPARE(b.monetization.mode, u"free"_s);
        QVERIFY(b.subscription.plans.isEmpty());
        QVERIFY(!b.update.required && !b.maintenance.enabled && !b.security.attestationRequired);
        // The legal links are never empty by default; they come from the compiled-in settings.
        QCOMPARE(b.legal.privacyUrl, QString::fromUtf8(Settings::privacyUrl));
        QCOMPARE(b.legal.termsUrl, QString::fromUtf8(Settings::termsUrl));
        // The defaults carry no date, which tells them apart from a document the panel has dated.
        QCOMPARE(b.updatedAt, std::nullopt);
    }
};

QTEST_MAIN(TestBootstrapService)
#include "tst_bootstrap_service.moc"
