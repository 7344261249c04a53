/*
 * Turns a plan record into the price texts and comparisons shown for it. `webPriced` upper-cases
 * the interval once, and the period, month and saving methods compare it with exact capitals, so a
 * plan filled in another way must hold capitals too. `months` is the base for the per-month price
 * and the saving, which both give nothing when it does.
 */
#include "core/services/billing/premium_plan.h"

#include "core/helpers/money_format.h"

#include <cmath>

PremiumPlan PremiumPlan::webPriced(const PlanConfig &config)
{
    PremiumPlan plan;
    plan.code = config.code;
    plan.name = config.name;
    plan.interval = config.interval.toUpper();
    plan.amountMinor = config.amountMinor;
    plan.currency = config.currency;
    plan.productId = config.code;
    // Minor units become a decimal price: 2999 gives 29.99.
    plan.price = double(config.amountMinor) / 100.0;
    plan.priceLabel = Helpers::formatMoney(plan.price, config.currency);
    plan.currencyCode = config.currency;
    return plan;
}

bool PremiumPlan::isLifetime() const { return interval.toUpper() == QLatin1String("LIFETIME"); }

QString PremiumPlan::ctaLabel() const
{
    return isLifetime() ? QStringLiteral("Get lifetime access") : QStringLiteral("Continue");
}

QString PremiumPlan::periodLabel() const
{
    if (interval == QLatin1String("WEEK"))
        return QStringLiteral("/week");
    if (interval == QLatin1String("MONTH"))
        return QStringLiteral("/month");
    if (interval == QLatin1String("QUARTER"))
        return QStringLiteral("/3 months");
    if (interval == QLatin1String("HALF_YEAR"))
        return QStringLiteral("/6 months");
    if (interval == QLatin1String("YEAR"))
        return QStringLiteral("/year");
    if (interval == QLatin1String("LIFETIME"))
        return QStringLiteral("once, forever");
    return {};
}

std::optional<int> PremiumPlan::months() const
{
    if (interval == QLatin1String("MONTH"))
        return 1;
    if (interval == QLatin1String("QUARTER"))
        return 3;
    if (interval == QLatin1String("HALF_YEAR"))
        return 6;
    if (interval == QLatin1String("YEAR"))
        return 12;
    return std::nullopt;
}

std::optional<QString> PremiumPlan::perMonthLabel() const
{
    // A single month is left out because its own price already says it; 30.00 per QUARTER gives
    // 30.00 / 3 = 10.00.
    const auto count = months();
    if (!count || *count < 2)
        return std::nullopt;
    return QStringLiteral("≈ ") + Helpers::formatMoney(price / *count, currencyCode)
           + QStringLiteral("/month");
}

std::optional<int> PremiumPlan::savingsAgainst(const std::optional<PremiumPlan> &monthly) const
{
    if (!monthly || monthly->interval != QLatin1String("MONTH"))
        return std::nullopt;
    const auto count = months();
    // The last test keeps a zero price out of the division below.
    if (!count || *count < 2 || monthly->currencyCode != currencyCode || !(monthly->price > 0))
        return std::nullopt;
    // std::round rounds halves away from zero.
    const double percentage = std::round((1.0 - (price / *count) / monthly->price) * 100.0);
    // With 10.00 monthly, 60.00 a YEAR is 5.00 a month and saves 50; a dearer plan comes out
    // negative and gives none.
    if (percentage < 1 || percentage > 99)
        return std::nullopt;
    return int(percentage);
}
