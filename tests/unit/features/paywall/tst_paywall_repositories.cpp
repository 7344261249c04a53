// The paywall's plans: the panel's list when it has one, the remote configuration's otherwise.

#include "core/constants/store_keys.h"
#include "core/helpers/toast_model.h"
#include "core/registry/service_locator.h"
#include "core/services/billing/billing_remote_datasource.h"
#include "core/services/bootstrap/bootstrap_service.h"
#include "core/store/store.h"
#include "core/utils/wait_for.h"
#include "features/paywall/data/repositories/paywall_repositories_impl.h"
#include "support/panel_fixture.h"
#include "support/paywall_test_data.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using namespace PaywallTestData;

// Keeps the order of the list, so comparing the result checks the order of the plans as well as
// their codes.
QStringList codes(const QList<PremiumPlan> &plans)
{
    QStringList out;
    for (const PremiumPlan &p : plans)
        out << p.code;
    return out;
}

} // namespace

// Checks where the repository takes its plans from. The panel's reply is queued before each call,
// and the fallback list is put into the bootstrap service through its cache. Both sources are
// changed step by step within one case, so the order of the steps matters.
class TestPaywallRepositories : public QObject
{
    Q_OBJECT

    std::unique_ptr<PanelFixture> m_fixture;

    FakePanel &panel() { return m_fixture->panel(); }

    // Writes the document to the store and lets the service load it from there, without a request
    // to the panel. The write has to finish first, or the service would read the previous
    // document. An empty array takes away plans set earlier.
    void useBootstrapPlans(const Json &plans)
    {
        const Json document = {{"subscription", {{"plans", plans}}}};
        waitForTask(Store::box().put(QString::fromLatin1(StoreKeys::Bootstrap),
                                     StoreValue(toQString(document.dump()))));
        BootstrapService::instance().loadFromCache();
    }

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void init()
    {
        m_fixture = std::make_unique<PanelFixture>();
        // The API client is looked up inside the factory, so it is resolved when the data source
        // is built and not while init() is running.
        ServiceLocator::instance().registerLazy<BillingRemoteDatasource>(
            [] { return std::make_unique<BillingRemoteDatasourceImpl>(sl<ApiClient>()); });
    }
    void cleanup() { m_fixture.reset(); }

    void plansFallBackToTheBootstrapOrAreReplaced()
    {
        PaywallRepositoriesImpl repository;
        useBootstrapPlans(Json::array({plan("boot-m", "month", 999), plan("boot-y", "year", 5999)}));

        panel().enqueue(u"GET"_s, Plans, FakeReply::json(200, {{"data", Json::array()}}));
        auto plans = waitForTask(repository.loadPlans());
        // A successful but empty answer counts as having no list, and the configured plans are
        // returned in their own order.
        QCOMPARE(codes(plans.value()), (QStringList{u"boot-m"_s, u"boot-y"_s}));

        panel().enqueue(u"GET"_s, Plans, FakeReply::json(503, {{"message", "down"}}));
        QCOMPARE(codes(waitForTask(repository.loadPlans()).value()), (QStringList{u"boot-m"_s, u"boot-y"_s}));
        // The user still gets plans, so the panel's failure is kept quiet.
        QCOMPARE(ToastModel::instance().count(), 0);

        panel().enqueue(u"GET"_s, Plans,
                        FakeReply::json(200, {{"data", Json::array({plan("web-w", "week", 299)})}}));
        plans = waitForTask(repository.loadPlans());
        // The panel's list replaces the configured one; the two are not merged. One plan is enough
        // for that, and its 299 minor units become $2.99.
        QCOMPARE(codes(plans.value()), QStringList{u"web-w"_s});
        QCOMPARE(plans.value().first().priceLabel, u"$2.99"_s);

        useBootstrapPlans(Json::array());
        panel().enqueue(u"GET"_s, Plans, FakeReply::json(200, {{"data", Json::array()}}));
        plans = waitForTask(repository.loadPlans());
        // With both sources empty the result is a failure, even though the panel answered 200, so
        // a caller never gets a successful empty list here.
        QVERIFY(plans.isFailure());
        QCOMPARE(plans.failure().message(), u"No plans are available right now."_s);
    }
};

QTEST_GUILESS_MAIN(TestPaywallRepositories)
#include "tst_paywall_repositories.moc"
