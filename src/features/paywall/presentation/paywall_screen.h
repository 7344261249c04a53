#pragma once

#include "features/paywall/presentation/paywall_bloc.h"
#include "features/paywall/presentation/plan_tile_model.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

class WebCheckoutService;

/// The paywall screen's view of its own `PaywallBloc`: which body it shows, the plan tiles, the main
/// button, the lines under it, the promo code field and the already-premium card. Created by the page
/// with the route's `source` and gone with it; it sends `LoadPaywall` once the page is built.
///
/// Body, first match: loading with no plans yet (a spinner); an error with no plans (the error view
/// and "Try again"); otherwise the content. A premium user sees the already-premium card and the legal
/// links instead of the plans, the promo field, the button and the Stripe lines.
///
/// While the payment is awaited (`pendingStore`) or a restore runs (`verifying`) the tiles, the promo
/// field, the coupon's "Remove" and the main button are inert; "Cancel" under the button works. When
/// the phase turns `granted` the screen goes back, if there is a screen to go back to.
class PaywallScreen : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// The route's `source` query value; "" for none.
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(bool premium READ premium NOTIFY changed)
    /// "This account already has premium. " and the hint for where it was bought.
    Q_PROPERTY(QString premiumText READ premiumText NOTIFY changed)
    Q_PROPERTY(PlanTileModel *plans READ plans CONSTANT)
    Q_PROPERTY(bool inert READ inert NOTIFY changed)

    Q_PROPERTY(QString mainLabel READ mainLabel NOTIFY changed)
    Q_PROPERTY(bool mainBusy READ mainBusy NOTIFY changed)
    Q_PROPERTY(bool mainEnabled READ mainEnabled NOTIFY changed)
    Q_PROPERTY(bool waitingForPayment READ waitingForPayment NOTIFY changed)
    /// The payment page to open by hand while the order is awaited and no browser would open it; empty
    /// otherwise.
    Q_PROPERTY(QString checkoutLink READ checkoutLink NOTIFY changed)
    /// The line under the button: the wait for the payment, or how the payment is taken.
    Q_PROPERTY(QString paymentNote READ paymentNote NOTIFY changed)

    // The promo code field (its expanded flag and typed text live as long as the screen).
    Q_PROPERTY(bool couponApplied READ couponApplied NOTIFY changed)
    /// "CODE applied — you pay $4.99", or "CODE applied".
    Q_PROPERTY(QString couponText READ couponText NOTIFY changed)
    Q_PROPERTY(bool promoExpanded READ promoExpanded NOTIFY changed)
    Q_PROPERTY(QString promoText READ promoText WRITE setPromoText NOTIFY changed)
    Q_PROPERTY(QString couponError READ couponError NOTIFY changed)
    Q_PROPERTY(bool checkingCoupon READ checkingCoupon NOTIFY changed)
    /// "Apply", or "Checking…" while a quote runs.
    Q_PROPERTY(QString applyLabel READ applyLabel NOTIFY changed)
    /// The field and "Apply" take input: no quote running and not inert.
    Q_PROPERTY(bool promoEnabled READ promoEnabled NOTIFY changed)

public:
    enum class Body { Loading, Error, Content };
    Q_ENUM(Body)

    /// Over a bloc of its own; `checkout` for the bloc's cancel (defaults to the process's watcher).
    explicit PaywallScreen(QObject *parent = nullptr);
    explicit PaywallScreen(WebCheckoutService *checkout, QObject *parent = nullptr);

    void classBegin() override {}
    /// Sends `LoadPaywall` with the source.
    void componentComplete() override;
    /// Sends `LoadPaywall` with the source (the page does it once it is built; tests call it).
    void open();

    QString source() const { return m_source; }
    void setSource(const QString &source);
    Body body() const;
    QString errorMessage() const;
    bool premium() const;
    QString premiumText() const;
    PlanTileModel *plans() const { return m_plans; }
    bool inert() const;

    QString mainLabel() const;
    bool mainBusy() const;
    bool mainEnabled() const;
    bool waitingForPayment() const;
    QString paymentNote() const;

    bool couponApplied() const { return state().couponCode.has_value(); }
    QString couponText() const;
    bool promoExpanded() const { return m_promoExpanded; }
    QString promoText() const { return m_promoText; }
    void setPromoText(const QString &text);
    QString couponError() const { return state().couponError.value_or(QString()); }
    bool checkingCoupon() const { return state().checkingCoupon; }
    QString applyLabel() const;
    bool promoEnabled() const { return !state().checkingCoupon && !inert(); }

    const PaywallState &state() const { return m_bloc->state(); }
    PaywallBloc &bloc() const { return *m_bloc; }

    /// "Try again" of the error view: reload, keeping the first source.
    Q_INVOKABLE void retry();
    /// A tile tapped (ignored while inert).
    Q_INVOKABLE void select(const QString &code);
    /// The main button (ignored unless enabled).
    Q_INVOKABLE void purchase();
    /// "Cancel" while waiting for the payment.
    Q_INVOKABLE void cancelCheckout();
    /// "Have a promo code?" (ignored while inert).
    Q_INVOKABLE void expandPromo();
    /// "Apply" or the field's done key: sends the trimmed text when there is one.
    Q_INVOKABLE void applyPromo();
    /// The applied coupon's "Remove" (ignored while inert).
    Q_INVOKABLE void removeCoupon();
    Q_INVOKABLE void openTerms();
    Q_INVOKABLE void openPrivacy();
    Q_INVOKABLE void back();
    QString checkoutLink() const;
    /// "Copy link": puts `checkoutLink` on the clipboard.
    Q_INVOKABLE void copyCheckoutLink();

    /// The already-premium hint for a subscription bought on `platform` (none without one).
    static QString manageHint(const std::optional<QString> &platform);

Q_SIGNALS:
    void changed();
    void sourceChanged();

private:
    void onState();
    WebCheckoutService &checkout() const;

    WebCheckoutService *m_checkout;
    PaywallBloc *m_bloc;
    PlanTileModel *m_plans;
    QString m_source;
    bool m_opened = false;
    bool m_promoExpanded = false;
    QString m_promoText;
    PurchasePhase m_lastPhase = PurchasePhase::Idle;
};
