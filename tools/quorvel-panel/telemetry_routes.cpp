/*
 * Accepts a caller's batch of events, stores the usable ones and trims the table to its newest
 * ids. A malformed batch is refused whole, while an event without a usable name is skipped, so the
 * "accepted" count can be lower than the number sent. The inserts and the trim share one
 * transaction.
 */
#include "telemetry_routes.h"

#include "panel_clock.h"
#include "panel_context.h"

#include <QHttpServer>

using Method = QHttpServerRequest::Method;

namespace TelemetryRoutes {

namespace {

QHttpServerResponse intake(PanelContext &context, const QHttpServerRequest &request, const Caller &caller)
{
    const std::optional<Json> body = Http::body(request);
    if (!body || !body->is_object())
        return Http::error(Http::Status::BadRequest, QStringLiteral("BAD_REQUEST"), Http::badBodyMessage());
    const auto events = body->find("events");
    if (events == body->end() || !events->is_array())
        return Http::validation({{"events", "Send the events as a list."}});
    if (events->size() > MaxBatch)
        return Http::validation({{"events", "Send at most 500 events at once."}});

    // A device id counts only when it is one of the caller's devices.
    QVariant deviceId;
    // An unknown or foreign device id does not fail the batch: `deviceId` stays null and the
    // events are stored under the account alone.
    if (const auto id = Http::text(*body, "deviceId")) {
        if (context.db().selectOne(QStringLiteral("SELECT id FROM devices WHERE id = ? AND user_id = ?"),
                                   {*id, caller.userId}))
            deviceId = *id;
    }
    Database &db = context.db();
    const QString now = PanelClock::nowText();
    int accepted = 0;
    Database::Transaction transaction(db);
    for (const Json &event : *events) {
        const QString name = Http::text(event, "name").value_or(QString());
        if (name.isEmpty() || name.size() > 64)
            continue;
        QVariant occurredAt;
        // The time is rewritten in the panel's own text form. One that cannot be parsed leaves the
        // column null and keeps the event.
        if (const auto at = Http::text(event, "occurredAt"); at && PanelClock::parse(*at).isValid())
            occurredAt = PanelClock::text(PanelClock::parse(*at));
        QVariant properties;
        if (const auto it = event.find("properties"); it != event.end() && it->is_object()) {
            const QByteArray text = Http::dump(*it);
            // The limit is in UTF-8 bytes of the dumped JSON; larger properties are dropped, but
            // the event is still stored.
            if (text.size() <= 4096)
                properties = QString::fromUtf8(text);
        }
        db.execute(
            QStringLiteral(
                "INSERT INTO telemetry (user_id, device_id, name, occurred_at, properties, received_at) "
                "VALUES (?, ?, ?, ?, ?, ?)"),
            {caller.userId, deviceId, name, occurredAt, properties, now});
        ++accepted;
    }
    // The trim counts back from the highest id: at 20500, ids up to 500 go. Gaps in the ids would
    // leave fewer than `Kept` rows.
    db.execute(QStringLiteral("DELETE FROM telemetry WHERE id <= (SELECT MAX(id) FROM telemetry) - ?"),
               {Kept});
    transaction.commit();
    return Http::data(Json{{"accepted", accepted}}, Http::Status::Accepted);
}

} // namespace

void install(QHttpServer &server, PanelContext &context)
{
    // The route keeps this pointer, so the context must live as long as the server can handle
    // requests.
    PanelContext *ctx = &context;
    server.route("/api/v1/telemetry/events", Method::Post, [ctx](const QHttpServerRequest &request) {
        return ctx->withCaller(request, [&](const Caller &caller) { return intake(*ctx, request, caller); });
    });
}

} // namespace TelemetryRoutes
