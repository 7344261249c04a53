/*
 * Serves the app's start-up settings, the plans and the location list, and picks a location to
 * recommend. listFor joins the fixed catalogue with two live facts, the caller's premium state and
 * the tunnel count per exit, and both server routes build on it. Settings and the server list go
 * out through tagged, which lets a client skip a payload it already has.
 */
#include "catalogue_routes.h"

#include "catalogue.h"
#include "panel_context.h"

#include <QCryptographicHash>
#include <QHttpServer>

#include <algorithm>

using Method = QHttpServerRequest::Method;

namespace CatalogueRoutes {

// Rounds up, so one tunnel already shows as load: 0 gives 252 / 253 = 0, 1 gives 352 / 253 = 1,
// and 253 gives 100. The cap holds the result at 100 beyond that.
int loadPercent(PanelContext &context, const QString &exitId)
{
    const auto row = context.db().selectOne(
        QStringLiteral("SELECT COUNT(*) AS n FROM tunnels WHERE exit_id = ?"), {exitId});
    const int active = row ? row->value(QStringLiteral("n")).toInt() : 0;
    return std::min(100, (active * 100 + 252) / 253);
}

namespace {

/// The payload with its entity tag, or 304 when the client already holds this exact payload.
QHttpServerResponse tagged(const QHttpServerRequest &request, const Json &payload)
{
    // The tag is computed from the exact bytes that are sent, wrapper included, so any change in
    // the payload, such as a new load figure, gives a new tag.
    const QByteArray body = Http::dump(Json{{"data", payload}});
    const QByteArray tag =
        '"' + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex().left(32) + '"';
    if (const auto match = Http::header(request, "If-None-Match")) {
        // The header may list several tags. Dropping the W/ prefix makes a weak tag match its
        // strong form, and * matches any payload. The quotes are part of the tag and take part in
        // the comparison.
        for (const QByteArray &candidate : match->split(',')) {
            QByteArray value = candidate.trimmed();
            if (value.startsWith("W/"))
                value = value.mid(2);
            if (value == tag || value == "*") {
                QHttpServerResponse notModified(Http::Status::NotModified);
                notModified.setHeader("ETag", tag);
                return notModified;
            }
        }
    }
    QHttpServerResponse response = Http::raw("application/json", body);
    response.setHeader("ETag", tag);
    return response;
}

Json bootstrap(PanelContext &context)
{
    const QString base = context.config().publicUrl;
    Json plans = Json::array();
    for (const Plan &plan : Catalogue::plans())
        plans.push_back(Catalogue::planJson(plan));
    // With attestation off the client gets just required: false; the method and challenge address
    // are added only when it is on.
    Json attestation = {{"required", context.config().attestation}};
    if (context.config().attestation) {
        attestation["method"] = "TURNSTILE";
        attestation["challengeUrl"] = (base + QStringLiteral("/attest/challenge")).toStdString();
    }
    return Json{
        {"monetization", {{"mode", "subscription"}, {"adsEnabled", false}}},
        {"subscription", {{"enabled", true}, {"plans", plans}}},
        {"update", {{"required", false}, {"available", false}}},
        {"maintenance", {{"enabled", false}, {"message", nullptr}}},
        {"legal",
         {{"privacyUrl", (base + QStringLiteral("/legal/privacy")).toStdString()},
          {"termsUrl", (base + QStringLiteral("/legal/terms")).toStdString()},
          {"supportEmail", "support@quorvel.invalid"}}},
        {"security", {{"attestation", attestation}, {"signup", {{"requireDevice", true}}}}},
        {"servers",
         {{"source", "own"},
          {"freeLimit", PanelContext::FreeDevices},
          {"premiumRequiresSubscription", true}}},
        {"featureFlags", Json::object()},
    };
}

// One location as a particular caller sees it at this moment. The pointer refers to the static
// catalogue, so the entry can be copied freely.
struct Listed
{
    const Location *location;
    bool locked;
    int load;
};

QList<Listed> listFor(PanelContext &context, const Caller &caller)
{
    const bool premium = context.isPremium(caller.userId);
    QList<Listed> list;
    // Runs one count query per location, while the premium state is read once before the loop. A
    // free caller gets just Tokyo locked.
    for (const Location &location : Catalogue::locations())
        list.append({&location, location.premium && !premium, loadPercent(context, location.id)});
    return list;
}

QHttpServerResponse servers(PanelContext &context, const QHttpServerRequest &request, const Caller &caller)
{
    const QString protocol = request.query().queryItemValue(QStringLiteral("protocol"));
    Json list = Json::array();
    // Every location speaks WireGuard only.
    if (protocol.isEmpty() || protocol == QLatin1String("wireguard")) {
        for (const Listed &item : listFor(context, caller))
            list.push_back(Catalogue::serverJson(*item.location, item.locked, item.load));
    }
    return tagged(request, list);
}

QHttpServerResponse recommended(PanelContext &context, const Caller &caller)
{
    QList<Listed> list = listFor(context, caller);
    // Locked entries go before the comparison, so an idle location the caller cannot use does not
    // win. With loads of 4, 2 and 0 for Frankfurt, New York and Tokyo, a free caller gets New York
    // and a subscriber gets Tokyo.
    list.removeIf([](const Listed &item) { return item.locked; });
    // min_element on an empty list returns end, which must not be dereferenced, so that case is
    // answered with an empty object.
    if (list.isEmpty())
        return Http::data(Json::object());
    const Listed best = *std::min_element(list.begin(), list.end(), [](const Listed &a, const Listed &b) {
        return a.load < b.load; // ties keep the catalogue's order
    });
    return Http::data(Catalogue::serverJson(*best.location, false, best.load));
}

} // namespace

// The handlers keep a plain pointer, so the context must outlive the routes. Settings and plans
// need no account; the two server routes use withCaller because locked depends on who asks.
void install(QHttpServer &server, PanelContext &context)
{
    PanelContext *ctx = &context;
    server.route("/api/v1/bootstrap", Method::Get, [ctx](const QHttpServerRequest &request) {
        return ctx->guard([&] { return tagged(request, bootstrap(*ctx)); });
    });
    server.route("/api/v1/plans", Method::Get, [] {
        Json plans = Json::array();
        for (const Plan &plan : Catalogue::plans())
            plans.push_back(Catalogue::planJson(plan));
        return Http::data(plans);
    });
    server.route("/api/v1/servers", Method::Get, [ctx](const QHttpServerRequest &request) {
        return ctx->withCaller(request, [&](const Caller &caller) { return servers(*ctx, request, caller); });
    });
    server.route("/api/v1/servers/recommended", Method::Get, [ctx](const QHttpServerRequest &request) {
        return ctx->withCaller(request, [&](const Caller &caller) { return recommended(*ctx, caller); });
    });
}

} // namespace CatalogueRoutes
