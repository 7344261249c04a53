/*
 * Declares the paywall's data operations over a replaceable checkout service, so that a caller can
 * supply its own while the default stays shared.
 */
#pragma once

#include "features/paywall/domain/repositories/paywall_repositories.h"

class WebCheckoutService;

class PaywallRepositoriesImpl : public PaywallRepositories
{
public:
    /// `checkout` defaults to `WebCheckoutService::instance()`; the data source is
    /// `sl<BillingRemoteDatasource>()`.
    explicit PaywallRepositoriesImpl(WebCheckoutService *checkout = nullptr);

    QCoro::Task<Result<QList<PremiumPlan>>> loadPlans() override;
    QCoro::Task<Result<BillingQuote>> quote(PremiumPlan plan, std::optional<QString> couponCode) override;
    QCoro::Task<bool> purchase(PremiumPlan plan, std::optional<QString> couponCode) override;
    QCoro::Task<> restorePurchases() override;

private:
    WebCheckoutService &checkout() const;

    // Not owned, and must outlive this object when given. Null selects the shared service, which
    // `checkout()` looks up at each use.
    WebCheckoutService *m_checkout;
};
