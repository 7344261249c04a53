/*
 * Keeps product events in a stored JSON array and posts them to the panel in batches. track() and
 * flush() each read the whole queue from the store, change their copy and write it back, so the
 * store is the state they share. flush() is suspended while its request is out and track() may
 * change the queue meanwhile, so it reads the queue again afterwards and removes only what is left
 * of its batch.
 */
#include "core/services/analytics/telemetry_service.h"

#include "core/constants/api_urls.h"
#include "core/constants/store_keys.h"
#include "core/network/api_client.h"
#include "core/registry/service_locator.h"
#include "core/store/session_store.h"
#include "core/store/store.h"

#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcTelemetry, "quorvel.telemetry")

namespace {

/// How many of the `sent` events still lead `current`. Tracking only ever drops from the front, so
/// what is left of the batch is a suffix of it standing at the head of the queue.
qsizetype deliveredStillQueued(const QList<Json> &current, const QList<Json> &sent)
{
    // The longest match is tried first. With sent = [a, b, c] and current = [c, d], k = 2 compares
    // [c, d] with [b, c] and fails, then k = 1 finds c, so one event counts as delivered.
    for (qsizetype k = std::min(current.size(), sent.size()); k > 0; --k) {
        bool match = true;
        for (qsizetype i = 0; i < k && match; ++i)
            match = current[i] == sent[sent.size() - k + i];
        if (match)
            return k;
    }
    return 0;
}

} // namespace

TelemetryService &TelemetryService::instance()
{
    static TelemetryService service(sl<ApiClient>(), SessionStore::instance());
    return service;
}

TelemetryService::TelemetryService(ApiClient &api, SessionStore &session, std::chrono::milliseconds period,
                                   Clock clock, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_session(session)
    , m_period(period)
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{
}

TelemetryService::~TelemetryService() = default;

QList<Json> TelemetryService::queue() const
{
    QList<Json> events;
    const StoreValue *stored = Store::box().get(QString::fromLatin1(StoreKeys::TelemetryQueue));
    if (!stored || !stored->text())
        return events;
    const Json document = parseJson(*stored->text());
    if (!document.is_array())
        return events;
    for (const Json &event : document)
        if (event.is_object())
            events.append(event);
    return events;
}

QCoro::Task<> TelemetryService::save(const QList<Json> &events)
{
    Json document = Json::array();
    for (const Json &event : events)
        document.push_back(event);
    co_await Store::box().put(QString::fromLatin1(StoreKeys::TelemetryQueue), jsonText(document));
}

QCoro::Task<> TelemetryService::track(QString name, Json properties)
{
    try {
        QList<Json> events = queue();
        Json event = Json::object();
        event["name"] = name.toStdString();
        event["occurredAt"] = m_clock().toUTC().toString(Qt::ISODateWithMs).toStdString();
        if (properties.is_object() && !properties.empty())
            event["properties"] = std::move(properties);
        events.append(std::move(event));
        if (events.size() > MaxQueued)
            events.remove(0, events.size() - MaxQueued);
        co_await save(events);
    } catch (const std::exception &error) {
        qCWarning(lcTelemetry).noquote() << "Telemetry: could not queue '" + name + "':" << error.what();
    }
}

void TelemetryService::start()
{
    // Removing the old timer first keeps a restart from leaving two of them ticking; on the first
    // start the pointer is null and delete does nothing.
    delete m_timer;
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, [this] { [[maybe_unused]] auto flushing = flush(); });
    m_timer->start(m_period);
}

QCoro::Task<> TelemetryService::flush()
{
    if (m_busy || !m_session.isLoggedIn())
        co_return;
    if (m_quietUntil && m_clock() < *m_quietUntil)
        co_return;
    m_quietUntil.reset();
    const QList<Json> queued = queue();
    if (queued.isEmpty())
        co_return;
    // No co_await stands between the check of the flag and this line, so a second flush cannot
    // slip in between them.
    m_busy = true;
    try {
        const QList<Json> batch = queued.mid(0, BatchSize);
        Json body = Json::object();
        body["events"] = Json::array();
        for (const Json &event : batch)
            body["events"].push_back(event);
        if (const auto deviceId = m_session.deviceId())
            body["deviceId"] = deviceId->toStdString();
        co_await m_api.post(QString::fromLatin1(ApiUrls::TelemetryEvents), std::move(body),
                            ApiClient::silent());

        QList<Json> remaining = queue();
        remaining.remove(0, deliveredStillQueued(remaining, batch));
        co_await save(remaining);
    } catch (const Failure &failure) {
        qCWarning(lcTelemetry).noquote() << "Telemetry: flush failed:" << failure.message();
        // Only a positive delay sets a quiet time; after other failures the next tick tries the
        // same events again.
        if (failure.retryAfterSeconds() > 0)
            m_quietUntil = m_clock().addSecs(failure.retryAfterSeconds());
    } catch (const std::exception &error) {
        qCWarning(lcTelemetry).noquote() << "Telemetry: flush failed:" << error.what();
    }
    // Reached after success and after both handlers; leaving the flag set would make later flushes
    // return at once.
    m_busy = false;
}
