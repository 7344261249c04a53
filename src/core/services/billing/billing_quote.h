#pragma once

#include <QString>

#include <cstdint>
#include <optional>

/// The panel's price quote for one plan, with or without a coupon.
struct BillingQuote
{
    /// The coupon the panel applied: absent when the answer has no coupon, "" when it has one without a
    /// code.
    std::optional<QString> couponCode;
    QString currency;
    std::int64_t discountMinor = 0;
    QString planCode;
    std::int64_t totalMinor = 0;

    friend bool operator==(const BillingQuote &, const BillingQuote &) = default;
};
