#pragma once

#include "core/error/result.h"
#include "core/services/billing/billing_quote.h"
#include "core/services/billing/premium_plan.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <optional>

/// The premium feature's data operations, as the use cases see them.
class PaywallRepositories
{
public:
    virtual ~PaywallRepositories() = default;
    /// The panel's plans (or, when it offers none or cannot be asked, the bootstrap's), priced for the
    /// web; a pending web order is settled first. Fails with "No plans are available right now." when
    /// neither source has a plan.
    virtual QCoro::Task<Result<QList<PremiumPlan>>> loadPlans() = 0;
    /// The panel's quote for `plan` with the coupon, if any.
    virtual QCoro::Task<Result<BillingQuote>> quote(PremiumPlan plan, std::optional<QString> couponCode) = 0;
    /// Starts a web checkout: true when the payment page opened, false when the browser would not.
    /// Throws the `Failure` when the order cannot be created.
    virtual QCoro::Task<bool> purchase(PremiumPlan plan, std::optional<QString> couponCode) = 0;
    /// Settles a pending web order, then re-reads the profile and entitlements.
    virtual QCoro::Task<> restorePurchases() = 0;
};
