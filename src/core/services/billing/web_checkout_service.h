#pragma once

#include "core/services/billing/premium_plan.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

class AuthService;
class BillingRemoteDatasource;
class PurchaseObserver;
class QTimer;
class TelemetryService;

/// The order waiting for its payment, as remembered in the store under "pendingWebOrder" (a map).
struct PendingWebOrder
{
    QString number;
    QString planCode;
    /// Creation time, milliseconds since the Unix epoch by the local clock; 0 when unusable.
    std::int64_t startedAt = 0;
};

/// Bridges the browser checkout and the account: has the panel create an order, remembers it in the
/// store, opens the payment page and polls the order until it is paid, fails or the wait runs out; a
/// paid order re-reads the profile so premium takes effect at once. Phases go out through
/// `PurchaseObserver`.
///
/// States:
/// - idle, no record: at start-up, after a grant, after a final failure status, after an answer whose
///   payment page is not a web address;
/// - idle, record kept: cancelled by the user, wait ran out, or the client restarted meanwhile; the next
///   `settlePending` (start-up, paywall load, restore) or a new `start` leaves it;
/// - watching: after `start` created the order (with or without a browser: when none would open, the
///   payment page's address is kept as `manualLink` for the user to open by hand); a periodic check every
///   poll period until the
///   deadline (30 min after the page opened). Left by a paid order (grant), a final failure status,
///   the deadline, `cancel` or a new `start`.
/// Watching outlives the paywall screen.
class WebCheckoutService : public QObject
{
    Q_OBJECT

public:
    /// Milliseconds since the Unix epoch.
    using Clock = std::function<std::int64_t()>;

    static constexpr std::chrono::milliseconds DefaultPollPeriod{5000};
    static constexpr std::int64_t WatchLimitMs = 30LL * 60 * 1000;
    static constexpr std::int64_t KeepLimitMs = 24LL * 60 * 60 * 1000;

    /// What the service works with: the billing API, the account (re-read once an order is paid), the
    /// purchase stream it announces on, and telemetry. None owned; each must outlive the service.
    struct Collaborators
    {
        BillingRemoteDatasource &billing;
        AuthService &auth;
        PurchaseObserver &purchases;
        TelemetryService &telemetry;

        /// The process's: `sl<BillingRemoteDatasource>()` and the services' `instance()`.
        static Collaborators ofProcess();
    };

    /// The process's service (5 s, the system clock); created on first use.
    static WebCheckoutService &instance();

    /// Tests shorten the period and drive the clock (the system clock without one).
    explicit WebCheckoutService(Collaborators collaborators, Clock clock = nullptr,
                                std::chrono::milliseconds pollPeriod = DefaultPollPeriod,
                                QObject *parent = nullptr);
    ~WebCheckoutService() override;

    /// Creates the order, remembers it, opens the payment page and starts watching. True when the order
    /// is watched: the browser opened, or it did not and `manualLink` holds the page's address; false
    /// when the answer's payment page is not a web address (the record is forgotten again). A refused or
    /// malformed order is logged "Web checkout: create failed: <message>" and its `Failure` is thrown;
    /// nothing is stored and no browser is opened then. Only http and https pages are opened.
    QCoro::Task<bool> start(PremiumPlan plan, std::optional<QString> couponCode);
    /// Checks a remembered order once (without announcing anything but a grant) when it is at most
    /// 24 h old, or forgets it without a request when it is older or has no usable creation time.
    /// Never fails.
    QCoro::Task<> settlePending();
    /// Stops watching and announces `idle`. The panel is not told and the record stays.
    void cancel();

    bool isWatching() const { return m_timer != nullptr; }
    /// The payment page of the watched order when no browser would open it; empty otherwise.
    QString manualLink() const { return m_manualLink; }
    /// The remembered order; none when absent or not a map.
    static std::optional<PendingWebOrder> pendingOrder();

Q_SIGNALS:
    void manualLinkChanged();

private:
    void watch(const QString &orderNumber);
    void setManualLink(const QString &link);
    void stopWatching();
    void tick();
    QCoro::Task<> check(QString orderNumber, bool announce);
    QCoro::Task<> grant(QString orderNumber);
    /// Forgets the record when it still names `orderNumber` (a newer checkout may have replaced it).
    QCoro::Task<> forget(QString orderNumber);
    std::int64_t now() const;

    BillingRemoteDatasource &m_billing;
    AuthService &m_auth;
    PurchaseObserver &m_purchases;
    TelemetryService &m_telemetry;
    Clock m_clock;
    std::chrono::milliseconds m_pollPeriod;
    QTimer *m_timer = nullptr;
    std::optional<std::int64_t> m_deadline;
    QString m_watched;
    QString m_manualLink;
    bool m_checking = false;
    /// Orders granted in this run: a paid order seen by two checks at once is granted once.
    QSet<QString> m_granted;
};
