// The billing API through the real client against the fake panel: the requests it sends and the answers
// it reads.

#include "core/helpers/toast_model.h"
#include "core/services/billing/billing_remote_datasource.h"
#include "core/utils/wait_for.h"
#include "support/json_compare.h"
#include "support/panel_fixture.h"
#include "support/paywall_test_data.h"

#include <QTest>

using namespace Qt::StringLiterals;

using namespace PaywallTestData;

// Drives a BillingRemoteDatasourceImpl through the fixture's client and checks both sides of each
// call: the request the panel recorded and the value or failure that comes back. A test scripts
// the panel first, blocks on the returned task with waitForTask, then inspects the result. Fixture
// and data source are rebuilt for every test function and data row, so replies and recorded
// requests never leak between them. Within one test the requests pile up, which is why some checks
// read the first and others the last.
class TestBillingRemoteDatasource : public QObject
{
    Q_OBJECT

    std::unique_ptr<PanelFixture> m_fixture;
    std::unique_ptr<BillingRemoteDatasourceImpl> m_remote;

    FakePanel &panel() { return m_fixture->panel(); }

private Q_SLOTS:
    // Fixes the default locale, so number and date text does not vary with the machine running the
    // tests.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void init()
    {
        m_fixture = std::make_unique<PanelFixture>();
        // Comes after the fixture because it is built on the fixture's client.
        m_remote = std::make_unique<BillingRemoteDatasourceImpl>(m_fixture->client());
    }
    void cleanup()
    {
        // The reverse of init(): the data source goes before the fixture whose client it was
        // given.
        m_remote.reset();
        m_fixture.reset();
    }

    void plansSkipNonObjectsAndMalformedListsFail()
    {
        // Of the three entries only the object survives; the number and the string are dropped
        // without failing the call.
        panel().enqueue(u"GET"_s, Plans,
                        FakeReply::json(200, {{"data", Json::array({plan("a", "month", 1), 3, "x"})}}));
        auto plans = waitForTask(m_remote->getPlans());
        QVERIFY(plans.isValue());
        QCOMPARE(plans.value().size(), 1);
        QCOMPARE(plans.value().first().code, u"a"_s);
        QVERIFY(panel().requests(u"GET"_s, Plans).first().header("Authorization") == std::nullopt);

        // Here "data" is an object instead of a list, which reads as no plans at all, still a
        // value and not a failure.
        panel().enqueue(u"GET"_s, Plans, FakeReply::json(200, {{"data", {{"code", "a"}}}}));
        QVERIFY(waitForTask(m_remote->getPlans()).value().isEmpty());

        // An entry that is an object is not skipped when a field inside it has the wrong type:
        // text in "highlights" fails the whole list.
        Json bad = plan("b", "year", 1);
        bad["highlights"] = "fast";
        panel().enqueue(u"GET"_s, Plans, FakeReply::json(200, {{"data", Json::array({bad})}}));
        plans = waitForTask(m_remote->getPlans());
        QVERIFY(plans.isFailure());
        QCOMPARE(plans.failure().kind(), Failure::Kind::Unknown);
    }

    void quoteReadsTheAnswer_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("couponCode"); // "<absent>" when absent
        QTest::addColumn<QString>("planCode");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("discount");
        QTest::addColumn<QString>("currency");
        // The only row wrapped in "data"; the others put the fields at the top level, and both
        // shapes are read. The fractional discount 1000.7 is cut to 1000.
        QTest::newRow("full")
            << R"({"data":{"planCode":"y2","coupon":{"code":"SAVE"},"amount":{"totalMinor":4999,"discountMinor":1000.7,"currency":"USD"}}})"_ba
            << true << u"SAVE"_s << u"y2"_s << qint64(4999) << qint64(1000) << u"USD"_s;
        // A coupon object without a code gives an empty code, while a missing coupon object gives
        // none. With no planCode in the answer, the requested "year" is used.
        QTest::newRow("coupon without code") << R"({"coupon":{},"amount":{"totalMinor":1}})"_ba << true
                                             << QString() << u"year"_s << qint64(1) << qint64(0) << QString();
        // An empty amount object is enough for success: both sums are 0 and the currency is empty.
        QTest::newRow("no coupon") << R"({"amount":{}})"_ba << true << u"<absent>"_s << u"year"_s << qint64(0)
                                   << qint64(0) << QString();
        // In failing rows the couponCode column carries the expected failure message instead; left
        // empty, the message is not compared.
        QTest::newRow("no amount") << R"({"planCode":"y"})"_ba << false
                                   << u"The price could not be checked."_s << QString() << qint64(0)
                                   << qint64(0) << QString();
        QTest::newRow("total as text") << R"({"amount":{"totalMinor":"12"}})"_ba << false << QString()
                                       << QString() << qint64(0) << qint64(0) << QString();
    }
    void quoteReadsTheAnswer()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, ok);
        QFETCH(QString, couponCode);
        // The reply is raw text, so the client receives the row's exact bytes; the header then
        // marks them as JSON.
        FakeReply reply = FakeReply::text(200, answer);
        reply.withHeader("Content-Type", "application/json");
        panel().enqueue(u"POST"_s, Quote, reply);
        const auto quote = waitForTask(m_remote->quote(u"year"_s, u"SAVE"_s));
        // A byte comparison, so the order of the keys counts as well as their values.
        QCOMPARE(panel().requests(u"POST"_s, Quote).first().body,
                 R"({"planCode":"year","couponCode":"SAVE"})"_ba);
        QCOMPARE(quote.isValue(), ok);
        if (!ok) {
            QCOMPARE(quote.failure().kind(), Failure::Kind::Unknown);
            if (!couponCode.isEmpty())
                QCOMPARE(quote.failure().message(), couponCode);
            return;
        }
        // The marker keeps "no coupon" apart from a coupon whose code is empty.
        QCOMPARE(quote.value().couponCode.value_or(u"<absent>"_s), couponCode);
        QTEST(quote.value().planCode, "planCode");
        QTEST(qint64(quote.value().totalMinor), "total");
        QTEST(qint64(quote.value().discountMinor), "discount");
        QTEST(quote.value().currency, "currency");
    }

    void checkoutBodyAndAnswer()
    {
        // The order number arrives as the number 1042 and is read as the text "1042".
        panel().enqueue(
            u"POST"_s, Checkout,
            FakeReply::json(
                201, {{"data", {{"order", {{"number", 1042}}}, {"redirectUrl", "https://pay.test/1"}}}}));
        auto order = waitForTask(m_remote->createCheckout(u"year"_s, std::nullopt));
        QVERIFY(order.isValue());
        QCOMPARE(order.value(), (CheckoutOrder{u"1042"_s, u"https://pay.test/1"_s}));
        // Without a coupon the key is left out of the body, not sent as null.
        QCOMPARE(panel().requests().last().body, R"({"planCode":"year","gateway":"stripe"})"_ba);

        // An order number alone does not make a checkout: with no redirectUrl the call fails, even
        // though the panel answered 200.
        panel().enqueue(u"POST"_s, Checkout,
                        FakeReply::json(200, {{"data", {{"order", {{"number", "A1"}}}}}}));
        order = waitForTask(m_remote->createCheckout(u"year"_s, u"SAVE"_s));
        QCOMPARE(panel().requests().last().body,
                 R"({"planCode":"year","gateway":"stripe","couponCode":"SAVE"})"_ba);
        QVERIFY(order.isFailure());
        QCOMPARE(order.failure(), Failure(UnknownFailure(u"Checkout could not be started."_s)));
    }

    void orderStatusAndPanelErrors()
    {
        // The slash in "A/1" has to travel as %2F, otherwise it would split the order number into
        // two path segments. An answer without a status gives an empty string, not a failure.
        panel().enqueue(u"GET"_s, u"/api/v1/billing/orders/A%2F1"_s,
                        FakeReply::json(200, {{"data", {{"id", 1}}}}));
        const auto status = waitForTask(m_remote->orderStatus(u"A/1"_s));
        QVERIFY(status.isValue());
        QCOMPARE(status.value(), QString());

        // Silent calls bring the panel's failure without a toast; the renewal cancel toasts it.
        panel().on(u"POST"_s, Quote,
                   FakeReply::json(422, {{"message", "Coupon expired"}, {"code", "COUPON_EXPIRED"}}));
        const auto refused = waitForTask(m_remote->quote(u"year"_s, std::nullopt));
        // The failure keeps the HTTP status, the panel's message and its code, so callers can tell
        // refusals apart.
        QCOMPARE(refused.failure(), Failure(ApiFailure(422, u"Coupon expired"_s, u"COUPON_EXPIRED"_s)));
        QCOMPARE(ToastModel::instance().count(), 0);

        // An accepted cancel is a value, not the empty result a coroutine has before it returns.
        panel().enqueue(u"POST"_s, u"/api/v1/subscription/cancel"_s, FakeReply::json(200, Json::object()));
        QVERIFY(waitForTask(m_remote->cancelRenewal()).isValue());

        // The accepted reply queued above is used up by now, so this standing 409 answers the
        // second cancel.
        panel().on(u"POST"_s, u"/api/v1/subscription/cancel"_s,
                   FakeReply::json(409, {{"message", "Nothing to cancel"}}));
        const auto cancelled = waitForTask(m_remote->cancelRenewal());
        QCOMPARE(cancelled.failure().statusCode(), 409);
        QCOMPARE(ToastModel::instance().count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestBillingRemoteDatasource)
#include "tst_billing_remote_datasource.moc"
