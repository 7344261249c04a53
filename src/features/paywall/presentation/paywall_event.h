#pragma once

#include "core/services/billing/premium_plan.h"
#include "core/services/billing/purchase_phase.h"

#include <QString>

#include <optional>
#include <variant>

/// The paywall screen opened (sent once); `source` names where from.
struct LoadPaywall
{
    std::optional<QString> source;
};
/// A plan tile was tapped.
struct SelectPlan
{
    PremiumPlan plan;
};
/// A promo code, as typed.
struct ApplyCoupon
{
    QString code;
};
struct RemoveCoupon
{};
/// The main button.
struct PurchaseSelectedPlan
{};
/// "Cancel" under the main button while waiting for the payment.
struct CancelWebCheckout
{};
struct RestorePurchases
{};
/// A phase the purchase observer announced.
struct PurchasePhaseChanged
{
    PurchasePhase phase;
};

using PaywallEvent = std::variant<LoadPaywall, SelectPlan, ApplyCoupon, RemoveCoupon, PurchaseSelectedPlan,
                                  CancelWebCheckout, RestorePurchases, PurchasePhaseChanged>;
