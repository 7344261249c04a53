#pragma once

// The panel's billing paths as the tests expect them spelled, and a plan record builder.

#include "core/utils/json.h"
#include "support/fake_panel.h"

#include <QString>

namespace PaywallTestData {

inline const QString Plans = QStringLiteral("/api/v1/plans");
inline const QString Quote = QStringLiteral("/api/v1/billing/quote");
inline const QString Checkout = QStringLiteral("/api/v1/billing/checkout");

/// A plan record priced in US dollars.
inline Json plan(const char *code, const char *interval, int amountMinor)
{
    return Json{{"code", code},
                {"interval", interval},
                {"price", {{"amountMinor", amountMinor}, {"currency", "USD"}}}};
}

/// The panel's answer to the plan list.
inline FakeReply plansReply(Json plans) { return FakeReply::json(200, {{"data", std::move(plans)}}); }

/// The panel's quote for `planCode` with `coupon` applied, in US dollars.
inline FakeReply quoteReply(const char *planCode, int total, int discount, const char *coupon)
{
    return FakeReply::json(
        200, {{"data",
               {{"planCode", planCode},
                {"coupon", {{"code", coupon}}},
                {"amount", {{"totalMinor", total}, {"discountMinor", discount}, {"currency", "USD"}}}}}});
}

} // namespace PaywallTestData
