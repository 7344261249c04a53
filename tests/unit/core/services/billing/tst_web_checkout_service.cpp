// The web checkout watcher: order creation, the remembered order, polling, the 30-minute deadline, the
// 24-hour settlement and the grant — against the fake panel and browser, with a hand-driven clock.

#include "core/constants/store_keys.h"
#include "core/helpers/toast_model.h"
#include "core/registry/service_locator.h"
#include "core/services/analytics/telemetry_service.h"
#include "core/services/billing/billing_remote_datasource.h"
#include "core/services/billing/purchase_observer.h"
#include "core/services/billing/web_checkout_service.h"
#include "core/store/session_store.h"
#include "core/utils/wait_for.h"
#include "support/fake_browser.h"
#include "support/json_compare.h"
#include "support/panel_fixture.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Runs a WebCheckoutService through whole checkouts and compares the phases, toasts, stored
// record, opened pages and telemetry it leaves. Two clocks are at work: polling follows a real 20
// ms period, while the deadline and the age of an order are measured on m_now, which the tests
// move by hand. start() creates an order, stores it under RecordKey and watches it, whereas
// settlePending() asks about a record left from earlier. Phases and toasts come from process-wide
// singletons that init() wires to m_phases and m_toasts, so expectations cover everything since
// init().
Q_DECLARE_METATYPE(StoreValue)

namespace {

const QString Checkout = u"/api/v1/billing/checkout"_s;
// One key holds one order, so a newer checkout replaces the record of an older one.
const QString RecordKey = QString::fromLatin1(StoreKeys::PendingWebOrder);
constexpr std::int64_t Start = 1'800'000'000'000;
// 3,600,000 ms, in the same unit as Start; the 24-hour limit is therefore 86,400,000.
constexpr std::int64_t Hour = 60LL * 60 * 1000;

QString orderPath(const QString &number) { return u"/api/v1/billing/orders/"_s + number; }

// An empty status leaves the key out, which yields {"data":{}}, an answer that names no status.
FakeReply statusReply(const QString &status)
{
    // An explicit object, because a default-constructed Json is null and would be sent as "data":
    // null.
    Json data = Json::object();
    if (!status.isEmpty())
        data["status"] = status.toStdString();
    return FakeReply::json(200, {{"data", data}});
}

// Passing nullptr as the redirect omits redirectUrl, which makes the answer a malformed order.
FakeReply checkoutReply(const char *number, const char *redirect = "https://pay.test/session")
{
    Json data = {{"order", {{"number", number}}}};
    if (redirect)
        data["redirectUrl"] = redirect;
    return FakeReply::json(201, {{"data", data}});
}

// Goes through PlanConfig::fromJson as a plan from the panel would. Its code "year" is what the
// stored record and the telemetry event are later compared with.
PremiumPlan yearly()
{
    return PremiumPlan::webPriced(PlanConfig::fromJson(Json{
        {"code", "year"}, {"interval", "year"}, {"price", {{"amountMinor", 5999}, {"currency", "USD"}}}}));
}

} // namespace

class TestWebCheckoutService : public QObject
{
    Q_OBJECT

    std::unique_ptr<PanelFixture> m_fixture;
    std::unique_ptr<FakeBrowser> m_browser;
    std::unique_ptr<WebCheckoutService> m_service;
    // The service reads this through a lambda that captures the test object, so a new value counts
    // from the next time the service asks for the time.
    std::int64_t m_now = Start;
    QList<PurchasePhase> m_phases;
    QList<Toast> m_toasts;

    FakePanel &panel() { return m_fixture->panel(); }

    // Leaves a record in the store as an earlier run would have, and waits until it is written so
    // that the service finds it.
    void remember(const StoreValue &record) { waitForTask(Store::box().put(RecordKey, record)); }
    // Builds the three fields that pendingOrder() reports back: number, plan code and creation
    // time in milliseconds.
    static StoreValue record(const char *number, std::int64_t startedAt)
    {
        StoreValue::Map map;
        map.push_back({StoreValue("number"), StoreValue(number)});
        map.push_back({StoreValue("planCode"), StoreValue("year")});
        map.push_back({StoreValue("startedAt"), StoreValue(startedAt)});
        return StoreValue(std::move(map));
    }
    // Searches the telemetry queue by event name, so unrelated events do not disturb the count.
    QList<Json> completedPurchases() const
    {
        QList<Json> out;
        for (const Json &event : TelemetryService::instance().queue())
            if (event.value("name", "") == "billing.purchase_completed")
                out << event;
        return out;
    }
    /// Lets a few poll periods pass.
    static void idle() { QTest::qWait(120); }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<PanelFixture>();
        // In place before the service is built from the process-wide collaborators. The factory
        // asks the locator for the ApiClient only when it runs.
        ServiceLocator::instance().registerLazy<BillingRemoteDatasource>(
            [] { return std::make_unique<BillingRemoteDatasourceImpl>(sl<ApiClient>()); });
        m_browser = std::make_unique<FakeBrowser>();
        m_now = Start;
        // The clock is a function, not a value, and the 20 ms poll period keeps the tests short.
        m_service = std::make_unique<WebCheckoutService>(
            WebCheckoutService::Collaborators::ofProcess(), [this] { return m_now; }, 20ms);
        // Qt Test uses one object for all functions and rows, so these lists would otherwise still
        // hold the previous run's entries.
        m_phases.clear();
        m_toasts.clear();
        connect(&PurchaseObserver::instance(), &PurchaseObserver::phaseAnnounced, this,
                [this](PurchasePhase phase) { m_phases << phase; });
        connect(&ToastModel::instance(), &ToastModel::shown, this,
                [this](const Toast &toast) { m_toasts << toast; });
    }
    void cleanup()
    {
        // Both singletons outlive the test. Left connected, they would record each phase and toast
        // twice after the next init().
        disconnect(&PurchaseObserver::instance(), nullptr, this, nullptr);
        disconnect(&ToastModel::instance(), nullptr, this, nullptr);
        m_service.reset();
        // Spins the event loop for longer than one poll period, so work still under way can finish
        // while the browser and fixture exist.
        QTest::qWait(30);
        m_browser.reset();
        m_fixture.reset();
    }

    void watchingEndsOnAFinalStatus_data()
    {
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<QList<PurchasePhase>>("phases");
        // An absent status and "processing" both count as undecided, so this row takes three polls
        // before "refunded" ends it in Failed.
        QTest::newRow("unknown ones keep polling, refunded ends")
            << QStringList{QString(), u"processing"_s, u"refunded"_s}
            << QList<PurchasePhase>{PurchasePhase::PendingStore, PurchasePhase::Failed};
        QTest::newRow("failed") << QStringList{u"failed"_s}
                                << QList<PurchasePhase>{PurchasePhase::PendingStore, PurchasePhase::Failed};
        QTest::newRow("canceled") << QStringList{u"open"_s, u"canceled"_s}
                                  << QList<PurchasePhase>{PurchasePhase::PendingStore, PurchasePhase::Failed};
        QTest::newRow("paid") << QStringList{u"open"_s, u"paid"_s}
                              << QList<PurchasePhase>{PurchasePhase::PendingStore, PurchasePhase::Granted};
    }
    void watchingEndsOnAFinalStatus()
    {
        QFETCH(QStringList, statuses);
        QFETCH(QList<PurchasePhase>, phases);
        panel().enqueue(u"POST"_s, Checkout, checkoutReply("O-1"));
        // Queued replies are used once each and in order, before the standing reply below them.
        for (const QString &status : statuses)
            panel().enqueue(u"GET"_s, orderPath(u"O-1"_s), statusReply(status));
        panel().on(u"GET"_s, orderPath(u"O-1"_s), statusReply(u"paid"_s)); // must never be reached

        // start() returns while the watch is still running, so the record is inspected first; a
        // final status will remove it.
        QVERIFY(waitForTask(m_service->start(yearly(), u"SAVE"_s)));
        QCOMPARE(m_browser->opened(), std::vector<QUrl>{QUrl(u"https://pay.test/session"_s)});
        QCOMPARE_JSON(panel().requests(u"POST"_s, Checkout).first().json()["couponCode"], Json("SAVE"));
        const auto stored = WebCheckoutService::pendingOrder();
        QVERIFY(stored);
        QCOMPARE(stored->number, u"O-1"_s);
        QCOMPARE(stored->planCode, u"year"_s);
        // The creation time comes from the injected clock, not from the system.
        QCOMPARE(stored->startedAt, Start);
        QVERIFY(Store::box().get(RecordKey)->map());

        // Compares the whole list, so a repeated or additional phase fails as surely as a missing
        // one.
        QTRY_COMPARE(m_phases, phases);
        // 120 ms is six poll periods; a watch that had not ended would show up as further requests
        // in the count below.
        idle();
        // One request per scripted status: three for the first row, one for "failed".
        QCOMPARE(panel().count(u"GET"_s, orderPath(u"O-1"_s)), statuses.size());
        QVERIFY(!m_service->isWatching());
        QVERIFY(!Store::box().containsKey(RecordKey));
        if (phases.last() == PurchasePhase::Granted) {
            QCOMPARE(m_toasts.size(), 1);
            QCOMPARE(m_toasts.first().message, u"Premium is active on your account."_s);
            // Waited for, because the event may reach the queue later than the phase.
            QTRY_COMPARE(completedPurchases().size(), 1);
            QCOMPARE_JSON(completedPurchases().first()["properties"],
                          (Json{{"productId", "year"}, {"web", true}}));
        } else {
            // A failed or canceled order is announced as a phase only; no toast goes with it.
            QVERIFY(m_toasts.isEmpty());
        }
    }

    void refusedOrMalformedOrdersStoreNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("withRedirect");
        QTest::addColumn<QString>("message");
        QTest::newRow("no redirectUrl") << 201 << false << u"Checkout could not be started."_s;
        // This row takes the 422 branch below, so its withRedirect value plays no part.
        QTest::newRow("panel refusal") << 422 << true << u"Plan not for sale"_s;
    }
    void refusedOrMalformedOrdersStoreNothing()
    {
        QFETCH(int, status);
        QFETCH(bool, withRedirect);
        QFETCH(QString, message);
        if (status == 422)
            panel().enqueue(u"POST"_s, Checkout, FakeReply::json(422, {{"message", "Plan not for sale"}}));
        else
            panel().enqueue(u"POST"_s, Checkout,
                            checkoutReply("O-2", withRedirect ? "https://pay.test/2" : nullptr));
        // start() reports a failure by throwing, unlike the data source, which returns it. A start
        // that merely returned would pass unnoticed without the explicit QFAIL.
        try {
            waitForTask(m_service->start(yearly(), std::nullopt));
            QFAIL("the failure was not raised");
        } catch (const Failure &failure) {
            QCOMPARE(failure.message(), message);
        }
        // The record, the browser and the phases all stay untouched: a failed creation does not
        // even announce PendingStore.
        QVERIFY(!Store::box().containsKey(RecordKey));
        QVERIFY(m_browser->opened().empty());
        QVERIFY(m_phases.isEmpty());
    }

    // An answer whose payment page is no web address is dropped; an order whose page no browser would
    // open stands, watched, with its address kept for the user to open by hand.
    void aPageNotOpened_data()
    {
        QTest::addColumn<bool>("browserOpens");
        QTest::addColumn<QString>("redirect");
        QTest::addColumn<int>("openAttempts");
        QTest::addColumn<bool>("kept");
        // The browser is asked once and declines, yet the order is kept and start() still returns
        // true.
        QTest::newRow("browser refuses") << false << u"https://pay.test/3"_s << 1 << true;
        // The address is rejected before the browser is asked, hence no attempt although this
        // browser would open it.
        QTest::newRow("not a web page") << true << u"file:///etc/passwd"_s << 0 << false;
    }
    void aPageNotOpened()
    {
        QFETCH(bool, browserOpens);
        QFETCH(QString, redirect);
        QFETCH(bool, kept);
        m_browser->setOpens(browserOpens);
        // The temporary from toUtf8() lives until the end of this statement, and checkoutReply()
        // has copied the text into its Json by then.
        panel().enqueue(u"POST"_s, Checkout, checkoutReply("O-3", redirect.toUtf8().constData()));
        panel().on(u"GET"_s, orderPath(u"O-3"_s), statusReply(u"open"_s));
        QCOMPARE(waitForTask(m_service->start(yearly(), std::nullopt)), kept);
        QTEST(int(m_browser->opened().size()), "openAttempts");
        QCOMPARE(Store::box().containsKey(RecordKey), kept);
        QCOMPARE(m_service->isWatching(), kept);
        // The link for opening by hand exists only for the order whose page the browser declined.
        QCOMPARE(m_service->manualLink(), kept ? redirect : QString());
        if (kept) {
            QTRY_VERIFY(panel().count(u"GET"_s, orderPath(u"O-3"_s)) > 0);
            QCOMPARE(m_phases, QList<PurchasePhase>{PurchasePhase::PendingStore});
            // Cancelling also withdraws the manual link, so no page is offered for a checkout the
            // user has left.
            m_service->cancel();
            QCOMPARE(m_service->manualLink(), QString());
            return;
        }
        // A later start-up has nothing to settle.
        waitForTask(m_service->settlePending());
        // No record was stored, so settling has nothing to ask about and sends no request.
        QCOMPARE(panel().count(u"GET"_s, orderPath(u"O-3"_s)), 0);
    }

    void deadlineToastsOnceAndKeepsTheRecord()
    {
        panel().enqueue(u"POST"_s, Checkout, checkoutReply("O-4"));
        panel().on(u"GET"_s, orderPath(u"O-4"_s), statusReply(u"open"_s));
        QVERIFY(waitForTask(m_service->start(yearly(), std::nullopt)));
        QVERIFY(panel().waitForRequests(2));

        // At the deadline itself the order is still checked; just after it the watch gives up.
        m_now = Start + 30 * 60 * 1000;
        const int before = panel().count(u"GET"_s, orderPath(u"O-4"_s));
        // A further poll at exactly 1,800,000 ms shows that the deadline is still inside the
        // limit; the next millisecond is outside it.
        QTRY_VERIFY(panel().count(u"GET"_s, orderPath(u"O-4"_s)) > before);
        QVERIFY(m_toasts.isEmpty());
        m_now += 1;
        // Giving up ends in Idle, not Failed: the payment may still arrive, which is why the
        // record stays.
        QTRY_COMPARE(m_phases, (QList<PurchasePhase>{PurchasePhase::PendingStore, PurchasePhase::Idle}));
        const int polled = panel().count(u"GET"_s, orderPath(u"O-4"_s));
        idle();
        // The count stands still over several periods, so the watch has really stopped and not
        // just announced it.
        QCOMPARE(panel().count(u"GET"_s, orderPath(u"O-4"_s)), polled);
        QCOMPARE(m_toasts.size(), 1);
        QCOMPARE(m_toasts.first().title, u"Still waiting for the payment"_s);
        QCOMPARE(m_toasts.first().kind, Toast::Kind::Error);
        QVERIFY(WebCheckoutService::pendingOrder());

        // Starting again within 24 hours of the order checks it once.
        m_now = Start + 23 * Hour;
        // At 23 hours the record is past the watch deadline but within the settlement limit.
        // "open" adds exactly one request, keeps the record and starts no new watch.
        waitForTask(m_service->settlePending());
        QCOMPARE(panel().count(u"GET"_s, orderPath(u"O-4"_s)), polled + 1);
        QVERIFY(WebCheckoutService::pendingOrder());
        QVERIFY(!m_service->isWatching());
    }

    void settlementByAge_data()
    {
        QTest::addColumn<StoreValue>("stored");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("kept");
        // An age of exactly 86,400,000 ms is still checked; one millisecond more, in the next row,
        // drops the record without a request.
        QTest::newRow("exactly 24 h is checked") << record("O-5", Start - 24 * Hour) << 1 << true;
        QTest::newRow("older is forgotten unasked") << record("O-5", Start - 24 * Hour - 1) << 0 << false;
        StoreValue::Map noTime;
        noTime.push_back({StoreValue("number"), StoreValue("O-5")});
        // Without a creation time the age cannot be shown to be within the limit, so the record is
        // dropped like an expired one.
        QTest::newRow("no creation time") << StoreValue(std::move(noTime)) << 0 << false;
        // Plain text is not taken for an order: it is neither asked about nor removed.
        QTest::newRow("not a map is no order") << StoreValue("O-5") << 0 << true;
    }
    void settlementByAge()
    {
        QFETCH(StoreValue, stored);
        remember(stored);
        panel().on(u"GET"_s, orderPath(u"O-5"_s), statusReply(u"open"_s));
        waitForTask(m_service->settlePending());
        QTEST(panel().count(u"GET"_s, orderPath(u"O-5"_s)), "requests");
        QTEST(Store::box().containsKey(RecordKey), "kept");
        // Neither an undecided order nor a dropped record is announced to observers.
        QVERIFY(m_phases.isEmpty());
    }

    void aPaidOrderFoundAtStartUpIsGranted()
    {
        // Signed in as FREE first, so the PREMIUM tier checked below can only come from the
        // profile fetched during the grant.
        waitForTask(SessionStore::instance().saveSession(u"token-1"_s, std::nullopt,
                                                         Json{{"id", 7}, {"tier", "FREE"}}));
        panel().on(u"GET"_s, u"/api/v1/me"_s,
                   FakeReply::json(200, {{"data", {{"id", 7}, {"tier", "PREMIUM"}}}}));
        panel().on(u"GET"_s, u"/api/v1/me/entitlements"_s,
                   FakeReply::json(200, {{"data", {{"premium", true}}}}));
        panel().on(u"GET"_s, orderPath(u"O-6"_s), statusReply(u"paid"_s));
        remember(record("O-6", Start - Hour));

        waitForTask(m_service->settlePending());
        // Granted stands alone: settling does not pass through PendingStore, since no watch was
        // started.
        QCOMPARE(m_phases, QList<PurchasePhase>{PurchasePhase::Granted});
        QCOMPARE(panel().count(u"GET"_s, u"/api/v1/me"_s), 1);
        QVERIFY(SessionStore::instance().user()->value("tier", "") == "PREMIUM");
        QCOMPARE(m_toasts.size(), 1);
        QCOMPARE(m_toasts.first().kind, Toast::Kind::Success);
        QTRY_COMPARE(completedPurchases().size(), 1);
        QVERIFY(!Store::box().containsKey(RecordKey));
        // The session store is a process-wide singleton, so the sign-in is removed for the tests
        // that follow.
        waitForTask(SessionStore::instance().clear());
    }

    void aLateAnswerLeavesANewerCheckoutAlone()
    {
        // The paywall settles an old order while the user starts a new one; the old order's late
        // "failed" must neither stop the new watch nor forget the new record.
        remember(record("OLD", Start - Hour));
        // The 500 ms delay leaves time for start() to store and watch "NEW" before the old order's
        // answer comes in.
        panel().enqueue(u"GET"_s, orderPath(u"OLD"_s), statusReply(u"failed"_s).after(500));
        panel().enqueue(u"POST"_s, Checkout, checkoutReply("NEW"));
        panel().on(u"GET"_s, orderPath(u"NEW"_s), statusReply(u"open"_s));

        bool settled = false;
        // The pointers are parameters and not captures: parameters are copied into the coroutine
        // frame, while captures would die with the temporary lambda at the end of this statement,
        // with the coroutine still suspended.
        auto settling = [](WebCheckoutService *service, bool *done) -> QCoro::Task<> {
            co_await service->settlePending();
            *done = true;
        }(m_service.get(), &settled);
        QVERIFY(waitForTask(m_service->start(yearly(), std::nullopt)));
        // Only after the old order has been dealt with do the checks below mean anything.
        QTRY_VERIFY(settled);

        QVERIFY(m_service->isWatching());
        QCOMPARE(WebCheckoutService::pendingOrder()->number, u"NEW"_s);
        // A Failed in this list would have come from the old order, so its absence shows that the
        // answer was ignored.
        QCOMPARE(m_phases, QList<PurchasePhase>{PurchasePhase::PendingStore});
        m_service->cancel();
        QCOMPARE(m_phases.last(), PurchasePhase::Idle);
        // Cancelling stops the watch and announces Idle but keeps the record, so a payment made
        // after all can still be settled later.
        QVERIFY(WebCheckoutService::pendingOrder());
    }
};

QTEST_GUILESS_MAIN(TestWebCheckoutService)
#include "tst_web_checkout_service.moc"
