/*
 * Joins the billing data source, the web checkout and the profile service into the paywall's
 * operations. Loading plans and restoring purchases both settle a pending order on the way;
 * quoting and purchasing go straight to one collaborator.
 */
#include "features/paywall/data/repositories/paywall_repositories_impl.h"

#include "core/registry/service_locator.h"
#include "core/services/auth/auth_service.h"
#include "core/services/billing/billing_remote_datasource.h"
#include "core/services/billing/web_checkout_service.h"
#include "core/services/bootstrap/bootstrap_service.h"

PaywallRepositoriesImpl::PaywallRepositoriesImpl(WebCheckoutService *checkout)
    : m_checkout(checkout)
{
}

WebCheckoutService &PaywallRepositoriesImpl::checkout() const
{
    return m_checkout ? *m_checkout : WebCheckoutService::instance();
}

QCoro::Task<Result<QList<PremiumPlan>>> PaywallRepositoriesImpl::loadPlans()
{
    // Read first as the fallback, into a local list that the panel's answer may replace.
    QList<PlanConfig> records = BootstrapService::instance().current().subscription.plans;
    const Result<QList<PlanConfig>> fromPanel = co_await sl<BillingRemoteDatasource>().getPlans();
    // The panel's list replaces the bootstrap's entirely; its failure or an empty list changes nothing.
    if (fromPanel.isValue() && !fromPanel.value().isEmpty())
        records = fromPanel.value();
    // Tested before the settling, so a load without plans returns early and leaves a pending order
    // alone.
    if (records.isEmpty())
        co_return UnknownFailure(QStringLiteral("No plans are available right now."));

    co_await checkout().settlePending();

    QList<PremiumPlan> plans;
    plans.reserve(records.size());
    for (const PlanConfig &record : records)
        plans.append(PremiumPlan::webPriced(record));
    co_return plans;
}

QCoro::Task<Result<BillingQuote>> PaywallRepositoriesImpl::quote(PremiumPlan plan,
                                                                 std::optional<QString> couponCode)
{
    // Just the plan's code goes out; the price shown with the plan plays no part in the request.
    co_return co_await sl<BillingRemoteDatasource>().quote(plan.code, couponCode);
}

QCoro::Task<bool> PaywallRepositoriesImpl::purchase(PremiumPlan plan, std::optional<QString> couponCode)
{
    co_return co_await checkout().start(std::move(plan), std::move(couponCode));
}

QCoro::Task<> PaywallRepositoriesImpl::restorePurchases()
{
    // The order matters: the profile is read after the settling, so that it can show what the
    // settled order changed.
    co_await checkout().settlePending();
    co_await AuthService::instance().syncProfile();
}
