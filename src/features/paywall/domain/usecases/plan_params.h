#pragma once

#include "core/services/billing/premium_plan.h"

#include <QString>

#include <optional>

/// A plan with an optional coupon: the parameters of a quote and of a purchase.
struct PlanParams
{
    std::optional<QString> couponCode;
    PremiumPlan plan;

    friend bool operator==(const PlanParams &, const PlanParams &) = default;
};
