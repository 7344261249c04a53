#pragma once

#include "core/utils/json.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>

#include <chrono>
#include <functional>

class ApiClient;
class QTimer;
class SessionStore;

/// Product events: queued in the store (key "telemetryQueue", a JSON array, oldest first, at most 500)
/// and delivered to the panel in batches of at most 100, one batch per tick, only while signed in.
///
/// States: not started (no timer) → started (a periodic timer; every tick starts `flush()`). While a
/// flush is in flight the busy flag keeps further flushes from starting. Events survive restarts until
/// delivered; sign-out leaves the queue alone.
class TelemetryService : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    static constexpr int MaxQueued = 500;
    static constexpr int BatchSize = 100;
    static constexpr std::chrono::milliseconds DefaultPeriod{30000};

    /// The process's service (30 s, the system clock) over `sl<ApiClient>()` and the session record;
    /// created on first use.
    static TelemetryService &instance();

    /// Over the panel client and the session record (delivery only while signed in, with the device id);
    /// neither owned, both must outlive the service. Tests shorten the period and fix the clock.
    TelemetryService(ApiClient &api, SessionStore &session, std::chrono::milliseconds period = DefaultPeriod,
                     Clock clock = nullptr, QObject *parent = nullptr);
    ~TelemetryService() override;

    /// Appends {"name", "occurredAt" (UTC, ISO-8601 with milliseconds, "Z"), "properties" (only when
    /// not empty)} and drops the oldest beyond 500. Completes when queued; never throws: a failure is
    /// logged "Telemetry: could not queue '<name>'" and the event is lost. Callers need not await it.
    QCoro::Task<> track(QString name, Json properties = Json::object());
    /// Starts (or restarts) the periodic flush; the first tick comes one period later.
    void start();
    /// Sends the oldest events (at most 100, with the stored device id when there is one), silent.
    /// Returns at once while another flush runs, while signed out, or when nothing is queued. On
    /// success the delivered events leave the queue (events queued meanwhile stay); on failure the
    /// queue stays as it is ("Telemetry: flush failed"). Never throws.
    QCoro::Task<> flush();

    /// The queue as stored; members that are not objects are skipped, anything malformed reads empty.
    QList<Json> queue() const;
    bool isFlushing() const { return m_busy; }
    bool isStarted() const { return m_timer != nullptr; }

private:
    QCoro::Task<> save(const QList<Json> &events);

    ApiClient &m_api;
    SessionStore &m_session;
    std::chrono::milliseconds m_period;
    Clock m_clock;
    QTimer *m_timer = nullptr;
    bool m_busy = false;
    /// A busy panel's "Retry-After": no batch goes out before then.
    std::optional<QDateTime> m_quietUntil;
};
