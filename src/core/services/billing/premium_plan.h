#pragma once

#include "core/services/bootstrap/bootstrap.h"

#include <QString>

#include <cstdint>
#include <optional>

/// One plan as the paywall offers it, with its price texts ready-made.
///
/// Two plans are equal when code, interval, amount, currency, product id, price label, price and
/// currency code are equal (the name does not take part).
class PremiumPlan
{
public:
    QString code;
    QString name;
    /// Upper-cased: WEEK, MONTH, QUARTER, HALF_YEAR, YEAR, LIFETIME or anything else the panel sends.
    QString interval;
    std::int64_t amountMinor = 0;
    QString currency;
    /// The plan's code: the web checkout sells plans by code.
    QString productId;
    /// `price` as money in `currency`.
    QString priceLabel;
    /// `amountMinor` / 100, whatever the currency.
    double price = 0;
    QString currencyCode;

    /// The plan record priced for the web checkout.
    static PremiumPlan webPriced(const PlanConfig &config);

    bool isLifetime() const;
    /// "Get lifetime access" for a lifetime plan, else "Continue".
    QString ctaLabel() const;
    /// "/week", "/month", "/3 months", "/6 months", "/year", "once, forever", or "" for another interval.
    QString periodLabel() const;
    /// Months in one period: MONTH 1, QUARTER 3, HALF_YEAR 6, YEAR 12; none for the others.
    std::optional<int> months() const;
    /// "≈ $5.00/month" for plans of two months or more; none otherwise.
    std::optional<QString> perMonthLabel() const;
    /// The whole percentage (1–99) this plan saves against `monthly` per month; none when `monthly` is
    /// absent, is not a MONTH plan, is priced in another currency or at 0, when this plan has fewer
    /// than two months, or when the saving rounds outside 1–99.
    std::optional<int> savingsAgainst(const std::optional<PremiumPlan> &monthly) const;

    friend bool operator==(const PremiumPlan &a, const PremiumPlan &b)
    {
        return a.code == b.code && a.interval == b.interval && a.amountMinor == b.amountMinor
               && a.currency == b.currency && a.productId == b.productId && a.priceLabel == b.priceLabel
               && a.price == b.price && a.currencyCode == b.currencyCode;
    }
};
