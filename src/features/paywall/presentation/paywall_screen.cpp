/*
 * Stands between the QML page and the bloc: getters work out what to show from the bloc's current
 * state, and the tap handlers turn gestures into bloc events. Almost nothing is cached, since a
 * single `changed` signal makes every binding read its getter again; the screen keeps just the
 * promo text, its expanded flag, the source and the last phase. State changes arrive through
 * `onState`, which refreshes the tiles before it signals. The handlers check their own conditions
 * again, so a call from QML at the wrong moment sends no event.
 */
#include "features/paywall/presentation/paywall_screen.h"

#include "core/helpers/toast_notifications.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route_paths.h"
#include "core/services/auth/auth_service.h"
#include "core/services/auth/user_record.h"
#include "core/services/billing/web_checkout_service.h"
#include "core/services/bootstrap/bootstrap_service.h"
#include "core/store/session_store.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

// Shared by `inert`, `mainBusy` and `mainEnabled`, so the tiles, the spinner and the button always
// agree on when the screen is locked.
bool busyPhase(PurchasePhase phase)
{
    return phase == PurchasePhase::PendingStore || phase == PurchasePhase::Verifying;
}

} // namespace

PaywallScreen::PaywallScreen(QObject *parent)
    : PaywallScreen(nullptr, parent)
{
}

PaywallScreen::PaywallScreen(WebCheckoutService *checkout, QObject *parent)
    : QObject(parent)
    , m_checkout(checkout)
    , m_bloc(new PaywallBloc(checkout, this))
    , m_plans(new PlanTileModel(this))
{
    // The bloc and the tile model are children of the screen, so they live as long as these
    // connections need them.
    connect(m_bloc, &PaywallBloc::stateChanged, this, &PaywallScreen::onState);
    connect(m_bloc, &PaywallBloc::purchaseFailed, this, [](const QString &message) {
        ToastNotifications::showErrorToast(message, QStringLiteral("Couldn't start the checkout"));
    });
    // The manual link is not part of the bloc's state, so it needs its own route to `changed`. The
    // constructor parameter hides the method of the same name, hence `this->`.
    connect(&this->checkout(), &WebCheckoutService::manualLinkChanged, this, &PaywallScreen::changed);
    // The premium card and the disclosure follow the account.
    connect(&SessionStore::instance(), &SessionStore::changed, this, &PaywallScreen::changed);
}

// QML calls this after the page's properties are set, so `source` already holds the route's value
// when `open` reads it.
void PaywallScreen::componentComplete() { open(); }

void PaywallScreen::open()
{
    // `componentComplete` and a direct call can both get here; the flag lets the first load go out
    // and drops the rest. `retry` does not pass through it.
    if (m_opened)
        return;
    m_opened = true;
    // A payment made in another browser or on another device shows here: the account is read again
    // (the premium card follows it) while the plans load.
    if (SessionStore::instance().isLoggedIn()) [[maybe_unused]]
        auto refreshing = AuthService::instance().syncProfile();
    m_bloc->add(LoadPaywall{m_source.isEmpty() ? std::nullopt : std::optional<QString>(m_source)});
}

WebCheckoutService &PaywallScreen::checkout() const
{
    return m_checkout ? *m_checkout : WebCheckoutService::instance();
}

QString PaywallScreen::checkoutLink() const
{
    // Tied to the waiting phase, so a link the watcher still holds afterwards reads as empty.
    return waitingForPayment() ? checkout().manualLink() : QString();
}

void PaywallScreen::copyCheckoutLink()
{
    const QString link = checkoutLink();
    if (link.isEmpty())
        return;
    // Only a graphical application has a clipboard.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::clipboard()->setText(link);
    ToastNotifications::showSuccessToast(QStringLiteral("Link copied."));
}

void PaywallScreen::setSource(const QString &source)
{
    if (source == m_source)
        return;
    m_source = source;
    Q_EMIT sourceChanged();
}

void PaywallScreen::onState()
{
    const PaywallState &current = state();
    // Updated before `changed` goes out, so bindings that react to it find tiles matching the new
    // state.
    m_plans->update(current.plans, current.selectedPlanCode);
    // Read before it is overwritten, because the decision below depends on the transition and not
    // on the new phase alone.
    const PurchasePhase previous = m_lastPhase;
    m_lastPhase = current.phase;
    Q_EMIT changed();
    // Premium is on: the paywall that was waiting for it has done its job. A page that was not waiting
    // (an earlier order settled as it loaded) stays and shows the premium card. The navigator keeps the
    // last page, so a paywall with nothing under it stays.
    const bool waiting = previous == PurchasePhase::PendingStore || previous == PurchasePhase::Verifying;
    // PendingStore to Granted goes back once; another state emitted while still Granted finds
    // Granted as the previous phase and does not pop again.
    if (current.phase == PurchasePhase::Granted && waiting)
        rootNavigator().pop();
}

PaywallScreen::Body PaywallScreen::body() const
{
    const PaywallState &current = state();
    // Loading and errors take over the page only while there are no plans, so a reload that fails
    // with plans still in the state leaves the tiles up.
    if (current.status == Status::Loading && current.plans.isEmpty())
        return Body::Loading;
    if (current.status == Status::Error && current.plans.isEmpty())
        return Body::Error;
    return Body::Content;
}

QString PaywallScreen::errorMessage() const
{
    return state().message.value_or(QStringLiteral("Plans could not be loaded. Please try again."));
}

// Read from the account and not from the bloc, which is why the constructor also listens to the
// session store.
bool PaywallScreen::premium() const { return AuthService::instance().isPremium(); }

// The match is exact and case-sensitive; an absent or unknown platform gets the website hint.
QString PaywallScreen::manageHint(const std::optional<QString> &platform)
{
    const QString value = platform.value_or(QString());
    if (value == QLatin1String("GOOGLE"))
        return QStringLiteral("Manage or cancel it in Google Play › Subscriptions.");
    if (value == QLatin1String("APPLE"))
        return QStringLiteral("Manage or cancel it in App Store › Subscriptions.");
    if (value == QLatin1String("STRIPE"))
        return QStringLiteral("Manage or cancel the renewal from your profile.");
    return QStringLiteral("Manage it from your account on the website.");
}

QString PaywallScreen::premiumText() const
{
    const UserRecord user(AuthService::instance().currentUser());
    return QStringLiteral("This account already has premium. ") + manageHint(user.platform());
}

bool PaywallScreen::inert() const { return busyPhase(state().phase); }

// The phase comes before any price. When idle, a discounted quote wins over the plan's own label:
// a total of 499 minor units gives "Pay " and 4.99 as money.
QString PaywallScreen::mainLabel() const
{
    const PaywallState &current = state();
    if (current.phase == PurchasePhase::PendingStore)
        return QStringLiteral("Waiting for payment…");
    if (current.phase == PurchasePhase::Verifying)
        return QStringLiteral("Verifying purchase…");
    if (const std::optional<QString> discounted = current.discountedPriceLabel())
        return QStringLiteral("Pay ") + *discounted;
    const std::optional<PremiumPlan> selected = current.selectedPlan();
    return selected ? selected->ctaLabel() : QStringLiteral("Continue");
}

bool PaywallScreen::mainBusy() const { return busyPhase(state().phase); }

bool PaywallScreen::mainEnabled() const
{
    // A selected code that matches no loaded plan counts as no selection, so the button stays
    // disabled.
    return !busyPhase(state().phase) && state().selectedPlan().has_value();
}

bool PaywallScreen::waitingForPayment() const { return state().phase == PurchasePhase::PendingStore; }

QString PaywallScreen::paymentNote() const
{
    if (waitingForPayment())
        return QStringLiteral(
            "Finish the payment on the Stripe page in your browser — premium unlocks here on its own.");
    // With no plan selected the text falls through to the renewal note.
    const std::optional<PremiumPlan> selected = state().selectedPlan();
    if (selected && selected->isLifetime())
        return QStringLiteral("One-time payment on Stripe's secure page — no renewal.");
    return QStringLiteral(
        "You'll pay on Stripe's secure page in your browser. Cancel the renewal anytime from your "
        "profile.");
}

QString PaywallScreen::couponText() const
{
    const PaywallState &current = state();
    if (!current.couponCode)
        return {};
    // The price appears when the quote is for the selected plan; with a quote for another plan the
    // line is just the code and "applied".
    if (const std::optional<QString> discounted = current.discountedPriceLabel())
        return *current.couponCode + QStringLiteral(" applied — you pay ") + *discounted;
    return *current.couponCode + QStringLiteral(" applied");
}

void PaywallScreen::setPromoText(const QString &text)
{
    // Letters are capitalised as typed; the controller upper-cases again when it sends.
    const QString upper = text.toUpper();
    // Typing "save" over a stored "SAVE" changes nothing here, yet `changed` must still go out so
    // the field replaces the lower-case text. The early return therefore also requires the typed
    // text to be upper-case already.
    if (upper == m_promoText && upper == text)
        return;
    m_promoText = upper;
    Q_EMIT changed();
}

QString PaywallScreen::applyLabel() const
{
    return state().checkingCoupon ? QStringLiteral("Checking…") : QStringLiteral("Apply");
}

// ---- Actions -----------------------------------------------------------------------------------------

void PaywallScreen::retry() { m_bloc->add(LoadPaywall{}); }

void PaywallScreen::select(const QString &code)
{
    if (inert())
        return;
    // The pointer leads into the model's list, so the event takes a copy of the plan. A code with
    // no tile is ignored.
    if (const PremiumPlan *plan = m_plans->plan(code))
        m_bloc->add(SelectPlan{*plan});
}

void PaywallScreen::purchase()
{
    if (!mainEnabled())
        return;
    m_bloc->add(PurchaseSelectedPlan{});
}

void PaywallScreen::cancelCheckout()
{
    // Narrower than `inert`: a running restore (Verifying) cannot be cancelled here.
    if (!waitingForPayment())
        return;
    m_bloc->add(CancelWebCheckout{});
}

void PaywallScreen::expandPromo()
{
    // Expanding is one-way; nothing in this class collapses the field again.
    if (inert() || m_promoExpanded)
        return;
    m_promoExpanded = true;
    Q_EMIT changed();
}

void PaywallScreen::applyPromo()
{
    // Also false while a quote runs, so a second tap cannot start another one.
    if (!promoEnabled())
        return;
    // " SAVE10 " is sent as "SAVE10"; a field holding only spaces sends nothing.
    const QString code = m_promoText.trimmed();
    if (!code.isEmpty())
        m_bloc->add(ApplyCoupon{code});
}

void PaywallScreen::removeCoupon()
{
    if (inert())
        return;
    // The field comes back expanded, with the text typed before.
    m_promoExpanded = true;
    // Sent after the flag is set, so bindings refreshed by the resulting state change already see
    // the field expanded.
    m_bloc->add(RemoveCoupon{});
}

void PaywallScreen::openTerms()
{
    // The address is looked up at the moment of the tap, so it follows the current bootstrap data.
    openWebPage(QStringLiteral("Terms & Conditions"), BootstrapService::instance().current().legal.termsUrl);
}

void PaywallScreen::openPrivacy()
{
    openWebPage(QStringLiteral("Privacy Policy"), BootstrapService::instance().current().legal.privacyUrl);
}

void PaywallScreen::back() { rootNavigator().pop(); }
