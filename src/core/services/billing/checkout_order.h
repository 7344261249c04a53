#pragma once

#include <QString>

/// An order the panel created with the payment gateway, and the payment page to open.
struct CheckoutOrder
{
    QString orderNumber;
    QString redirectUrl;

    friend bool operator==(const CheckoutOrder &, const CheckoutOrder &) = default;
};
