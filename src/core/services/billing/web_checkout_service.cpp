/*
 * Carries a web purchase from order creation to premium. `start` stores the order, opens its page
 * and begins a timed watch; `tick` enforces the deadline and runs `check`, which hands a paid
 * order to `grant` or drops a failed one. `settlePending` sends a stored order through the same
 * `check` without a timer. The stored record and the watch have separate lives: `stopWatching`
 * leaves the record alone, and only `forget` or an unusable or expired record removes it. Since
 * the coroutines can resume after the service is gone or another order has taken over, they
 * recheck a `QPointer` and compare order numbers.
 */
#include "core/services/billing/web_checkout_service.h"

#include "core/constants/store_keys.h"
#include "core/helpers/toast_notifications.h"
#include "core/registry/service_locator.h"
#include "core/services/analytics/telemetry_service.h"
#include "core/services/auth/auth_service.h"
#include "core/services/billing/billing_log.h"
#include "core/services/billing/billing_remote_datasource.h"
#include "core/services/billing/purchase_observer.h"
#include "core/services/desktop/browser_opener.h"
#include "core/store/store.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <cmath>

namespace {

QString recordKey() { return QString::fromLatin1(StoreKeys::PendingWebOrder); }

// An integer is accepted as well and read as its decimal digits; a missing value or another type
// gives an empty text.
QString textOf(const StoreValue *value)
{
    if (!value)
        return {};
    if (const QString *text = value->text())
        return *text;
    if (const std::int64_t *integer = value->integer())
        return QString::number(*integer);
    return {};
}

std::int64_t integerOf(const StoreValue *value)
{
    if (!value)
        return 0;
    if (const std::int64_t *integer = value->integer())
        return *integer;
    // Converting a double outside the 64-bit range is undefined, so infinities, NaN and magnitudes
    // from 9.0e18 up count as 0; 1500.9 becomes 1500.
    if (const double *real = value->real())
        return std::isfinite(*real) && std::abs(*real) < 9.0e18 ? std::int64_t(std::trunc(*real)) : 0;
    if (const QString *text = value->text()) {
        bool ok = false;
        const qlonglong parsed = text->trimmed().toLongLong(&ok);
        return ok ? parsed : 0;
    }
    return 0;
}

/// Only web pages leave for the browser: another scheme from an answer could start a local handler.
bool isWebPage(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

// Any status other than these and "paid" counts as undecided, so the order keeps being polled.
bool isFinalFailure(const QString &status)
{
    return status == QLatin1String("failed") || status == QLatin1String("canceled")
           || status == QLatin1String("refunded");
}

// A failed removal is only logged, so callers carry on; the record then remains for a later
// settlement.
QCoro::Task<> removeRecord()
{
    try {
        co_await Store::box().remove(recordKey());
    } catch (const std::exception &error) {
        qCWarning(lcBilling) << "Web checkout: could not forget the order:" << error.what();
    }
}

} // namespace

WebCheckoutService::Collaborators WebCheckoutService::Collaborators::ofProcess()
{
    return {sl<BillingRemoteDatasource>(), AuthService::instance(), PurchaseObserver::instance(),
            TelemetryService::instance()};
}

WebCheckoutService &WebCheckoutService::instance()
{
    static WebCheckoutService service(Collaborators::ofProcess());
    return service;
}

WebCheckoutService::WebCheckoutService(Collaborators collaborators, Clock clock,
                                       std::chrono::milliseconds pollPeriod, QObject *parent)
    : QObject(parent)
    , m_billing(collaborators.billing)
    , m_auth(collaborators.auth)
    , m_purchases(collaborators.purchases)
    , m_telemetry(collaborators.telemetry)
    , m_clock(std::move(clock))
    , m_pollPeriod(pollPeriod)
{
    // Calling an empty `std::function` throws, so `now` relies on this default.
    if (!m_clock)
        m_clock = [] { return std::int64_t(QDateTime::currentMSecsSinceEpoch()); };
}

WebCheckoutService::~WebCheckoutService() = default;

std::int64_t WebCheckoutService::now() const { return m_clock(); }

// Missing fields come back empty or 0 rather than failing the read, so callers have to test the
// number and time themselves.
std::optional<PendingWebOrder> WebCheckoutService::pendingOrder()
{
    const StoreValue *stored = Store::box().get(recordKey());
    if (!stored || !stored->map())
        return std::nullopt;
    PendingWebOrder order;
    order.number = textOf(stored->mapValue(QStringLiteral("number")));
    order.planCode = textOf(stored->mapValue(QStringLiteral("planCode")));
    order.startedAt = integerOf(stored->mapValue(QStringLiteral("startedAt")));
    return order;
}

QCoro::Task<bool> WebCheckoutService::start(PremiumPlan plan, std::optional<QString> couponCode)
{
    const Result<CheckoutOrder> created = co_await m_billing.createCheckout(plan.code, couponCode);
    if (created.isFailure()) {
        qCWarning(lcBilling).noquote() << "Web checkout: create failed:" << created.failure().message();
        throw created.failure();
    }
    const CheckoutOrder &order = created.value();
    // The service may be destroyed while the store write is suspended; this pointer is then null
    // and nothing of the object is touched.
    QPointer<WebCheckoutService> self(this);

    StoreValue::Map record;
    record.push_back({StoreValue("number"), StoreValue(order.orderNumber)});
    record.push_back({StoreValue("planCode"), StoreValue(plan.code)});
    record.push_back({StoreValue("startedAt"), StoreValue(now())});
    try {
        const StoreValue value(std::move(record));
        co_await Store::box().put(recordKey(), value);
    } catch (const std::exception &error) {
        // The order is still watched in this run; only a restart would lose it.
        qCWarning(lcBilling) << "Web checkout: could not remember the order:" << error.what();
    }
    if (!self)
        co_return false;

    const QUrl page(order.redirectUrl);
    if (!isWebPage(page)) {
        qCWarning(lcBilling) << "Web checkout: the payment page is not a web address";
        co_await forget(order.orderNumber);
        co_return false;
    }
    bool opened = false;
    try {
        opened = BrowserOpener::current().open(page);
        if (!opened)
            qCWarning(lcBilling) << "Web checkout: browser launch failed";
    } catch (const std::exception &error) {
        qCWarning(lcBilling) << "Web checkout: browser launch failed" << error.what();
    }
    // The order stands either way: without a browser the user opens its page by hand, and the watch
    // finds the payment all the same.
    watch(order.orderNumber);
    // Set after `watch`, because that call goes through `stopWatching`, which clears the link.
    if (!opened)
        setManualLink(page.toString());
    co_return true;
}

void WebCheckoutService::setManualLink(const QString &link)
{
    if (link == m_manualLink)
        return;
    m_manualLink = link;
    Q_EMIT manualLinkChanged();
}

void WebCheckoutService::watch(const QString &orderNumber)
{
    // Drops the timer, deadline and link of an earlier order, so at most one order is watched.
    stopWatching();
    m_deadline = now() + WatchLimitMs;
    m_watched = orderNumber;
    m_purchases.announce(PurchasePhase::PendingStore);
    // The first check comes one poll period after this, not at once.
    m_timer = new QTimer(this);
    m_timer->setInterval(m_pollPeriod);
    connect(m_timer, &QTimer::timeout, this, &WebCheckoutService::tick);
    m_timer->start();
}

void WebCheckoutService::stopWatching()
{
    if (m_timer) {
        m_timer->stop();
        // Deletion is deferred because this can run inside the timer's own timeout signal, through
        // `tick`; the null pointer makes `isWatching` false immediately.
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    m_deadline.reset();
    m_watched.clear();
    setManualLink({});
}

// A check already waiting for its answer is not stopped: a paid order is still granted afterwards,
// and a final failure is still announced.
void WebCheckoutService::cancel()
{
    stopWatching();
    m_purchases.announce(PurchasePhase::Idle);
}

void WebCheckoutService::tick()
{
    if (!m_deadline)
        return;
    // A tick exactly on the deadline still checks; the wait ends at the first one past it.
    if (now() > *m_deadline) {
        // The record stays: a payment that lands later is found by the next settlement.
        stopWatching();
        m_purchases.announce(PurchasePhase::Idle);
        ToastNotifications::showErrorToast(
            QStringLiteral(
                "If you completed it, premium unlocks within a minute of the receipt — reopen this "
                "screen to check."),
            QStringLiteral("Still waiting for the payment"));
        return;
    }
    // A check still waiting for the panel makes this tick skip: a slow panel never piles up requests.
    if (m_checking)
        return;
    m_checking = true;
    // The lambda captures nothing, since captures would die with the temporary lambda while its
    // coroutine is suspended; parameters live in the coroutine's frame. The number is copied
    // because `stopWatching` clears `m_watched`.
    [[maybe_unused]] auto checking = [](QPointer<WebCheckoutService> self, QString number) -> QCoro::Task<> {
        co_await self->check(number, true);
        if (self)
            self->m_checking = false;
    }(QPointer<WebCheckoutService>(this), m_watched);
}

QCoro::Task<> WebCheckoutService::check(QString orderNumber, bool announce)
{
    QPointer<WebCheckoutService> self(this);
    const Result<QString> status = co_await m_billing.orderStatus(orderNumber);
    if (!self)
        co_return;
    if (status.isFailure()) {
        // Silent: the next tick asks again.
        qCDebug(lcBilling).noquote() << "Web checkout: status check failed:" << status.failure().message();
        co_return;
    }
    const QString &value = status.value();
    // Granted whatever `announce` says and even when the order is no longer watched, since the
    // payment has been made.
    if (value == QLatin1String("paid")) {
        co_await grant(orderNumber);
        co_return;
    }
    if (!isFinalFailure(value))
        co_return;
    // An answer about an order that a newer checkout replaced leaves that checkout alone.
    const bool watched = m_watched == orderNumber;
    if (watched)
        stopWatching();
    // Decided before the next suspension, while the watch state still fits this answer. If order A
    // fails while B is watched, nothing is announced; if A was cancelled and nothing is watched,
    // the failure is.
    const bool tell = announce && (watched || !isWatching());
    co_await forget(orderNumber);
    if (self && tell)
        m_purchases.announce(PurchasePhase::Failed);
}

QCoro::Task<> WebCheckoutService::grant(QString orderNumber)
{
    if (m_granted.contains(orderNumber))
        co_return;
    // Marked before the first suspension; a second check arriving during the profile sync would
    // otherwise grant the order again.
    m_granted.insert(orderNumber);
    QPointer<WebCheckoutService> self(this);
    if (m_watched == orderNumber)
        stopWatching();
    // Read before `forget` removes the record, which holds the plan code; without a matching
    // record the order number stands in as product id.
    const std::optional<PendingWebOrder> record = pendingOrder();
    const QString productId = record && record->number == orderNumber ? record->planCode : orderNumber;
    co_await forget(orderNumber);
    // Awaited before the announcement, so listeners hear `Granted` only after the profile sync has
    // finished.
    co_await m_auth.syncProfile();
    if (!self)
        co_return;
    m_purchases.announce(PurchasePhase::Granted);
    ToastNotifications::showSuccessToast(QStringLiteral("Premium is active on your account."));
    Json properties = Json::object();
    properties["productId"] = toStdString(productId);
    properties["web"] = true;
    // Started but not awaited, so the grant does not wait for telemetry.
    [[maybe_unused]] auto tracking =
        m_telemetry.track(QStringLiteral("billing.purchase_completed"), std::move(properties));
}

QCoro::Task<> WebCheckoutService::forget(QString orderNumber)
{
    // Read afresh on each call, so a record written by a newer `start` is compared and kept.
    const std::optional<PendingWebOrder> record = pendingOrder();
    if (record && record->number == orderNumber)
        co_await removeRecord();
}

QCoro::Task<> WebCheckoutService::settlePending()
{
    try {
        const std::optional<PendingWebOrder> record = pendingOrder();
        if (!record)
            co_return;
        // A record 25 hours old has an age of 90,000,000 ms, over the limit of 86,400,000, and is
        // dropped without asking the panel.
        const std::int64_t age = now() - record->startedAt;
        // Exactly 24 hours still counts; an order without a number or creation time cannot be settled.
        if (record->startedAt <= 0 || record->number.isEmpty() || age > KeepLimitMs) {
            co_await removeRecord();
            co_return;
        }
        // Passing false keeps a failed old order quiet: its record goes, but no `Failed` phase is
        // sent.
        co_await check(record->number, false);
    } catch (const std::exception &error) {
        qCWarning(lcBilling) << "Web checkout: settlement failed:" << error.what();
    }
}
