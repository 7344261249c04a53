// The paywall screen's view of its controller, and the cancel-renewal button, against the fake panel
// and browser: the body cases, the plan tiles' chips, the main button table and the lines under it,
// the promo code field, the inert controls while the payment is awaited, the premium card, and
// closing on a grant.

#include "app/init_service_locator.h"
#include "core/constants/store_keys.h"
#include "core/helpers/toast_model.h"
#include "core/network/api_client.h"
#include "core/network/logger_interceptor.h"
#include "core/registry/service_locator.h"
#include "core/services/auth/auth_service.h"
#include "core/services/billing/purchase_observer.h"
#include "core/services/billing/web_checkout_service.h"
#include "core/services/bootstrap/bootstrap_service.h"
#include "core/store/session_store.h"
#include "core/store/store.h"
#include "core/utils/wait_for.h"
#include "features/paywall/data/repositories/paywall_repositories_impl.h"
#include "features/paywall/presentation/cancel_renewal.h"
#include "features/paywall/presentation/paywall_screen.h"
#include "support/fake_browser.h"
#include "support/panel_fixture.h"
#include "support/paywall_test_data.h"
#include "support/recording_navigator.h"
#include "support/test_api_client.h"
#include "support/toast_lines.h"
#include "widgets/brand_style.h"
#include "widgets/confirmation.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace PaywallTestData;

// Lets the user documents of the premium card's table travel through a QTest column.
Q_DECLARE_METATYPE(Json)

namespace {

// The prices are chosen for the chips: twelve months at 999 make 11988, and 5999 is about half of
// that, so the yearly tile says "Save 50%". The intervals are in upper case, and the screen must
// still recognise them.
Json threePlans()
{
    Json plans =
        Json::array({plan("m", "MONTH", 999), plan("y", "YEAR", 5999), plan("l", "LIFETIME", 14999)});
    plans[0]["name"] = "Monthly";
    plans[1]["name"] = "Yearly";
    plans[2]["name"] = "Lifetime";
    return plans;
}

} // namespace

// Works the screen through the calls its view would make and reads back labels, flags and tile
// roles, with the real controller and checkout service underneath. Session, toasts and the
// purchase observer belong to the process, so init() and cleanup() clear what a case left there. A
// RecordingNavigator notes the navigation calls, which is how closing the screen is seen.
class TestPaywallScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<PanelFixture> m_fixture;
    std::unique_ptr<FakeBrowser> m_browser;
    std::unique_ptr<WebCheckoutService> m_checkout;
    std::unique_ptr<RecordingNavigator> m_navigator;
    std::unique_ptr<PaywallScreen> m_screen;

    FakePanel &panel() { return m_fixture->panel(); }
    PaywallScreen &screen() { return *m_screen; }

    /// Opens the screen over `plans` and waits for them.
    void open(Json plans, const QString &source = {})
    {
        // A standing reply, set before the screen exists, so every load of the plans in the case
        // gets the same list.
        panel().on(u"GET"_s, Plans, plansReply(std::move(plans)));
        m_screen = std::make_unique<PaywallScreen>(m_checkout.get());
        // The source has to be set before open(), which starts the load that carries it.
        m_screen->setSource(source);
        m_screen->open();
        QCOMPARE(screen().body(), PaywallScreen::Body::Loading);
        QTRY_VERIFY(screen().state().status != Status::Loading);
    }
    // Reads a tile through the model's roles, as a view would, so the tests cover what is really
    // displayed.
    QVariant tile(int row, int role) const { return m_screen->plans()->index(row).data(role); }

private Q_SLOTS:
    void initTestCase()
    {
        // The expected prices, such as "$59.99", are written in the American form.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Long enough that no toast expires between the action that raised it and the check that
        // reads it.
        ToastModel::instance().setLifetime(std::chrono::minutes(5));
    }
    void init()
    {
        m_fixture = std::make_unique<PanelFixture>();
        initServiceLocator();
        useTestApiClient(panel().baseUrl());
        m_checkout = std::make_unique<WebCheckoutService>(WebCheckoutService::Collaborators::ofProcess(),
                                                          nullptr, 20ms);
        // One service for the screen and the repository, so cancelling on the screen stops the
        // watching that a purchase started.
        WebCheckoutService *checkout = m_checkout.get();
        ServiceLocator::instance().registerLazy<PaywallRepositories>(
            [checkout] { return std::make_unique<PaywallRepositoriesImpl>(checkout); });
        BootstrapService::instance().loadFromCache();
        m_browser = std::make_unique<FakeBrowser>();
        m_navigator = std::make_unique<RecordingNavigator>();
        // The toast list is shared by the whole process; several cases read the last entry or
        // compare the full list.
        ToastModel::instance().clear();
    }
    void cleanup()
    {
        // The screen holds a pointer to the checkout service and goes first. The session is
        // cleared while the fixture and its store still exist, so a premium user does not leak
        // into the next case.
        m_screen.reset();
        m_checkout.reset();
        QTest::qWait(30);
        waitForTask(SessionStore::instance().clear());
        m_navigator.reset();
        m_browser.reset();
        m_fixture.reset();
    }

    void tilesChipsAndTheDefaultPlan()
    {
        open(threePlans(), u"profile"_s);
        QCOMPARE(screen().body(), PaywallScreen::Body::Content);
        QCOMPARE(screen().plans()->count(), 3);
        QCOMPARE(tile(0, PlanTileModel::ChipLabelRole).toString(), QString());
        // 5999 against 12 × 999 = 11988 is a saving of just under 50 percent, rounded to a whole
        // number.
        QCOMPARE(tile(1, PlanTileModel::ChipLabelRole).toString(), u"Best value · Save 50%"_s);
        QCOMPARE(tile(1, PlanTileModel::ChipToneRole).toInt(), int(ChipTone::Solid));
        QCOMPARE(tile(2, PlanTileModel::ChipLabelRole).toString(), u"Pay once"_s);
        QCOMPARE(tile(2, PlanTileModel::ChipToneRole).toInt(), int(ChipTone::Accent));
        // Nothing was selected by hand: the yearly plan is the default, though it is second in the
        // list.
        QCOMPARE(tile(1, PlanTileModel::SelectedRole).toBool(), true);
        QCOMPARE(tile(0, PlanTileModel::SelectedRole).toBool(), false);
        QCOMPARE(tile(1, PlanTileModel::PriceLabelRole).toString(), u"$59.99"_s);
        QCOMPARE(tile(1, PlanTileModel::PeriodLabelRole).toString(), u"/year"_s);
        // 5999 / 12 is 499.9 minor units, rounded to $5.00; the sign in front marks it as
        // approximate. The monthly tile has no such line, as it would repeat its own price.
        QCOMPARE(tile(1, PlanTileModel::PerMonthLabelRole).toString(), u"≈ $5.00/month"_s);
        QCOMPARE(tile(0, PlanTileModel::PerMonthLabelRole).toString(), QString());
        QCOMPARE(screen().mainLabel(), u"Continue"_s);
        QVERIFY(screen().mainEnabled());
        QCOMPARE(
            screen().paymentNote(),
            u"You'll pay on Stripe's secure page in your browser. Cancel the renewal anytime from your profile."_s);

        screen().select(u"l"_s);
        QCOMPARE(tile(2, PlanTileModel::SelectedRole).toBool(), true);
        // A lifetime plan has nothing to renew, so both the button and the note below it change
        // with the selection.
        QCOMPARE(screen().mainLabel(), u"Get lifetime access"_s);
        QCOMPARE(screen().paymentNote(), u"One-time payment on Stripe's secure page — no renewal."_s);
    }

    void withoutAMonthlyPlanTheYearIsJustBestValue()
    {
        open(Json::array({plan("y", "YEAR", 5999), plan("q", "QUARTER", 2499)}));
        // A saving is measured against the monthly price. With no monthly plan there is no
        // percentage to state, and the chip keeps only its first half.
        QCOMPARE(tile(0, PlanTileModel::ChipLabelRole).toString(), u"Best value"_s);
        QCOMPARE(tile(1, PlanTileModel::ChipLabelRole).toString(), QString());
    }

    void aDiscountIsWhatYouPay()
    {
        open(threePlans());
        screen().expandPromo();
        QVERIFY(screen().promoExpanded());
        panel().enqueue(u"POST"_s, Quote, quoteReply("y", 4999, 1000, "SAVE10"));
        screen().setPromoText(u" save10 "_s);
        screen().applyPromo();
        // The checking state is there as soon as applyPromo() returns, and the field is locked
        // with it so the code cannot change under a running request.
        QVERIFY(screen().checkingCoupon());
        QCOMPARE(screen().applyLabel(), u"Checking…"_s);
        QVERIFY(!screen().promoEnabled());
        QTRY_VERIFY(screen().couponApplied());
        QCOMPARE(panel().requests(u"POST"_s, Quote).last().json()["couponCode"].dump(), R"("SAVE10")");
        // The button shows what will be charged, 5999 − 1000 = 4999, in place of the plain
        // "Continue".
        QCOMPARE(screen().mainLabel(), u"Pay $49.99"_s);
        QCOMPARE(screen().couponText(), u"SAVE10 applied — you pay $49.99"_s);

        // Another plan: the plain label until its own quote arrives.
        panel().enqueue(u"POST"_s, Quote, quoteReply("m", 999, 0, "SAVE10").after(200));
        // The reply scripted above is held back for 200 ms, which leaves time to see the state
        // between the two quotes. The old price is gone at once, while the code still counts as
        // applied.
        screen().select(u"m"_s);
        QCOMPARE(screen().mainLabel(), u"Continue"_s);
        QCOMPARE(screen().couponText(), u"SAVE10 applied"_s);
        QTRY_VERIFY(!screen().checkingCoupon());
        // The new quote accepts the code but with a discount of 0, so there is no lower price to
        // name and the text stays the same.
        QCOMPARE(screen().couponText(), u"SAVE10 applied"_s);

        // Removing brings the field back with the text typed before.
        screen().removeCoupon();
        QVERIFY(!screen().couponApplied());
        QVERIFY(screen().promoExpanded());
        // Typed as " save10 ": the field holds the text in upper case but keeps the blanks. They
        // are trimmed only for the request, so typing a blank does not disturb the field.
        QCOMPARE(screen().promoText(), u" SAVE10 "_s);
    }

    void aRefusedCouponKeepsTheFieldOpen()
    {
        open(threePlans());
        screen().expandPromo();
        panel().enqueue(u"POST"_s, Quote, FakeReply::json(422, Json{{"message", "This code has expired."}}));
        screen().setPromoText(u"OLD"_s);
        screen().applyPromo();
        QTRY_VERIFY(!screen().checkingCoupon());
        QVERIFY(!screen().couponApplied());
        // After a refusal the text and the open field stay as they were, so the user can correct
        // the code instead of typing it again.
        QVERIFY(screen().promoExpanded());
        QCOMPARE(screen().couponError(), u"This code has expired."_s);
        QCOMPARE(screen().promoText(), u"OLD"_s);

        // Blanks only are not sent.
        screen().setPromoText(u"   "_s);
        screen().applyPromo();
        // Still the 1 request of the refused code.
        QCOMPARE(panel().count(u"POST"_s, Quote), 1);
    }

    void everythingButCancelIsInertWhileThePaymentIsAwaited()
    {
        open(threePlans());
        screen().expandPromo();
        panel().enqueue(u"POST"_s, Quote, quoteReply("y", 4999, 1000, "SAVE10"));
        screen().setPromoText(u"SAVE10"_s);
        screen().applyPromo();
        QTRY_VERIFY(screen().couponApplied());
        panel().enqueue(
            u"POST"_s, Checkout,
            FakeReply::json(
                201, {{"data", {{"order", {{"number", "O-1"}}}, {"redirectUrl", "https://pay.test/1"}}}}));
        panel().on(u"GET"_s, u"/api/v1/billing/orders/O-1"_s,
                   FakeReply::json(200, {{"data", {{"status", "open"}}}}));

        screen().purchase();
        // True as soon as purchase() returns, before the panel has answered, so a second press
        // finds the screen already locked.
        QVERIFY(screen().waitingForPayment());
        QTRY_VERIFY(m_checkout->isWatching());
        QVERIFY(screen().inert());
        QCOMPARE(screen().mainLabel(), u"Waiting for payment…"_s);
        QVERIFY(screen().mainBusy());
        QVERIFY(!screen().mainEnabled());
        QVERIFY(!screen().promoEnabled());
        QCOMPARE(
            screen().paymentNote(),
            u"Finish the payment on the Stripe page in your browser — premium unlocks here on its own."_s);

        // These calls go straight to the screen, past any disabled control. The screen itself has
        // to ignore them: the plan, the coupon and the number of checkouts must all stay as they
        // were.
        screen().select(u"m"_s);
        screen().removeCoupon();
        screen().purchase();
        QCOMPARE(screen().state().selectedPlanCode, std::optional<QString>(u"y"_s));
        QVERIFY(screen().couponApplied());
        QCOMPARE(panel().count(u"POST"_s, Checkout), 1);

        screen().cancelCheckout();
        QVERIFY(!screen().waitingForPayment());
        QVERIFY(!m_checkout->isWatching());
        QVERIFY(screen().mainEnabled());
        // Cancelling gives back the state before the purchase, with the coupon and its quote, so
        // the reduced price is on the button again.
        QCOMPARE(screen().mainLabel(), u"Pay $49.99"_s);
    }

    void aGrantClosesTheScreen()
    {
        open(threePlans());
        // The screen closes on a grant only if it was waiting for a payment, so the waiting phase
        // is announced first. By itself it must not navigate.
        PurchaseObserver::instance().announce(PurchasePhase::PendingStore);
        QCOMPARE(m_navigator->calls, QStringList{});
        PurchaseObserver::instance().announce(PurchasePhase::Granted);
        QCOMPARE(m_navigator->calls, QStringList{u"pop"_s});
        // Once only.
        PurchaseObserver::instance().announce(PurchasePhase::Granted);
        // A second grant must not pop again, because that would take away the page beneath the
        // paywall.
        QCOMPARE(m_navigator->calls, QStringList{u"pop"_s});
    }

    // A checkout that cannot start says why and leaves the button usable; an order whose page no browser
    // would open is watched all the same, and its address is offered to copy.
    void aCheckoutThatCannotStart_data()
    {
        QTest::addColumn<bool>("created");
        QTest::addColumn<QString>("toastTitle");
        QTest::addColumn<QString>("toastMessage");
        QTest::newRow("refused by the panel")
            << false << u"Couldn't start the checkout"_s << u"Checkout is paused for maintenance."_s;
        // The title column is empty because the created branch checks only the message of the
        // toast.
        QTest::newRow("no browser") << true << QString() << u"Link copied."_s;
    }
    void aCheckoutThatCannotStart()
    {
        QFETCH(bool, created);
        QFETCH(QString, toastTitle);
        QFETCH(QString, toastMessage);
        open(threePlans());
        // Set for both rows, but it matters only where an order is created; the refused checkout
        // ends before there is a page to open.
        m_browser->setOpens(false);
        if (created) {
            panel().enqueue(
                u"POST"_s, Checkout,
                FakeReply::json(
                    201,
                    {{"data", {{"order", {{"number", "O-7"}}}, {"redirectUrl", "https://pay.test/7"}}}}));
            panel().on(u"GET"_s, u"/api/v1/billing/orders/O-7"_s,
                       FakeReply::json(200, {{"data", {{"status", "open"}}}}));
        } else {
            panel().enqueue(u"POST"_s, Checkout,
                            FakeReply::json(503, {{"message", toastMessage.toStdString()}}));
        }
        screen().purchase();
        if (created) {
            // The order's redirect address becomes the link to copy once the browser has refused
            // it.
            QTRY_COMPARE(screen().checkoutLink(), u"https://pay.test/7"_s);
            QVERIFY(screen().waitingForPayment());
            QVERIFY(m_checkout->isWatching());
            // The order counts as pending although no page was opened: the user can pay through
            // the copied link on another device.
            QVERIFY(WebCheckoutService::pendingOrder());
            screen().copyCheckoutLink();
            QCOMPARE(ToastModel::instance().toasts().constLast().message, toastMessage);
            screen().cancelCheckout();
            // The link belongs to the awaited payment and goes away with it.
            QCOMPARE(screen().checkoutLink(), QString());
        } else {
            QTRY_COMPARE(screen().state().phase, PurchasePhase::Failed);
            QVERIFY(screen().mainEnabled());
            QCOMPARE(screen().checkoutLink(), QString());
            // The panel's own message is shown under a title from the screen, and it is the newest
            // toast in the list.
            const Toast &toast = ToastModel::instance().toasts().constLast();
            QCOMPARE(toast.title, toastTitle);
            QCOMPARE(toast.message, toastMessage);
        }
    }

    // The account is read again when the paywall opens, so a payment made elsewhere shows at once; a
    // page that was not waiting for an order stays open when an earlier order settles as it loads.
    void openingReadsTheAccountAgainAndAnEarlierOrderDoesNotCloseIt()
    {
        // The session starts as FREE while the panel already says PREMIUM, so premium can only
        // appear if the account is read again.
        waitForTask(SessionStore::instance().saveSession(u"tok"_s, std::nullopt, Json{{"tier", "FREE"}}));
        panel().on(u"GET"_s, u"/api/v1/me"_s, FakeReply::json(200, {{"data", {{"tier", "PREMIUM"}}}}));
        // Builds by hand the record a started checkout leaves in the store, with the current time
        // as its start. It must be there before the screen opens, since opening is what settles
        // it.
        StoreValue::Map record;
        record.push_back({StoreValue("number"), StoreValue(u"O-5"_s)});
        record.push_back({StoreValue("planCode"), StoreValue(u"y"_s)});
        record.push_back(
            {StoreValue("startedAt"), StoreValue(std::int64_t(QDateTime::currentMSecsSinceEpoch()))});
        waitForTask(
            Store::box().put(QString::fromLatin1(StoreKeys::PendingWebOrder), StoreValue(std::move(record))));
        panel().on(u"GET"_s, u"/api/v1/billing/orders/O-5"_s,
                   FakeReply::json(200, {{"data", {{"status", "paid"}}}}));
        // Guards the case itself: were the user premium already, the wait below would prove
        // nothing.
        QVERIFY(!AuthService::instance().isPremium());
        open(threePlans());
        QTRY_VERIFY(screen().premium());
        QTRY_COMPARE(screen().state().phase, PurchasePhase::Granted);
        // The grant did arrive, so a wrong pop would come about now. This screen never went
        // through the waiting phase, and that alone tells this grant from one it should close on.
        QTest::qWait(30);
        QCOMPARE(m_navigator->calls, QStringList{});
    }

    void aLoadFailureShowsTheErrorAndRetries()
    {
        panel().on(u"GET"_s, Plans, plansReply(Json::array()));
        m_screen = std::make_unique<PaywallScreen>(m_checkout.get());
        m_screen->setSource(u"speed_test"_s);
        m_screen->open();
        // An empty list from the panel and no plans in the configuration make the load fail, which
        // replaces the whole body with the error.
        QTRY_COMPARE(screen().body(), PaywallScreen::Body::Error);
        QCOMPARE(screen().errorMessage(), u"No plans are available right now."_s);

        // Replaces the standing reply, so the retry gets plans where the first load got none.
        panel().on(u"GET"_s, Plans, plansReply(threePlans()));
        screen().retry();
        QCOMPARE(screen().body(), PaywallScreen::Body::Loading);
        QTRY_COMPARE(screen().body(), PaywallScreen::Body::Content);
        // The retry repeats the load with the source given at first, without the caller setting it
        // again.
        QCOMPARE(screen().state().source, std::optional<QString>(u"speed_test"_s));
    }

    void aPremiumUserSeesHowToManageIt_data()
    {
        QTest::addColumn<Json>("user");
        QTest::addColumn<bool>("premium");
        QTest::addColumn<QString>("text");
        const QString lead = u"This account already has premium. "_s;
        QTest::newRow("web") << Json{{"tier", "PREMIUM"},
                                     {"entitlements", {{"subscription", {{"platform", "STRIPE"}}}}}}
                             << true << lead + u"Manage or cancel the renewal from your profile."_s;
        // This user has no tier: the premium entitlement alone is enough. The platform of the
        // subscription then picks where to manage it.
        QTest::newRow("Google Play")
            << Json{{"entitlements", {{"premium", true}, {"subscription", {{"platform", "GOOGLE"}}}}}} << true
            << lead + u"Manage or cancel it in Google Play › Subscriptions."_s;
        QTest::newRow("App Store") << Json{{"tier", "PREMIUM"},
                                           {"entitlements", {{"subscription", {{"platform", "APPLE"}}}}}}
                                   << true << lead + u"Manage or cancel it in App Store › Subscriptions."_s;
        // With no subscription there is no store or renewal to point to, so the text falls back to
        // the website.
        QTest::newRow("no subscription")
            << Json{{"tier", "PREMIUM"}} << true << lead + u"Manage it from your account on the website."_s;
        // The text is built even for a free user; it is the premium flag that differs.
        QTest::newRow("free") << Json{{"tier", "FREE"}} << false
                              << lead + u"Manage it from your account on the website."_s;
    }
    void aPremiumUserSeesHowToManageIt()
    {
        QFETCH(Json, user);
        waitForTask(SessionStore::instance().saveSession(u"tok"_s, std::nullopt, user));
        open(threePlans());
        QTEST(screen().premium(), "premium");
        QTEST(screen().premiumText(), "text");
    }

    void cancelRenewal()
    {
        waitForTask(SessionStore::instance().saveSession(u"tok"_s, std::nullopt, Json{{"tier", "PREMIUM"}}));
        // Read again after a successful cancellation, so both account requests need an answer. The
        // counts further down show that they are not made before that.
        panel().on(u"GET"_s, u"/api/v1/me"_s, FakeReply::json(200, Json{{"data", {{"tier", "PREMIUM"}}}}));
        panel().on(u"GET"_s, u"/api/v1/me/entitlements"_s,
                   FakeReply::json(200, Json{{"data", {{"premium", true}}}}));
        const QString cancel = u"/api/v1/subscription/cancel"_s;
        // The queued refusal is used up by the first request, and later ones get the standing 200
        // set below. The delay of 200 ms keeps the button busy long enough to be observed.
        panel().enqueue(u"POST"_s, cancel,
                        FakeReply::json(409, Json{{"message", "Already cancelled"}}).after(200));
        panel().on(u"POST"_s, cancel, FakeReply::json(200, Json::object()));
        CancelRenewal button;
        QCOMPARE(button.label(), u"Cancel renewal"_s);

        // Dismissed: nothing is sent.
        button.activate();
        // Opening the confirmation takes a turn of the event loop, so each activate() is followed
        // by a wait before it can be answered.
        QTRY_VERIFY(button.confirmation()->isOpen());
        QCOMPARE(button.confirmation()->title(), u"Stop auto-renew?"_s);
        QCOMPARE(button.confirmation()->confirmLabel(), u"Stop renewal"_s);
        QCOMPARE(button.confirmation()->cancelLabel(), u"Cancel"_s);
        button.confirmation()->answer(false);
        // No request is expected, so a fixed wait gives a wrong one time to arrive before the
        // count is read.
        QTest::qWait(50);
        QCOMPARE(panel().count(u"POST"_s, cancel), 0);
        QVERIFY(!button.working());

        // Refused: the panel's message, under a title of our own (and the client's own toast).
        button.activate();
        QTRY_VERIFY(button.confirmation()->isOpen());
        button.confirmation()->answer(true);
        QTRY_VERIFY(button.working());
        QCOMPARE(button.label(), u"Cancelling…"_s);
        QTRY_VERIFY(!button.working());
        QVERIFY(toastLines().contains(u"Could not cancel: Already cancelled"_s));
        // A refusal changes nothing on the account, so it is not read again.
        QCOMPARE(panel().count(u"GET"_s, u"/api/v1/me"_s), 0);
        // Emptied so that the last check can compare the full list and prove that success raises
        // one toast only.
        ToastModel::instance().clear();

        button.activate();
        QTRY_VERIFY(button.confirmation()->isOpen());
        button.confirmation()->answer(true);
        // The refused request counts too, so the second one makes 2.
        QTRY_COMPARE(panel().count(u"POST"_s, cancel), 2);
        // The button stays busy until the account has been read again. Should it hang, the counts
        // in the message tell which of those requests was reached.
        QTRY_VERIFY2(
            !button.working(),
            qPrintable(u"me %1, entitlements %2, toasts %3"_s.arg(panel().count(u"GET"_s, u"/api/v1/me"_s))
                           .arg(panel().count(u"GET"_s, u"/api/v1/me/entitlements"_s))
                           .arg(toastLines().join(u" / "_s))));
        QCOMPARE(panel().count(u"GET"_s, u"/api/v1/me/entitlements"_s), 1);
        QCOMPARE(toastLines(),
                 QStringList{u"Done: Renewal is off — premium runs until the end of the paid period."_s});
    }
};

// Runs with a full application object, unlike a guiless test; a clipboard, for one, exists in Qt
// only with a GUI application.
QTEST_MAIN(TestPaywallScreen)
#include "tst_paywall_screen.moc"
