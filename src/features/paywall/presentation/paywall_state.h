#pragma once

#include "core/services/billing/billing_quote.h"
#include "core/services/billing/premium_plan.h"
#include "core/services/billing/purchase_phase.h"
#include "core/utils/status.h"

#include <QList>
#include <QString>

#include <optional>

/// What `PaywallState::copyWith` changes: each field given replaces the current value, each field not
/// given keeps it. The three flags clear what they name, whatever else is given for it.
struct PaywallChanges
{
    std::optional<QString> message = {};
    std::optional<Status> status = {};
    std::optional<QList<PremiumPlan>> plans = {};
    std::optional<QString> selectedPlanCode = {};
    std::optional<PurchasePhase> phase = {};
    std::optional<bool> restoring = {};
    std::optional<QString> source = {};
    std::optional<QString> couponCode = {};
    std::optional<BillingQuote> quote = {};
    std::optional<bool> checkingCoupon = {};
    std::optional<QString> couponError = {};
    /// `couponCode` and `quote` become absent.
    bool clearCoupon = false;
    /// `quote` becomes absent.
    bool clearQuote = false;
    /// `couponError` becomes absent.
    bool clearCouponError = false;
};

/// The paywall's state: the plan loading (`status`, `plans`, `message`), the choice (`selectedPlanCode`),
/// the coupon (`couponCode` accepted by the panel, its `quote`, `checkingCoupon` while a quote runs,
/// `couponError` for a refusal) and the purchase (`phase`, `restoring`). `message` has no clearing flag:
/// once set it stays until another message replaces it.
struct PaywallState
{
    std::optional<QString> message;
    Status status = Status::Initial;
    QList<PremiumPlan> plans;
    std::optional<QString> selectedPlanCode;
    PurchasePhase phase = PurchasePhase::Idle;
    bool restoring = false;
    /// Where the paywall was opened from (telemetry).
    std::optional<QString> source;
    std::optional<QString> couponCode;
    std::optional<BillingQuote> quote;
    bool checkingCoupon = false;
    std::optional<QString> couponError;

    PaywallState copyWith(const PaywallChanges &changes) const;

    /// The first plan whose code is `selectedPlanCode`.
    std::optional<PremiumPlan> selectedPlan() const;
    /// The quote's total as money, only when the quote is for the selected plan and has a discount.
    std::optional<QString> discountedPriceLabel() const;

    friend bool operator==(const PaywallState &, const PaywallState &) = default;
};
