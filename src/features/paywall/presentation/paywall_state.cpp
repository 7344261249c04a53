/*
 * Derives new paywall states from old ones and answers questions that span several fields.
 * `copyWith` leaves its source untouched, and the two lookups compute from the fields on each
 * call, so they cannot drift from the selection.
 */
#include "features/paywall/presentation/paywall_state.h"

#include "core/helpers/money_format.h"

PaywallState PaywallState::copyWith(const PaywallChanges &changes) const
{
    PaywallState next = *this;
    if (changes.message)
        next.message = changes.message;
    if (changes.status)
        next.status = *changes.status;
    if (changes.plans)
        next.plans = *changes.plans;
    if (changes.selectedPlanCode)
        next.selectedPlanCode = changes.selectedPlanCode;
    if (changes.phase)
        next.phase = *changes.phase;
    if (changes.restoring)
        next.restoring = *changes.restoring;
    if (changes.source)
        next.source = changes.source;
    if (changes.couponCode)
        next.couponCode = changes.couponCode;
    if (changes.quote)
        next.quote = changes.quote;
    if (changes.checkingCoupon)
        next.checkingCoupon = *changes.checkingCoupon;
    if (changes.couponError)
        next.couponError = changes.couponError;
    // The clearing flags run after the assignments so that they win over a value given in the same
    // call. An absent field already means "keep", so it could not express removal.
    if (changes.clearCoupon) {
        next.couponCode.reset();
        next.quote.reset();
    }
    if (changes.clearQuote)
        next.quote.reset();
    if (changes.clearCouponError)
        next.couponError.reset();
    return next;
}

std::optional<PremiumPlan> PaywallState::selectedPlan() const
{
    if (!selectedPlanCode)
        return std::nullopt;
    for (const PremiumPlan &plan : plans)
        if (plan.code == *selectedPlanCode)
            return plan;
    // Reached when the selected code is missing from the current plans.
    return std::nullopt;
}

std::optional<QString> PaywallState::discountedPriceLabel() const
{
    // Comparing plan codes keeps a quote made for the previous plan from pricing the new one.
    if (!quote || quote->discountMinor <= 0 || !selectedPlanCode || quote->planCode != *selectedPlanCode)
        return std::nullopt;
    // Minor units are hundredths here: 499 becomes 4.99.
    return Helpers::formatMoney(double(quote->totalMinor) / 100.0, quote->currency);
}
