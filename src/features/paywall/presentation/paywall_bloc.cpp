/*
 * Turns user actions and announced purchase phases into use case calls and new paywall states.
 * Everything enters through `add`, which picks a handler by event type; handlers that wait are
 * coroutines nobody awaits, so several can be under way over the same `m_state`. After a wait they
 * first test that the object exists and is not closed, then build the next state from `m_state` as
 * it is by then. A purchase does not end when its page opens: later phases come from
 * `PurchaseObserver` through the same entry.
 */
#include "features/paywall/presentation/paywall_bloc.h"

#include "core/registry/service_locator.h"
#include "core/services/analytics/telemetry_service.h"
#include "core/services/billing/purchase_observer.h"
#include "core/services/billing/web_checkout_service.h"
#include "features/paywall/domain/usecases/load_paywall_usecase.h"
#include "features/paywall/domain/usecases/purchase_plan_usecase.h"
#include "features/paywall/domain/usecases/quote_plan_usecase.h"
#include "features/paywall/domain/usecases/restore_purchases_usecase.h"

#include <QPointer>

namespace {

QString sourceOrDirect(const std::optional<QString> &source)
{
    return source.value_or(QStringLiteral("direct"));
}

void track(const char *name, Json properties)
{
    // Not awaited, so the paywall never waits for telemetry.
    [[maybe_unused]] auto tracking =
        TelemetryService::instance().track(QString::fromLatin1(name), std::move(properties));
}

} // namespace

PaywallBloc::PaywallBloc(WebCheckoutService *checkout, QObject *parent)
    : QObject(parent)
    , m_checkout(checkout)
{
    // Announcements go through `add` like user events, so the closed test covers them too. The
    // observer is shared, so phases it announces for a checkout begun elsewhere arrive here as
    // well.
    m_subscription = connect(&PurchaseObserver::instance(), &PurchaseObserver::phaseAnnounced, this,
                             [this](PurchasePhase phase) { add(PurchasePhaseChanged{phase}); });
}

PaywallBloc::~PaywallBloc() { close(); }

void PaywallBloc::close()
{
    // Closing twice is harmless: the destructor calls this even when the owner already has.
    if (m_closed)
        return;
    m_closed = true;
    disconnect(m_subscription);
}

WebCheckoutService &PaywallBloc::checkout() const
{
    // Null means the shared service, looked up at each use.
    return m_checkout ? *m_checkout : WebCheckoutService::instance();
}

void PaywallBloc::emitState(PaywallState next)
{
    // Listeners are not woken for an equal state, so a handler may emit without comparing first.
    if (next == m_state)
        return;
    m_state = std::move(next);
    Q_EMIT stateChanged();
}

// Events are not queued: a handler runs at once up to its first wait, then `add` returns. The
// handlers that wait take their event by value, because `event` here is gone by the time they
// resume.
void PaywallBloc::add(PaywallEvent event)
{
    if (m_closed)
        return;
    // Handlers that wait run on; their tasks free themselves when they finish.
    std::visit(
        [this](auto &&e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, LoadPaywall>) {
                [[maybe_unused]] auto task = onLoad(e);
            } else if constexpr (std::is_same_v<E, SelectPlan>) {
                [[maybe_unused]] auto task = onSelectPlan(e);
            } else if constexpr (std::is_same_v<E, ApplyCoupon>) {
                [[maybe_unused]] auto task = onApplyCoupon(e);
            } else if constexpr (std::is_same_v<E, RemoveCoupon>) {
                onRemoveCoupon();
            } else if constexpr (std::is_same_v<E, PurchaseSelectedPlan>) {
                [[maybe_unused]] auto task = onPurchase();
            } else if constexpr (std::is_same_v<E, CancelWebCheckout>) {
                onCancelWebCheckout();
            } else if constexpr (std::is_same_v<E, RestorePurchases>) {
                [[maybe_unused]] auto task = onRestore();
            } else if constexpr (std::is_same_v<E, PurchasePhaseChanged>) {
                onPhaseChanged(e);
            }
        },
        event);
}

QCoro::Task<> PaywallBloc::onLoad(LoadPaywall event)
{
    QPointer<PaywallBloc> self(this);
    // A reload without a source keeps the one the paywall was opened with, so tracking still names
    // it.
    const std::optional<QString> source = event.source ? event.source : m_state.source;
    emitState(m_state.copyWith({.status = Status::Loading, .source = source}));
    Json properties = Json::object();
    properties["source"] = toStdString(sourceOrDirect(source));
    track("billing.paywall_viewed", std::move(properties));

    const Result<QList<PremiumPlan>> result = co_await sl<LoadPaywallUseCase>().call(NoParams{});
    // Tested in this order because `m_closed` can be read only while the object exists.
    if (!self || m_closed)
        co_return;
    if (result.isFailure()) {
        emitState(m_state.copyWith({.message = result.failure().message(), .status = Status::Error}));
        co_return;
    }
    const QList<PremiumPlan> &plans = result.value();
    // The choice falls to the plan already selected if it is still offered, then to the first
    // yearly one, then to the first in the list. With a monthly plan A and a yearly plan B, no
    // selection gives B, while an earlier selection of A stays A. The selection is read after the
    // wait, so one made during the load counts. An empty list leaves `choice` unset.
    std::optional<QString> choice;
    for (const PremiumPlan &plan : plans)
        if (m_state.selectedPlanCode && plan.code == *m_state.selectedPlanCode)
            choice = plan.code;
    if (!choice)
        for (const PremiumPlan &plan : plans)
            if (plan.interval == QLatin1String("YEAR")) {
                choice = plan.code;
                break;
            }
    if (!choice && !plans.isEmpty())
        choice = plans.first().code;
    emitState(m_state.copyWith({.status = Status::Success, .plans = plans, .selectedPlanCode = choice}));
}

QCoro::Task<> PaywallBloc::onSelectPlan(SelectPlan event)
{
    // Tapping the selected plan again changes nothing, so its quote is kept and not asked for
    // anew.
    if (m_state.selectedPlanCode == event.plan.code)
        co_return;
    // The old quote was priced for the previous plan and must not be shown with this one, so it
    // goes before the new one is requested.
    emitState(m_state.copyWith(
        {.selectedPlanCode = event.plan.code, .clearQuote = true, .clearCouponError = true}));
    // The coupon follows the user from plan to plan.
    if (m_state.couponCode)
        co_await quoteStep(event.plan, *m_state.couponCode);
}

QCoro::Task<> PaywallBloc::onApplyCoupon(ApplyCoupon event)
{
    // Codes are compared and sent in one form: " save10 " becomes "SAVE10", and a code of blanks
    // alone becomes empty and is ignored.
    const QString code = event.code.trimmed().toUpper();
    const std::optional<PremiumPlan> plan = m_state.selectedPlan();
    if (code.isEmpty() || !plan)
        co_return;
    co_await quoteStep(*plan, code);
}

// Shared by applying a coupon and by changing plan with one applied. Both arguments are copies,
// since the state they came from may change during the wait.
QCoro::Task<> PaywallBloc::quoteStep(PremiumPlan plan, QString coupon)
{
    QPointer<PaywallBloc> self(this);
    emitState(m_state.copyWith({.checkingCoupon = true, .clearCouponError = true}));
    const PlanParams params{coupon, plan};
    const Result<BillingQuote> result = co_await sl<QuotePlanUseCase>().call(params);
    if (!self || m_closed)
        co_return;
    if (result.isFailure()) {
        // A refused coupon is removed along with the report of its error, so a later purchase does
        // not send it. This also holds for a coupon that worked on the previous plan.
        emitState(m_state.copyWith(
            {.checkingCoupon = false, .couponError = result.failure().message(), .clearCoupon = true}));
        co_return;
    }
    const BillingQuote &quote = result.value();
    // The coupon is stored here, after a successful quote, and not when typed. The panel's
    // spelling of the code is preferred to the user's.
    emitState(m_state.copyWith(
        {.couponCode = quote.couponCode.value_or(coupon), .quote = quote, .checkingCoupon = false}));
}

void PaywallBloc::onRemoveCoupon()
{
    emitState(m_state.copyWith({.clearCoupon = true, .clearCouponError = true}));
}

QCoro::Task<> PaywallBloc::onPurchase()
{
    // A copy, so the plan tracked and bought stays the same whatever is selected during the wait.
    const std::optional<PremiumPlan> plan = m_state.selectedPlan();
    if (!plan)
        co_return;
    QPointer<PaywallBloc> self(this);
    // Emitted before the order is requested, so the screen shows the pending phase for the whole
    // wait.
    emitState(m_state.copyWith({.phase = PurchasePhase::PendingStore}));
    Json properties = Json::object();
    properties["plan"] = toStdString(plan->code);
    properties["store"] = false;
    properties["source"] = toStdString(sourceOrDirect(m_state.source));
    track("billing.checkout_started", std::move(properties));

    const PlanParams params{m_state.couponCode, *plan};
    const Result<bool> result = co_await sl<PurchasePlanUseCase>().call(params);
    if (!self || m_closed)
        co_return;
    if (result.isFailure()) {
        emitState(m_state.copyWith({.message = result.failure().message(), .phase = PurchasePhase::Failed}));
        // Signalled after the state is set, so a listener that reads the state finds the failed
        // phase and its message.
        Q_EMIT purchaseFailed(result.failure().message());
        co_return;
    }
    // False means that the request itself went through but the browser did not open, so there is
    // no failure text to pass on and one is supplied here.
    if (!result.value()) {
        const QString message = QStringLiteral("The checkout page could not be opened. Please try again.");
        emitState(m_state.copyWith({.message = message, .phase = PurchasePhase::Failed}));
        Q_EMIT purchaseFailed(message);
    }
    // Opened: the watcher's announcements drive the phase from here.
}

void PaywallBloc::onCancelWebCheckout()
{
    // Cancelled before the phase is set, so that a phase announced during the call is overwritten
    // by `Idle`.
    checkout().cancel();
    emitState(m_state.copyWith({.phase = PurchasePhase::Idle}));
}

QCoro::Task<> PaywallBloc::onRestore()
{
    QPointer<PaywallBloc> self(this);
    // `restoring` tells this wait apart from the verifying phase of a purchase.
    emitState(m_state.copyWith({.phase = PurchasePhase::Verifying, .restoring = true}));
    const Result<bool> result = co_await sl<RestorePurchasesUseCase>().call(NoParams{});
    if (!self || m_closed)
        co_return;
    if (result.isFailure())
        emitState(m_state.copyWith(
            {.message = result.failure().message(), .phase = PurchasePhase::Failed, .restoring = false}));
    // Success emits nothing: a granted phase from the watcher ends the restore.
}

void PaywallBloc::onPhaseChanged(PurchasePhaseChanged event)
{
    // Clears `restoring` on every announced phase, whichever it is.
    emitState(m_state.copyWith({.phase = event.phase, .restoring = false}));
}
