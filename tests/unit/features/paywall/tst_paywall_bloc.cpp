// The paywall controller over the real use cases, repository, data source and checkout watcher, against
// the fake panel and browser: the default plan, coupons and quotes, the purchase and the watcher's phases.

#include "app/init_service_locator.h"
#include "core/helpers/toast_model.h"
#include "core/network/api_client.h"
#include "core/network/logger_interceptor.h"
#include "core/registry/service_locator.h"
#include "core/services/analytics/telemetry_service.h"
#include "core/services/billing/purchase_observer.h"
#include "core/services/billing/web_checkout_service.h"
#include "core/services/bootstrap/bootstrap_service.h"
#include "core/utils/wait_for.h"
#include "features/paywall/data/repositories/paywall_repositories_impl.h"
#include "features/paywall/presentation/paywall_bloc.h"
#include "support/fake_browser.h"
#include "support/json_compare.h"
#include "support/panel_fixture.h"
#include "support/paywall_test_data.h"
#include "support/test_api_client.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// QTest columns and QFETCH carry their values through QVariant, which needs these two types
// registered as metatypes.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(PaywallState)

namespace {

using namespace PaywallTestData;

// Goes through the whole queue and lets later matches overwrite earlier ones, so the newest event
// of that name wins. With no match the result is a null Json; indexing it with "properties" gives
// null again, which lets QTRY_COMPARE poll until the event has been queued.
Json lastEvent(const char *name)
{
    Json found;
    for (const Json &event : TelemetryService::instance().queue())
        if (event.value("name", "") == name)
            found = event;
    return found;
}

} // namespace

// Events go into the bloc through add(), replies come from the fake panel, and the resulting
// states are read back or collected in m_states. The repository and the bloc share one checkout
// service, so the order the repository puts under watch is the one the bloc cancels. Phases reach
// the bloc through the process-wide PurchaseObserver, which some cases drive by hand in place of a
// real payment.
class TestPaywallBloc : public QObject
{
    Q_OBJECT

    std::unique_ptr<PanelFixture> m_fixture;
    std::unique_ptr<FakeBrowser> m_browser;
    // Owned here while the bloc and the repository's factory hold raw pointers to it, so it has to
    // outlive the bloc.
    std::unique_ptr<WebCheckoutService> m_checkout;
    std::unique_ptr<PaywallBloc> m_bloc;
    // The states the bloc announced since init(), in order; the initial state is not among them.
    QList<PaywallState> m_states;

    FakePanel &panel() { return m_fixture->panel(); }
    const PaywallState &state() const { return m_bloc->state(); }

    /// Loads `plans` and waits for the plan list.
    void load(Json plans, std::optional<QString> source = std::nullopt)
    {
        // The reply is queued before the event is added, because the bloc may ask for the plans at
        // once. Each load uses up one queued reply, so a second load in a case needs its own.
        panel().enqueue(u"GET"_s, Plans, plansReply(std::move(plans)));
        m_bloc->add(LoadPaywall{std::move(source)});
        // add() moves the bloc to Loading before it returns. Without that, the wait below could
        // pass on the status left by an earlier load.
        QCOMPARE(state().status, Status::Loading);
        QTRY_VERIFY(state().status != Status::Loading);
    }

private Q_SLOTS:
    // Prices are compared as text, so the default locale is fixed and the machine's own does not
    // matter.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void init()
    {
        m_fixture = std::make_unique<PanelFixture>();
        // The panel's address exists only once the fixture does, and the API client is pointed at
        // it after the service locator has been set up.
        const QString baseUrl = panel().baseUrl();
        initServiceLocator();
        useTestApiClient(baseUrl);
        m_checkout = std::make_unique<WebCheckoutService>(WebCheckoutService::Collaborators::ofProcess(),
                                                          nullptr, 20ms);
        WebCheckoutService *checkout = m_checkout.get();
        // The factory captures the raw pointer and gives the repository this case's checkout
        // service, the same one passed to the bloc below.
        ServiceLocator::instance().registerLazy<PaywallRepositories>(
            [checkout] { return std::make_unique<PaywallRepositoriesImpl>(checkout); });
        BootstrapService::instance().loadFromCache();
        m_browser = std::make_unique<FakeBrowser>();
        m_bloc = std::make_unique<PaywallBloc>(checkout);
        m_states.clear();
        // Connected last, so that setting up the bloc leaves no entry in the list.
        connect(m_bloc.get(), &PaywallBloc::stateChanged, this, [this] { m_states << m_bloc->state(); });
    }
    void cleanup()
    {
        // Users go before what they use: the bloc points to the checkout service, and the service
        // works with the browser and the panel. The short wait in between lets the event loop
        // finish what is still under way while those two exist.
        m_bloc.reset();
        m_checkout.reset();
        QTest::qWait(30);
        m_browser.reset();
        m_fixture.reset();
    }

    void loadChoosesTheDefaultPlan_data()
    {
        QTest::addColumn<QByteArray>("plans");
        QTest::addColumn<QString>("selected");
        // The interval is matched without regard to case, so y2 would qualify too; y1 wins by
        // coming first.
        QTest::newRow("the first yearly plan")
            << R"([{"code":"m","interval":"month"},{"code":"y1","interval":"year"},{"code":"y2","interval":"YEAR"}])"_ba
            << u"y1"_s;
        // With nothing yearly the first plan is taken, whatever its interval. The second plan has
        // no interval at all and does no harm.
        QTest::newRow("no yearly plan: the first")
            << R"([{"code":"w","interval":"week"},{"code":"m"}])"_ba << u"w"_s;
    }
    void loadChoosesTheDefaultPlan()
    {
        QFETCH(QByteArray, plans);
        load(Json::parse(plans.toStdString()), u"settings"_s);
        QTEST(state().selectedPlanCode.value_or(QString()), "selected");
        // The first state announced is already Loading and already carries the source, so a view
        // can rely on both from the start.
        QCOMPARE(m_states.first().status, Status::Loading);
        QCOMPARE(m_states.first().source, std::optional<QString>(u"settings"_s));
        // Compared as dumped text, so the key names and values must match exactly and no extra
        // property may appear.
        QTRY_COMPARE(lastEvent("billing.paywall_viewed")["properties"].dump(), R"({"source":"settings"})");
    }

    void reloadKeepsTheSelectionAndFailuresKeepThePlans()
    {
        load(Json::array({plan("m", "month", 999), plan("y", "year", 5999)}));
        // No source was given to load(), and the event reports "direct" in its place.
        QTRY_COMPARE(lastEvent("billing.paywall_viewed")["properties"].dump(), R"({"source":"direct"})");
        // The default is y, so m has to be picked by hand for the reload to prove anything.
        m_bloc->add(SelectPlan{state().plans.first()});
        QCOMPARE(state().selectedPlanCode, std::optional<QString>(u"m"_s));

        // The order is reversed and m has a new price. The selection is kept by plan code, not by
        // position, and does not return to the yearly default.
        load(Json::array({plan("y", "year", 5999), plan("m", "month", 899)}));
        QCOMPARE(state().selectedPlanCode, std::optional<QString>(u"m"_s));
        QCOMPARE(state().plans.size(), 2);

        // Nothing from the panel and nothing in the bootstrap: an error, the old plans stay.
        load(Json::array());
        QCOMPARE(state().status, Status::Error);
        QCOMPARE(state().message, std::optional<QString>(u"No plans are available right now."_s));
        QCOMPARE(state().plans.size(), 2);
    }

    void selectingTheSelectedPlanChangesNothing()
    {
        load(Json::array({plan("m", "month", 999), plan("y", "year", 5999)}));
        const int emitted = int(m_states.size());
        // The last plan is y, which load() has already chosen as the default.
        m_bloc->add(SelectPlan{state().plans.last()});
        // Nothing is expected to happen, so there is no condition to poll for; a fixed wait gives
        // a stray state or request time to show itself.
        QTest::qWait(50);
        QCOMPARE(m_states.size(), emitted);
        QCOMPARE(panel().count(u"POST"_s, Quote), 0);
    }

    void theCouponFollowsThePlanUntilRefused()
    {
        load(Json::array({plan("m", "month", 999), plan("y", "year", 5999)}));
        // The figures are in minor units: 5999 less a discount of 1000 leaves 4999, shown below as
        // $49.99.
        panel().enqueue(u"POST"_s, Quote, quoteReply("y", 4999, 1000, "SAVE10"));
        m_bloc->add(ApplyCoupon{u"  save10 "_s});
        QVERIFY(state().checkingCoupon);
        QTRY_VERIFY(!state().checkingCoupon);
        // The typed code is trimmed and put in upper case before it is sent, and the plan is the
        // yearly default.
        QCOMPARE(panel().requests(u"POST"_s, Quote).last().body,
                 R"({"planCode":"y","couponCode":"SAVE10"})"_ba);
        QCOMPARE(state().couponCode, std::optional<QString>(u"SAVE10"_s));
        QCOMPARE(state().discountedPriceLabel(), std::optional<QString>(u"$49.99"_s));

        // A blank code is not sent.
        m_bloc->add(ApplyCoupon{u"   "_s});
        // The count stays at the 1 of the first quote, so the blank code ended before the panel
        // was asked.
        QTest::qWait(30);
        QCOMPARE(panel().count(u"POST"_s, Quote), 1);

        // Another plan: the old quote goes at once, and the same coupon is asked for the new plan.
        panel().enqueue(u"POST"_s, Quote,
                        FakeReply::json(422, {{"message", "This code is not valid for this plan."}}));
        m_bloc->add(SelectPlan{state().plans.first()});
        QCOMPARE(state().selectedPlanCode, std::optional<QString>(u"m"_s));
        // Dropped inside add(), before the new answer: a quote for y must not price plan m. The
        // coupon code stays meanwhile, since it may hold for the new plan as well.
        QVERIFY(!state().quote);
        QCOMPARE(state().couponCode, std::optional<QString>(u"SAVE10"_s));
        QTRY_VERIFY(!state().checkingCoupon);
        QCOMPARE(panel().requests(u"POST"_s, Quote).last().body,
                 R"({"planCode":"m","couponCode":"SAVE10"})"_ba);
        // A refusal takes the coupon out of play altogether and leaves only the error text, which
        // belongs beside the field. That is why no toast is shown.
        QVERIFY(!state().couponCode);
        QVERIFY(!state().quote);
        QCOMPARE(state().couponError, std::optional<QString>(u"This code is not valid for this plan."_s));
        QCOMPARE(ToastModel::instance().count(), 0);

        // The next plan change asks for nothing: no coupon is in play any more.
        m_bloc->add(SelectPlan{state().plans.last()});
        QTest::qWait(30);
        // Still 2, the accepted and the refused quote. Changing the plan also removes the error,
        // which spoke of the plan left behind.
        QCOMPARE(panel().count(u"POST"_s, Quote), 2);
        QVERIFY(!state().couponError);
    }

    // The discounted label needs a quote for the selected plan with a discount above zero; the
    // rows break one condition at a time. The later rows check copyWith(), where a field not given
    // keeps its old value.
    void derivedAndClearedFields_data()
    {
        QTest::addColumn<PaywallState>("state");
        QTest::addColumn<std::optional<QString>>("discounted");
        PaywallState base;
        base.selectedPlanCode = u"y"_s;
        base.couponCode = u"C"_s;
        // A discount of 500 and an amount to pay of 4500 for plan y, in minor units, so the label
        // reads €45.00.
        const BillingQuote quote{u"C"_s, u"EUR"_s, 500, u"y"_s, 4500};
        const std::optional<QString> none;
        PaywallState matching = base;
        matching.quote = quote;
        QTest::newRow("quote for the selected plan") << matching << std::optional<QString>(u"€45.00"_s);
        QTest::newRow("no quote") << base << none;
        PaywallState noDiscount = matching;
        noDiscount.quote->discountMinor = 0;
        QTest::newRow("no discount") << noDiscount << none;
        PaywallState otherPlan = matching;
        otherPlan.quote->planCode = u"m"_s;
        QTest::newRow("quote of another plan") << otherPlan << none;
        // A clear flag beats a value given in the same call: coupon D and the quote are passed
        // along with clearCoupon, and still no discounted price results.
        QTest::newRow("cleared coupon")
            << matching.copyWith({.couponCode = u"D"_s, .quote = quote, .clearCoupon = true}) << none;
        QTest::newRow("cleared quote") << matching.copyWith({.quote = quote, .clearQuote = true}) << none;
        QTest::newRow("nothing given keeps everything")
            << matching.copyWith({}) << std::optional<QString>(u"€45.00"_s);
    }
    void derivedAndClearedFields()
    {
        QFETCH(PaywallState, state);
        QTEST(state.discountedPriceLabel(), "discounted");
        const PaywallState withError = state.copyWith({.message = u"m"_s, .couponError = u"e"_s});
        QVERIFY(!withError.copyWith({.couponError = u"x"_s, .clearCouponError = true}).couponError);
        // Clearing the coupon and the quote leaves the message alone; the flags touch only what
        // belongs to them.
        QCOMPARE(withError.copyWith({.clearCoupon = true, .clearQuote = true}).message,
                 std::optional<QString>(u"m"_s));
    }

    // Both rows end in Failed, but at different steps: the first reply has an order and no page to
    // pay on, the second has a page whose file: address is not a web address. The browser is
    // willing in both, so it is not the cause.
    void purchaseOutcomes_data()
    {
        QTest::addColumn<bool>("withRedirect");
        QTest::addColumn<bool>("browserOpens");
        QTest::addColumn<QString>("message");
        QTest::newRow("checkout not created") << false << true << u"Checkout could not be started."_s;
        QTest::newRow("payment page is not a web address")
            << true << true << u"The checkout page could not be opened. Please try again."_s;
    }
    void purchaseOutcomes()
    {
        QFETCH(bool, withRedirect);
        QFETCH(bool, browserOpens);
        QFETCH(QString, message);
        load(Json::array({plan("m", "month", 999), plan("y", "year", 5999)}), u"home"_s);
        Json data = {{"order", {{"number", "O-9"}}}};
        if (withRedirect)
            data["redirectUrl"] = "file:///pay/9";
        panel().enqueue(u"POST"_s, Checkout, FakeReply::json(201, {{"data", data}}));
        m_browser->setOpens(browserOpens);

        m_bloc->add(PurchaseSelectedPlan{});
        // Set before add() returns, so a view can block its buttons at once, well before the
        // checkout reply.
        QCOMPARE(state().phase, PurchasePhase::PendingStore);
        QTRY_COMPARE(state().phase, PurchasePhase::Failed);
        QCOMPARE(state().message, std::optional<QString>(message));
        // The event tells of the attempt and is queued even though the checkout failed. Its source
        // is the one given when the paywall was loaded.
        QTRY_COMPARE(lastEvent("billing.checkout_started")["properties"].dump(),
                     R"({"plan":"y","store":false,"source":"home"})");

        // A later idle from the watcher keeps the message.
        PurchaseObserver::instance().announce(PurchasePhase::Idle);
        // The phase follows the observer, but the message must survive it, or the reason for the
        // failure would vanish before the user could read it.
        QCOMPARE(state().phase, PurchasePhase::Idle);
        QCOMPARE(state().message, std::optional<QString>(message));
    }

    void theWatcherDrivesThePhaseAndCancelKeepsTheOrder()
    {
        load(Json::array({plan("y", "year", 5999)}));
        panel().enqueue(u"POST"_s, Quote, quoteReply("y", 4999, 1000, "SAVE10"));
        m_bloc->add(ApplyCoupon{u"save10"_s});
        QTRY_VERIFY(state().quote);
        panel().enqueue(
            u"POST"_s, Checkout,
            FakeReply::json(
                201, {{"data", {{"order", {{"number", "O-10"}}}, {"redirectUrl", "https://pay.test/10"}}}}));
        // A standing reply rather than a queued one: the watcher may ask more than once, and
        // "open" keeps it watching.
        panel().on(u"GET"_s, u"/api/v1/billing/orders/O-10"_s,
                   FakeReply::json(200, {{"data", {{"status", "open"}}}}));

        m_bloc->add(PurchaseSelectedPlan{});
        // Watching starts only after the panel has answered the checkout request, hence the wait.
        QTRY_VERIFY(m_checkout->isWatching());
        QCOMPARE(panel().requests(u"POST"_s, Checkout).last().json()["couponCode"].dump(), R"("SAVE10")");
        // One more request than so far has to arrive, so the phase below is checked after the
        // watcher has had time to ask again, not just right after the checkout.
        QVERIFY(panel().waitForRequests(panel().requests().size() + 1));
        QCOMPARE(state().phase, PurchasePhase::PendingStore);

        m_bloc->add(CancelWebCheckout{});
        // Cancelling takes effect before add() returns. It only ends the watching: the order stays
        // recorded, because a payment may already be under way on the page.
        QCOMPARE(state().phase, PurchasePhase::Idle);
        QVERIFY(!m_checkout->isWatching());
        QVERIFY(WebCheckoutService::pendingOrder());

        // The payment lands later: the next opening of the paywall settles first and grants it.
        panel().on(u"GET"_s, u"/api/v1/billing/orders/O-10"_s,
                   FakeReply::json(200, {{"data", {{"status", "paid"}}}}));
        load(Json::array({plan("y", "year", 5999)}));
        // Compared without waiting: the recorded order is settled before the load leaves Loading,
        // so by now the grant has arrived and the record is gone.
        QCOMPARE(state().phase, PurchasePhase::Granted);
        QVERIFY(!WebCheckoutService::pendingOrder());

        // A restore that fails nowhere leaves the phase to the watcher.
        m_bloc->add(RestorePurchases{});
        // Both are set at once, and restoring ends only when the observer announces an outcome;
        // the case announces the grant itself.
        QCOMPARE(state().phase, PurchasePhase::Verifying);
        QVERIFY(state().restoring);
        PurchaseObserver::instance().announce(PurchasePhase::Granted);
        QVERIFY(!state().restoring);
    }

    // After close() the bloc object still exists but neither follows the observer nor takes
    // events. The LoadPaywall added here needs no scripted reply for that reason, and no state is
    // announced.
    void aClosedControllerHearsNothing()
    {
        m_bloc->close();
        PurchaseObserver::instance().announce(PurchasePhase::Granted);
        m_bloc->add(LoadPaywall{});
        QVERIFY(m_states.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPaywallBloc)
#include "tst_paywall_bloc.moc"
