#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace PurchasePhaseNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(PurchasePhase)

/// How a purchase is going, as the paywall shows it.
enum class PurchasePhase {
    Idle,         ///< nothing in progress (also: checkout cancelled, or the wait for payment ran out)
    PendingStore, ///< the checkout page is open in the browser; waiting for the payment
    Verifying,    ///< a restore of purchases is running
    Granted,      ///< the payment was confirmed and premium is active
    Failed, ///< the checkout could not start, the order failed, was cancelled or refunded, or the restore
            ///< failed
};
Q_ENUM_NS(PurchasePhase)
} // namespace PurchasePhaseNs

using PurchasePhase = PurchasePhaseNs::PurchasePhase;
