/*
 * Opens, keeps alive and ends WireGuard tunnels, each of which is a peer on a lab exit plus a row
 * in the tunnels table. `provision` creates both, `heartbeat` refreshes the row's time and reads
 * the peer's counters, and `release` and `reapIdle` end tunnels through the context. After a
 * restart `restorePeers` brings the exits back in line with the table, so the lab has to be
 * running before it is called. `m_answers` holds recent successful answers in memory for repeated
 * requests.
 */
#include "tunnel_routes.h"

#include "catalogue.h"
#include "catalogue_routes.h"
#include "lab/exit_lab.h"
#include "lab/lab_layout.h"
#include "panel_clock.h"
#include "panel_context.h"
#include "panel_crypto.h"

#include <QHttpServer>
#include <QSet>
#include <QUuid>

#include <cstdio>

using Method = QHttpServerRequest::Method;

namespace {

QHttpServerResponse refuse(Http::Status status, const char *code, const QString &message)
{
    return Http::error(status, QString::fromLatin1(code), message);
}

QString wireGuardConfig(const QString &privateKey, const QString &address, const QString &exitKey,
                        const Location &location)
{
    // The multi-argument `arg` fills the places in one pass, so a "%" inside a value is not taken
    // for another place. The argument order must follow the numbers in the text. The keepalive of
    // 25 seconds has the device send even when idle, which holds mappings open in a NAT along the
    // way.
    return QStringLiteral("[Interface]\nPrivateKey = %1\nAddress = %2/32\n\n[Peer]\nPublicKey = %3\n"
                          "AllowedIPs = %4\nEndpoint = %5\nPersistentKeepalive = 25\n")
        .arg(privateKey, address, exitKey, LabLayout::allowedIps(location).join(QStringLiteral(", ")),
             LabLayout::endpoint(location));
}

/// The tunnel as the client reads it: the session, its server, a complete WireGuard configuration, the
/// interface and the peer.
Json sessionJson(PanelContext &ctx, const Location &location, const QString &id, const QString &privateKey,
                 const QString &address, const QString &exitKey, const QString &created)
{
    Json allowedIps = Json::array();
    for (const QString &range : LabLayout::allowedIps(location))
        allowedIps.push_back(range.toStdString());
    // The counters start at zero and are measured at the creation time, since a new peer has
    // carried no traffic yet; later figures come from `heartbeat`.
    return {
        {"sessionId", id.toStdString()},
        {"protocol", "wireguard"},
        {"status", "active"},
        {"server", Catalogue::serverJson(location, false, CatalogueRoutes::loadPercent(ctx, location.id))},
        {"config", wireGuardConfig(privateKey, address, exitKey, location).toStdString()},
        {"interface", {{"address", (address + QStringLiteral("/32")).toStdString()}}},
        {"peer",
         {{"publicKey", exitKey.toStdString()},
          {"endpoint", LabLayout::endpoint(location).toStdString()},
          {"allowedIps", allowedIps}}},
        {"transfer", {{"rxBytes", 0}, {"txBytes", 0}, {"measuredAt", created.toStdString()}}},
        {"createdAt", created.toStdString()},
    };
}

} // namespace

void TunnelRoutes::install(QHttpServer &server)
{
    // The handlers keep `this` and the context pointer, so both must outlive the server's routes.
    // Each handler body runs inside `withCaller`, which supplies the caller the methods below rely
    // on.
    PanelContext *ctx = &m_context;
    server.route("/api/v1/vpn/tunnel", Method::Post, [this, ctx](const QHttpServerRequest &request) {
        return ctx->withCaller(request, [&](const Caller &caller) { return provision(request, caller); });
    });
    server.route("/api/v1/vpn/tunnel/heartbeat", Method::Post,
                 [this, ctx](const QHttpServerRequest &request) {
                     return ctx->withCaller(request, [&](const Caller &caller) { return heartbeat(caller); });
                 });
    server.route("/api/v1/vpn/tunnel", Method::Delete, [this, ctx](const QHttpServerRequest &request) {
        return ctx->withCaller(request, [&](const Caller &caller) { return release(caller); });
    });
}

// The checks run in a fixed order, and up to the lab check a refusal leaves the device's present
// tunnel alone. Once the old tunnel is released, a full location or a refusing exit leaves the
// device without one.
QHttpServerResponse TunnelRoutes::provision(const QHttpServerRequest &request, const Caller &caller)
{
    PanelContext *ctx = &m_context;
    const std::optional<Json> body = Http::body(request);
    if (!body || !body->is_object())
        return refuse(Http::Status::BadRequest, "BAD_REQUEST", Http::badBodyMessage());

    // A repeated request (same session and key) gets the first answer again.
    const QByteArray key = Http::header(request, "Idempotency-Key").value_or(QByteArray()).left(64);
    // The session id keeps equal keys from different sessions apart: session 7 with key "abc" uses
    // "7:abc". Only the first 64 bytes of the key count.
    const QString slot = QString::number(caller.sessionId) + QLatin1Char(':') + QString::fromLatin1(key);
    const QDateTime now = PanelClock::now();
    // Expired answers are dropped before the lookup, so one older than 600 seconds is not
    // repeated. `erase` returns the next entry, which keeps the loop valid while it removes.
    for (auto it = m_answers.begin(); it != m_answers.end();)
        it = it->at.secsTo(now) > 600 ? m_answers.erase(it) : std::next(it);
    // The replay comes before the rate limit and the release, so a repeat neither uses up an
    // attempt nor replaces the tunnel it asks about. Only successes are stored, so a refused
    // request can be sent again with the same key.
    if (!key.isEmpty()) {
        if (const auto it = m_answers.constFind(slot); it != m_answers.constEnd())
            return Http::raw("application/json", it->body, Http::Status(it->status));
    }

    const QString protocol = Http::text(*body, "protocol").value_or(QStringLiteral("wireguard"));
    if (protocol != QLatin1String("wireguard"))
        return refuse(Http::Status::UnprocessableEntity, "PROTOCOL_UNSUPPORTED",
                      QStringLiteral("Only WireGuard is offered here."));
    if (!ctx->emailVerified(caller.userId))
        return refuse(Http::Status::Forbidden, "EMAIL_NOT_VERIFIED",
                      QStringLiteral("Confirm your email address before connecting."));
    if (caller.deviceId.isEmpty())
        return refuse(Http::Status::Conflict, "DEVICE_NOT_REGISTERED",
                      QStringLiteral("Sign in again so this device is registered."));
    int retry = 0;
    // The attempt is counted here even if a later check refuses it. Replayed answers and the
    // refusals above do not count.
    if (!ctx->provisioning.allow(caller.deviceId, &retry))
        return Http::rateLimited(
            QStringLiteral("Too many connection attempts. Try again in %1 seconds.").arg(retry), retry);

    const bool premium = ctx->isPremium(caller.userId);
    std::optional<QHttpServerResponse> refusal;
    // A null location comes with `refusal` filled, so the dereference below holds;
    // `chooseLocation` must keep that pairing.
    const Location *location = chooseLocation(Http::text(*body, "serverId"), premium, refusal);
    if (!location)
        return std::move(*refusal);
    // This catches a premium location asked for by id. The automatic choice has already passed
    // over those for a caller without Premium.
    if (location->premium && !premium)
        return refuse(Http::Status::Forbidden, "PREMIUM_REQUIRED",
                      QStringLiteral("%1 is part of Premium.").arg(location->name));

    const int allowed = ctx->maxDevices(caller.userId);
    if (!withinDeviceLimit(caller, allowed))
        return refuse(
            Http::Status::Forbidden, "DEVICE_LIMIT_REACHED",
            QStringLiteral("Your plan allows %1 devices. Remove one to connect this one.").arg(allowed));

    ExitLab *lab = ctx->lab();
    if (!lab || !lab->running())
        return refuse(Http::Status::ServiceUnavailable, "LAB_NOT_RUNNING",
                      QStringLiteral("This panel runs without its exit lab, so it cannot open tunnels. "
                                     "Start it as root (sudo scripts/run) to connect."));

    // One tunnel per device: the old one ends first.
    ctx->releaseTunnelsWhere(QStringLiteral("device_id"), caller.deviceId);

    // The address is picked after the release, so one the device has just given up can be used
    // again. No row reserves it until the insert below.
    const QString address = freeAddress(*location);
    if (address.isEmpty())
        return refuse(Http::Status::ServiceUnavailable, "NO_SERVER_AVAILABLE",
                      QStringLiteral("%1 is full right now. Try another location.").arg(location->name));

    // The private key goes only into the answer; the exit and the table get the public one. The
    // configuration therefore cannot be rebuilt from the row, and a repeat needs the stored
    // answer.
    const PanelCrypto::KeyPair device = PanelCrypto::generateKeyPair();
    QString error;
    // The exit takes the peer before the row is written, so a refusal here leaves no row for a
    // tunnel that does not exist.
    if (!lab->addPeer(location->code, device.publicKey, address, &error)) {
        std::fprintf(stderr, "quorvel-panel: exit %s refused a peer: %s\n", qPrintable(location->code),
                     qPrintable(error));
        return refuse(Http::Status::BadGateway, "PROVISIONING_FAILED",
                      QStringLiteral("The exit could not take the tunnel. Please try again."));
    }
    const QString exitKey = ctx->exitPublicKey(location->code);
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The creation time doubles as the first heartbeat, which gives a new tunnel the full idle
    // period before `reapIdle` can select it.
    const QString created = PanelClock::text(now);
    ctx->db().execute(
        QStringLiteral("INSERT INTO tunnels (id, user_id, device_id, exit_id, address, public_key, "
                       "created_at, heartbeat_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        {id, caller.userId, caller.deviceId, location->id, address, device.publicKey, created, created});

    const QByteArray answer = Http::dump(
        Json{{"data", sessionJson(*ctx, *location, id, device.privateKey, address, exitKey, created)}});
    // At 1000 stored answers new ones are no longer kept. The request still succeeds, but
    // repeating it then opens a new tunnel in place of the first.
    if (!key.isEmpty() && m_answers.size() < 1000)
        m_answers.insert(slot, {now, int(Http::Status::Created), answer});
    return Http::raw("application/json", answer, Http::Status::Created);
}

const Location *TunnelRoutes::chooseLocation(const std::optional<QString> &serverId, bool premium,
                                             std::optional<QHttpServerResponse> &refusal)
{
    // An empty id is treated like a missing one and leads to the automatic choice. A premium
    // location found by id is returned as it is, and `provision` decides whether the caller may
    // use it.
    if (serverId && !serverId->isEmpty()) {
        const Location *location = Catalogue::find(*serverId);
        if (!location)
            refusal = refuse(Http::Status::NotFound, "SERVER_NOT_FOUND",
                             QStringLiteral("That location no longer exists. Pick another one."));
        return location;
    }
    const Location *location = nullptr;
    // Starting at 101 lets a location at 100 percent still be chosen when nothing is emptier. The
    // strict comparison keeps the first of equals: loads of 40, 20 and 20 choose the second.
    int best = 101;
    for (const Location &candidate : Catalogue::locations()) {
        const int load = CatalogueRoutes::loadPercent(m_context, candidate.id);
        if ((!candidate.premium || premium) && load < best) {
            best = load;
            // The pointer refers into the catalogue's list and is used after this method returns,
            // so `locations` must hand out a list that stays alive.
            location = &candidate;
        }
    }
    if (!location)
        refusal = refuse(Http::Status::ServiceUnavailable, "NO_SERVER_AVAILABLE",
                         QStringLiteral("No location is available right now."));
    return location;
}

bool TunnelRoutes::withinDeviceLimit(const Caller &caller, int allowed)
{
    // The limit goes by the device's place in order of registration, not by open tunnels. With two
    // allowed and devices A, B and C, the places are 0, 1 and 2, so A and B may connect and C may
    // not until an earlier one is removed. The id breaks ties in time, which keeps the places
    // stable.
    const auto devices = m_context.db().select(
        QStringLiteral("SELECT id FROM devices WHERE user_id = ? ORDER BY created_at, id"), {caller.userId});
    int position = 0;
    while (position < devices.size()
           && devices.at(position).value(QStringLiteral("id")).toString() != caller.deviceId)
        ++position;
    return position < allowed;
}

QString TunnelRoutes::freeAddress(const Location &location)
{
    QSet<QString> used;
    for (const auto &row : m_context.db().select(
             QStringLiteral("SELECT address FROM tunnels WHERE exit_id = ?"), {location.id}))
        used.insert(row.value(QStringLiteral("address")).toString());
    // The lowest free host number wins, and 2 to 254 gives an exit at most 253 tunnels. Addresses
    // are compared as text, so the stored form must match the one built here. When all are taken
    // the result is empty, which `provision` reports as a full location.
    for (int host = 2; host <= 254; ++host) {
        QString candidate = LabLayout::tunnelNetworkBase(location) + QLatin1Char('.') + QString::number(host);
        if (!used.contains(candidate))
            return candidate;
    }
    return {};
}

QHttpServerResponse TunnelRoutes::heartbeat(const Caller &caller)
{
    PanelContext *ctx = &m_context;
    const auto tunnel =
        ctx->db().selectOne(QStringLiteral("SELECT * FROM tunnels WHERE device_id = ?"), {caller.deviceId});
    // A caller without a device is answered as if it had no tunnel, whatever the query returned. A
    // client whose tunnel was reaped gets the same answer.
    if (caller.deviceId.isEmpty() || !tunnel)
        return refuse(Http::Status::NotFound, "TUNNEL_NOT_FOUND", QStringLiteral("This tunnel has ended."));
    const QString now = PanelClock::nowText();
    // The time is written before the lab is asked, so the tunnel counts as alive even when no
    // counters can be read.
    ctx->db().execute(QStringLiteral("UPDATE tunnels SET heartbeat_at = ? WHERE id = ?"),
                      {now, tunnel->value(QStringLiteral("id"))});
    // These zeros stay in the answer when the lab is not running, the location is gone or the exit
    // has no figures for the peer.
    Json transfer = {{"rxBytes", 0}, {"txBytes", 0}, {"measuredAt", now.toStdString()}};
    Json answer = {{"sessionId", tunnel->value(QStringLiteral("id")).toString().toStdString()},
                   {"status", "active"}};
    const Location *location = Catalogue::find(tunnel->value(QStringLiteral("exit_id")).toString());
    if (ExitLab *lab = ctx->lab(); lab && lab->running() && location) {
        if (const auto stats =
                lab->peerStats(location->code, tunnel->value(QStringLiteral("public_key")).toString())) {
            // The exit's sent bytes are what the device received.
            transfer["rxBytes"] = stats->txBytes;
            transfer["txBytes"] = stats->rxBytes;
            // WireGuard reports 0 for a peer that has not completed a handshake. The field is then
            // left out, so the client does not read it as a time in 1970.
            if (stats->latestHandshake > 0)
                answer["lastHandshakeAt"] =
                    PanelClock::text(QDateTime::fromSecsSinceEpoch(stats->latestHandshake, Qt::UTC))
                        .toStdString();
        }
    }
    answer["transfer"] = transfer;
    return Http::data(answer);
}

QHttpServerResponse TunnelRoutes::release(const Caller &caller)
{
    // Having no device or no open tunnel is still a success, so a client can repeat the request
    // without handling an error.
    if (!caller.deviceId.isEmpty())
        m_context.releaseTunnelsWhere(QStringLiteral("device_id"), caller.deviceId);
    return Http::data(Json::object());
}

int TunnelRoutes::reapIdle()
{
    // Times are compared as text in the query, which works only while the panel's text form sorts
    // in time order. A tunnel whose last heartbeat is exactly `IdleSeconds` old stays.
    const QString cutoff = PanelClock::text(PanelClock::now().addSecs(-IdleSeconds));
    const auto rows =
        m_context.db().select(QStringLiteral("SELECT * FROM tunnels WHERE heartbeat_at < ?"), {cutoff});
    // The rows are read in full before the first release, so ending tunnels does not disturb the
    // list being walked.
    for (const auto &row : rows)
        m_context.releaseTunnel(row);
    return int(rows.size());
}

void TunnelRoutes::restorePeers()
{
    // Without a running lab, every row fails the test below and is deleted. The affected clients
    // learn of it at their next heartbeat, which answers that the tunnel has ended.
    ExitLab *lab = m_context.lab();
    const auto rows = m_context.db().select(QStringLiteral("SELECT * FROM tunnels"));
    for (const auto &row : rows) {
        const Location *location = Catalogue::find(row.value(QStringLiteral("exit_id")).toString());
        QString error;
        // The stored public key and address are used again, so the device's side of the
        // configuration stays the same. The tests run left to right, which keeps a null lab or
        // location from being dereferenced.
        const bool restored =
            lab && lab->running() && location
            && lab->addPeer(location->code, row.value(QStringLiteral("public_key")).toString(),
                            row.value(QStringLiteral("address")).toString(), &error);
        // A row whose peer could not be put back is removed, which also frees its address for
        // `freeAddress`.
        if (!restored)
            m_context.db().execute(QStringLiteral("DELETE FROM tunnels WHERE id = ?"),
                                   {row.value(QStringLiteral("id"))});
    }
}
