#pragma once

#include "features/paywall/presentation/paywall_event.h"
#include "features/paywall/presentation/paywall_state.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>

class WebCheckoutService;

/// The state machine behind the paywall screen: loads the plans and picks the default one, keeps the
/// plan choice and the promo code (quoting whenever a coupon is in play), starts the browser checkout
/// and mirrors the phases the web checkout watcher announces. One per opening of the screen.
///
/// Events are handled as they arrive; a handler that waits does not hold back later events, and each
/// emission is built from the state current at that moment. An emitted state equal to the current one
/// is dropped.
class PaywallBloc : public QObject
{
    Q_OBJECT

public:
    /// Subscribes to `PurchaseObserver::instance()`. `checkout` (for `CancelWebCheckout`) defaults to
    /// `WebCheckoutService::instance()`; the use cases come from the service registry.
    explicit PaywallBloc(WebCheckoutService *checkout = nullptr, QObject *parent = nullptr);
    ~PaywallBloc() override;

    const PaywallState &state() const { return m_state; }
    void add(PaywallEvent event);
    /// Ends the subscription to the purchase observer; later events are ignored.
    void close();
    bool isClosed() const { return m_closed; }

Q_SIGNALS:
    void stateChanged();
    /// A purchase could not start (the order was refused, the panel or the network failed, or its page
    /// is no web address); `message` says why.
    void purchaseFailed(const QString &message);

private:
    void emitState(PaywallState next);
    WebCheckoutService &checkout() const;

    QCoro::Task<> onLoad(LoadPaywall event);
    QCoro::Task<> onSelectPlan(SelectPlan event);
    QCoro::Task<> onApplyCoupon(ApplyCoupon event);
    QCoro::Task<> onPurchase();
    QCoro::Task<> onRestore();
    void onRemoveCoupon();
    void onCancelWebCheckout();
    void onPhaseChanged(PurchasePhaseChanged event);
    QCoro::Task<> quoteStep(PremiumPlan plan, QString coupon);

    PaywallState m_state;
    WebCheckoutService *m_checkout;
    QMetaObject::Connection m_subscription;
    bool m_closed = false;
};
