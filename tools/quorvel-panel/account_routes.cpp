/*
 * Serves the signed-in account and its devices as JSON routes. install() binds each route to a
 * lambda that goes through PanelContext::withCaller, which supplies the Caller whose user, session
 * and device ids the handlers work with. The handlers keep no state of their own: they read and
 * write the panel's database through the shared context and build their answers with its JSON
 * helpers. Where an account or a device is removed, its tunnels are released before its row is
 * deleted.
 */
#include "account_routes.h"

#include "panel_context.h"

#include <QHttpServer>
#include <QRegularExpression>

using Method = QHttpServerRequest::Method;

namespace AccountRoutes {

namespace {

QHttpServerResponse badBody()
{
    return Http::error(Http::Status::BadRequest, QStringLiteral("BAD_REQUEST"), Http::badBodyMessage());
}

// Checks both fields before anything is written, so one answer can report both problems and a
// rejected request changes nothing. Only a body that is not a JSON object ends the work earlier.
QHttpServerResponse updateProfile(PanelContext &context, const QHttpServerRequest &request,
                                  const Caller &caller)
{
    const std::optional<Json> body = Http::body(request);
    if (!body || !body->is_object())
        return badBody();
    Http::FieldErrors errors;
    // A field that is absent, null or blank after trimming leaves its variable an invalid
    // QVariant. The UPDATE below writes both columns on each call, so a request naming only one
    // field replaces the other as well.
    QVariant name;
    QVariant country;
    if (const auto it = body->find("name"); it != body->end() && !it->is_null()) {
        if (!it->is_string())
            errors.emplace_back("name", "Enter your name as text.");
        else if (const QString text = QString::fromStdString(it->get<std::string>()).trimmed();
                 text.size() > 80)
            errors.emplace_back("name", "Use at most 80 characters.");
        else if (!text.isEmpty())
            name = text;
    }
    if (const auto it = body->find("country"); it != body->end() && !it->is_null()) {
        static const QRegularExpression code(QStringLiteral("^[A-Za-z]{2}$"));
        // A value that is not a string becomes empty text here, so the test below has to ask for
        // the type again to tell it from a blank string, which is accepted. " de " is trimmed,
        // matches and is stored as "DE".
        const QString text =
            it->is_string() ? QString::fromStdString(it->get<std::string>()).trimmed() : QString();
        if (!it->is_string() || (!text.isEmpty() && !code.match(text).hasMatch()))
            errors.emplace_back("country", "Choose a country by its two-letter code.");
        else if (!text.isEmpty())
            country = text.toUpper();
    }
    if (!errors.empty())
        return Http::validation(errors);
    context.db().execute(QStringLiteral("UPDATE users SET name = ?, country = ? WHERE id = ?"),
                         {name, country, caller.userId});
    return Http::data(context.userJson(caller.userId));
}

QHttpServerResponse deleteAccount(PanelContext &context, const Caller &caller)
{
    // Comes before the DELETE because that takes the account's devices and sessions with it.
    context.releaseTunnelsWhere(QStringLiteral("user_id"), caller.userId);
    // Sessions, devices, codes, links and the subscription go with the account; orders stay, unlinked,
    // as the payment record.
    context.db().execute(QStringLiteral("DELETE FROM users WHERE id = ?"), {caller.userId});
    return Http::data(Json::object());
}

QHttpServerResponse registerDevice(PanelContext &context, const QHttpServerRequest &request,
                                   const Caller &caller)
{
    const std::optional<Json> body = Http::body(request);
    if (!body || !body->is_object())
        return badBody();
    // An empty id means that the body did not describe a device; nothing is bound to the session
    // then.
    const QString id = context.upsertDevice(caller.userId, *body);
    if (id.isEmpty())
        return Http::validation({{"installationId", "Describe the device with its installation id."}});
    // Binds the session to the device only while it has none. A session that already belongs to a
    // device keeps it, even when another one is registered through it.
    context.db().execute(
        QStringLiteral("UPDATE sessions SET device_id = ? WHERE id = ? AND device_id IS NULL"),
        {id, caller.sessionId});
    const auto row = context.db().selectOne(QStringLiteral("SELECT * FROM devices WHERE id = ?"), {id});
    // The caller was read before the UPDATE above, so its device id is still empty when the
    // session has just been bound. The new id stands in for it, and the answer can mark this
    // device as the current one.
    const QString current = caller.deviceId.isEmpty() ? id : caller.deviceId;
    return Http::data(context.deviceJson(*row, current));
}

QHttpServerResponse listDevices(PanelContext &context, const Caller &caller)
{
    // Starts as an array so that an account without devices gets [] and not null.
    Json list = Json::array();
    // The id breaks ties between devices created at the same time, which keeps the order stable
    // from call to call.
    const auto rows = context.db().select(
        QStringLiteral("SELECT * FROM devices WHERE user_id = ? ORDER BY created_at, id"), {caller.userId});
    for (const Database::Row &row : rows)
        list.push_back(context.deviceJson(row, caller.deviceId));
    return Http::data(list);
}

QHttpServerResponse removeDevice(PanelContext &context, const QString &id, const Caller &caller)
{
    // This is the ownership check: the two statements that follow go by the device id alone. A
    // device of another account gets the same answer as one that does not exist.
    const auto row = context.db().selectOne(
        QStringLiteral("SELECT id FROM devices WHERE id = ? AND user_id = ?"), {id, caller.userId});
    if (!row)
        return Http::error(Http::Status::NotFound, QStringLiteral("NOT_FOUND"),
                           QStringLiteral("That device is not on your account."));
    // The device's tunnel ends and its sessions go with it.
    context.releaseTunnelsWhere(QStringLiteral("device_id"), id);
    context.db().execute(QStringLiteral("DELETE FROM devices WHERE id = ?"), {id});
    return Http::data(Json::object());
}

} // namespace

// The handlers keep a plain pointer to the context, so the context must outlive the server's
// routes.
void install(QHttpServer &server, PanelContext &context)
{
    PanelContext *ctx = &context;
    server.route("/api/v1/me", Method::Get, [ctx](const QHttpServerRequest &request) {
        return ctx->withCaller(
            request, [&](const Caller &caller) { return Http::data(ctx->userJson(caller.userId)); });
    });
    server.route("/api/v1/me", Method::Patch, [ctx](const QHttpServerRequest &request) {
        return ctx->withCaller(request,
                               [&](const Caller &caller) { return updateProfile(*ctx, request, caller); });
    });
    server.route("/api/v1/me", Method::Delete, [ctx](const QHttpServerRequest &request) {
        return ctx->withCaller(request, [&](const Caller &caller) { return deleteAccount(*ctx, caller); });
    });
    server.route("/api/v1/me/entitlements", Method::Get, [ctx](const QHttpServerRequest &request) {
        return ctx->withCaller(
            request, [&](const Caller &caller) { return Http::data(ctx->entitlementsJson(caller.userId)); });
    });
    server.route("/api/v1/devices", Method::Post, [ctx](const QHttpServerRequest &request) {
        return ctx->withCaller(request,
                               [&](const Caller &caller) { return registerDevice(*ctx, request, caller); });
    });
    server.route("/api/v1/devices", Method::Get, [ctx](const QHttpServerRequest &request) {
        return ctx->withCaller(request, [&](const Caller &caller) { return listDevices(*ctx, caller); });
    });
    // The path segment in place of <arg> arrives as the first parameter, ahead of the request.
    server.route("/api/v1/devices/<arg>", Method::Delete,
                 [ctx](const QString &id, const QHttpServerRequest &request) {
                     return ctx->withCaller(
                         request, [&](const Caller &caller) { return removeDevice(*ctx, id, caller); });
                 });
}

} // namespace AccountRoutes
