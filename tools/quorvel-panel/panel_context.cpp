/*
 * Turns a bearer token into a caller, builds the account records that clients read, and keeps
 * sessions, codes, tunnels and exit keys in step with the database. Requests run inside guard,
 * which turns an exception into a 500, and withCaller adds the session check on top. Password
 * hashing alone leaves the calling thread: answer queues it on a small pool and takes the result
 * back through the event loop, so counters and records stay on one thread. Session tokens, email
 * codes and challenge tokens are stored as digests, while the plain value goes out once.
 * loadExitKeys has to run before the exit keys are read.
 */
#include "panel_context.h"

#include "catalogue.h"
#include "lab/exit_lab.h"
#include "panel_clock.h"
#include "panel_crypto.h"

#include <QDir>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QUuid>

#include <cstdio>

// The configuration is held by reference and the lab by plain pointer, so both must outlive this
// object. The lab may be null, which releaseTunnel tests for.
PanelContext::PanelContext(const PanelConfig &config, ExitLab *lab, bool quiet)
    : m_config(config)
    , m_outbox(quiet)
    , m_lab(lab)
{
    // Key for the HMAC in pageToken. It lives in memory only, and its 32 bytes match the output
    // size of SHA-256.
    m_pageSecret.resize(32);
    QRandomGenerator::system()->generate(m_pageSecret.begin(), m_pageSecret.end());
    // Two at once: each takes 64 MiB, and the other core stays free for the event loop.
    m_passwordPool.setMaxThreadCount(2);
}

// Pool jobs use this object and post to m_returns, so they must end while the members still exist.
// Results already posted but not yet delivered are dropped when m_returns is destroyed, so no
// finish runs on a half-destroyed context.
PanelContext::~PanelContext() { m_passwordPool.waitForDone(); }

// Must be called on the thread m_returns lives in, because m_passwordWork is a plain int changed
// both here and in the queued return. The limit is tested before the handler runs, so at 32
// pending jobs (two running, thirty waiting) the next call gets 503 even if its handler would have
// answered without hashing.
void PanelContext::answer(QHttpServerResponder &&responder, const std::function<Step()> &handler)
{
    if (m_passwordWork >= MaxPasswordWork) {
        QHttpServerResponse busy = Http::error(Http::Status::ServiceUnavailable, QStringLiteral("BUSY"),
                                               QStringLiteral("The panel is busy. Please try again."));
        busy.setHeader("Retry-After", "2");
        return busy.write(std::move(responder));
    }
    // Stays empty only when the handler threw. The Ok response built inside the lambda merely
    // satisfies guard's return type and is dropped; `failed` is sent only if it carries the 500.
    std::optional<Step> step;
    QHttpServerResponse failed = guard([&] {
        step.emplace(handler());
        return QHttpServerResponse(QHttpServerResponse::StatusCode::Ok);
    });
    if (!step)
        return failed.write(std::move(responder));
    if (auto *response = std::get_if<QHttpServerResponse>(&*step))
        return response->write(std::move(responder));
    PasswordWork &password = std::get<PasswordWork>(*step);
    auto work = std::move(password.work);
    auto finish = std::move(password.finish);
    ++m_passwordWork;
    // The responder can be moved but not copied, while a std::function needs copyable captures, so
    // a shared pointer carries it through both lambdas.
    auto holder = std::make_shared<QHttpServerResponder>(std::move(responder));
    // Becomes null if the socket is deleted during hashing. It is looked at again only after the
    // result is back on the panel's thread.
    QPointer<QTcpSocket> socket(holder->socket());
    QObject *returns = &m_returns;
    m_passwordPool.start([this, work = std::move(work), finish = std::move(finish), holder, socket, returns,
                          hold = m_passwordWorkHold] {
        if (hold)
            hold();
        // guard covers finish but not this call, so work has to report failure through its result.
        const QVariant result = work();
        QMetaObject::invokeMethod(
            returns,
            [this, finish, holder, socket, result] {
                // The slot is given back before finish runs, so a finish that throws cannot leak
                // it. finish runs even when the client has gone, so its database changes still
                // happen and only the write is skipped.
                --m_passwordWork;
                const QHttpServerResponse response = guard([&] { return finish(result); });
                if (socket && socket->state() == QAbstractSocket::ConnectedState)
                    response.write(std::move(*holder));
            },
            Qt::QueuedConnection);
    });
}

// The newline keeps the two parts apart: without it, "ab" with "c" and "a" with "bc" would give
// the same token. This holds as long as a purpose contains no newline. The 32-byte result becomes
// 43 characters without padding.
QString PanelContext::pageToken(const QString &purpose, const QString &subject) const
{
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash((purpose + QLatin1Char('\n') + subject).toUtf8(), m_pageSecret,
                                         QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool PanelContext::pageTokenValid(const QString &purpose, const QString &subject, const QString &token) const
{
    // The expected token is computed again rather than looked up, so a check uses nothing up and
    // the same page token can pass more than once.
    return !token.isEmpty() && PanelCrypto::equalDigests(pageToken(purpose, subject), token);
}

// Catches std::exception and its descendants. The detail goes to stderr only; the client gets a
// fixed text.
QHttpServerResponse PanelContext::guard(const std::function<QHttpServerResponse()> &handler)
{
    try {
        return handler();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "quorvel-panel: request failed: %s\n", e.what());
        return Http::error(Http::Status::InternalServerError, QStringLiteral("INTERNAL"),
                           QStringLiteral("The panel ran into a problem. Please try again."));
    }
}

QHttpServerResponse
PanelContext::withCaller(const QHttpServerRequest &request,
                         const std::function<QHttpServerResponse(const Caller &)> &handler)
{
    // authenticate runs inside guard too, so a database failure during the session lookup gives a
    // 500 and not a 401 that would make the client sign in again. The expiry header is also set on
    // error answers the handler returns, but not on the 401 or on a 500 from an exception.
    return guard([&] {
        const std::optional<Caller> caller = authenticate(request);
        if (!caller)
            return Http::error(Http::Status::Unauthorized, QStringLiteral("UNAUTHENTICATED"),
                               QStringLiteral("Your session has ended. Please sign in again."));
        QHttpServerResponse response = handler(*caller);
        response.setHeader("X-Token-Expires-At", PanelClock::text(caller->expiresAt).toUtf8());
        return response;
    });
}

// Looks the session up by the token's digest, then either ends it or extends it. With SessionDays
// at 30, a session last used on day 29 runs until day 59. Each successful call writes to the
// database, so call it once per request.
std::optional<Caller> PanelContext::authenticate(const QHttpServerRequest &request)
{
    const std::optional<QString> token = Http::bearerToken(request);
    if (!token)
        return std::nullopt;
    const auto row = m_db.selectOne(
        QStringLiteral("SELECT id, user_id, device_id, expires_at FROM sessions WHERE token_digest = ?"),
        {PanelCrypto::digest(*token)});
    if (!row)
        return std::nullopt;
    const QDateTime now = PanelClock::now();
    const QDateTime expiresAt = PanelClock::parse(row->value(QStringLiteral("expires_at")).toString());
    // An expiry equal to now counts as ended, and so does one that cannot be parsed. The row is
    // removed at once instead of waiting for the periodic clean-up.
    if (!expiresAt.isValid() || expiresAt <= now) {
        m_db.execute(QStringLiteral("DELETE FROM sessions WHERE id = ?"), {row->value(QStringLiteral("id"))});
        return std::nullopt;
    }
    Caller caller;
    caller.userId = row->value(QStringLiteral("user_id")).toLongLong();
    caller.sessionId = row->value(QStringLiteral("id")).toLongLong();
    caller.deviceId = row->value(QStringLiteral("device_id")).toString();
    // Sliding expiry: every use keeps the session for another full period.
    caller.expiresAt = now.addDays(SessionDays);
    m_db.execute(QStringLiteral("UPDATE sessions SET expires_at = ? WHERE id = ?"),
                 {PanelClock::text(caller.expiresAt), caller.sessionId});
    // A session opened without a device holds NULL, which reads back as an empty string, so there
    // is no device row to refresh.
    if (!caller.deviceId.isEmpty())
        m_db.execute(QStringLiteral("UPDATE devices SET last_seen_at = ? WHERE id = ?"),
                     {PanelClock::text(now), caller.deviceId});
    return caller;
}

// The returned token is the only plain copy; a lost one cannot be recovered from the row. An empty
// device id is stored as NULL, which authenticate turns back into empty.
QString PanelContext::openSession(qint64 userId, const QString &deviceId, QDateTime &expiresAt)
{
    const QString token = PanelCrypto::randomToken(32);
    const QDateTime now = PanelClock::now();
    expiresAt = now.addDays(SessionDays);
    m_db.execute(
        QStringLiteral("INSERT INTO sessions (user_id, device_id, token_digest, created_at, expires_at) "
                       "VALUES (?, ?, ?, ?, ?)"),
        {userId, deviceId.isEmpty() ? QVariant() : QVariant(deviceId), PanelCrypto::digest(token),
         PanelClock::text(now), PanelClock::text(expiresAt)});
    return token;
}

// A device is identified by account and installation together, so one phone used with two accounts
// gets two rows. A repeat sign-in keeps the existing id and overwrites the descriptive fields,
// including with empty text for those not sent.
QString PanelContext::upsertDevice(qint64 userId, const Json &device)
{
    if (!device.is_object())
        return {};
    const QString installation = Http::text(device, "installationId").value_or(QString()).trimmed();
    // An overlong id is refused rather than cut, since two installations sharing their first 64
    // characters would otherwise become one device.
    if (installation.isEmpty() || installation.size() > 64)
        return {};
    // Descriptive fields are only shown, so they are shortened instead of refused; a missing one
    // becomes empty.
    const auto clip = [&device](const char *key, int max) {
        return Http::text(device, key).value_or(QString()).trimmed().left(max);
    };
    // Stays 0 unless a JSON integer was sent; the string "12" also gives 0.
    qint64 build = 0;
    if (const auto it = device.find("appBuild"); it != device.end() && it->is_number_integer())
        build = it->get<qint64>();
    const QString now = PanelClock::nowText();
    const auto existing =
        m_db.selectOne(QStringLiteral("SELECT id FROM devices WHERE user_id = ? AND installation_id = ?"),
                       {userId, installation});
    if (existing) {
        const QString id = existing->value(QStringLiteral("id")).toString();
        m_db.execute(
            QStringLiteral("UPDATE devices SET platform = ?, model = ?, os_version = ?, app_version = ?, "
                           "app_build = ?, last_seen_at = ? WHERE id = ?"),
            {clip("platform", 32), clip("model", 64), clip("osVersion", 64), clip("appVersion", 32), build,
             now, id});
        return id;
    }
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_db.execute(
        QStringLiteral(
            "INSERT INTO devices (id, user_id, installation_id, platform, model, os_version, "
            "app_version, app_build, created_at, last_seen_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {id, userId, installation, clip("platform", 32), clip("model", 64), clip("osVersion", 64),
         clip("appVersion", 32), build, now, now});
    return id;
}

Json PanelContext::sessionJson(qint64 userId, const QString &token, const QDateTime &expiresAt,
                               const QString &deviceId)
{
    Json session = {{"token", token.toStdString()},
                    {"expiresAt", PanelClock::text(expiresAt).toStdString()},
                    {"user", userJson(userId)}};
    if (!deviceId.isEmpty()) {
        // The "device" entry is left out when no row is found. The same id is passed as the
        // current one, so the record is marked current.
        if (const auto row = m_db.selectOne(QStringLiteral("SELECT * FROM devices WHERE id = ?"), {deviceId}))
            session["device"] = deviceJson(*row, deviceId);
    }
    return session;
}

Json PanelContext::userJson(qint64 userId)
{
    const auto row = m_db.selectOne(QStringLiteral("SELECT * FROM users WHERE id = ?"), {userId});
    if (!row)
        return Json::object();
    // NULL and empty text both become JSON null, leaving the client one case for "not given".
    const auto textOrNull = [](const QVariant &value) -> Json {
        return value.isNull() || value.toString().isEmpty() ? Json(nullptr)
                                                            : Json(value.toString().toStdString());
    };
    return Json{
        {"id", QString::number(userId).toStdString()},
        {"email", row->value(QStringLiteral("email")).toString().toStdString()},
        {"name", textOrNull(row->value(QStringLiteral("name")))},
        {"country", textOrNull(row->value(QStringLiteral("country")))},
        {"avatarUrl", ""},
        {"emailVerified", row->value(QStringLiteral("email_verified")).toInt() == 1},
        {"tier", isPremium(userId) ? "PREMIUM" : "FREE"},
        {"createdAt", row->value(QStringLiteral("created_at")).toString().toStdString()},
    };
}

// Only the expiry decides: auto_renew and the plan code play no part. No row, an unreadable date
// or an expiry equal to now all mean not premium.
bool PanelContext::isPremium(qint64 userId)
{
    const auto row =
        m_db.selectOne(QStringLiteral("SELECT expires_at FROM subscriptions WHERE user_id = ?"), {userId});
    if (!row)
        return false;
    const QDateTime expiresAt = PanelClock::parse(row->value(QStringLiteral("expires_at")).toString());
    return expiresAt.isValid() && expiresAt > PanelClock::now();
}

int PanelContext::maxDevices(qint64 userId) { return isPremium(userId) ? PremiumDevices : FreeDevices; }

bool PanelContext::emailVerified(qint64 userId)
{
    const auto row =
        m_db.selectOne(QStringLiteral("SELECT email_verified FROM users WHERE id = ?"), {userId});
    return row && row->value(QStringLiteral("email_verified")).toInt() == 1;
}

Json PanelContext::entitlementsJson(qint64 userId)
{
    const bool premium = isPremium(userId);
    Json entitlements = {{"premium", premium},
                         {"maxDevices", maxDevices(userId)},
                         {"protocols", Json::array({"wireguard"})},
                         {"noAds", true},
                         {"subscription", nullptr}};
    const auto row =
        m_db.selectOne(QStringLiteral("SELECT * FROM subscriptions WHERE user_id = ?"), {userId});
    // A lapsed subscription can still have its row, so the row alone is not enough: without the
    // premium test it would be reported as current. An unknown plan code falls back to plain
    // "Premium".
    if (premium && row) {
        QString planName = QStringLiteral("Premium");
        const QString code = row->value(QStringLiteral("plan_code")).toString();
        if (code == QLatin1String("monthly"))
            planName = QStringLiteral("Premium Monthly");
        else if (code == QLatin1String("yearly"))
            planName = QStringLiteral("Premium Yearly");
        entitlements["subscription"] = Json{
            {"planName", planName.toStdString()},
            {"expiresAt", row->value(QStringLiteral("expires_at")).toString().toStdString()},
            {"autoRenew", row->value(QStringLiteral("auto_renew")).toInt() == 1},
            {"platform", row->value(QStringLiteral("platform")).toString().toStdString()},
        };
    }
    return entitlements;
}

Json PanelContext::deviceJson(const Database::Row &row, const QString &currentDeviceId)
{
    const QString id = row.value(QStringLiteral("id")).toString();
    return Json{
        {"id", id.toStdString()},
        {"current", !currentDeviceId.isEmpty() && id == currentDeviceId},
        {"installationId", row.value(QStringLiteral("installation_id")).toString().toStdString()},
        {"platform", row.value(QStringLiteral("platform")).toString().toStdString()},
        {"model", row.value(QStringLiteral("model")).toString().toStdString()},
        {"osVersion", row.value(QStringLiteral("os_version")).toString().toStdString()},
        {"appVersion", row.value(QStringLiteral("app_version")).toString().toStdString()},
        {"appBuild", row.value(QStringLiteral("app_build")).toLongLong()},
        {"createdAt", row.value(QStringLiteral("created_at")).toString().toStdString()},
        {"lastSeenAt", row.value(QStringLiteral("last_seen_at")).toString().toStdString()},
    };
}

// Each account has one code row, so a new code replaces the earlier one and sets its attempts back
// to 0. The code is stored before it is mailed, so a mailed code already has its row.
// CodeResendSeconds is not applied here; callers have to do that.
QDateTime PanelContext::sendVerificationCode(qint64 userId)
{
    const auto user = m_db.selectOne(QStringLiteral("SELECT email FROM users WHERE id = ?"), {userId});
    const QString code = PanelCrypto::randomDigits(6);
    const QDateTime now = PanelClock::now();
    const QDateTime expiresAt = now.addSecs(CodeMinutes * 60);
    m_db.execute(
        QStringLiteral(
            "INSERT INTO email_codes (user_id, code_digest, sent_at, expires_at, attempts) "
            "VALUES (?, ?, ?, ?, 0) ON CONFLICT(user_id) DO UPDATE SET code_digest = excluded.code_digest, "
            "sent_at = excluded.sent_at, expires_at = excluded.expires_at, attempts = 0"),
        {userId, PanelCrypto::digest(QString::number(userId) + QLatin1Char(':') + code),
         PanelClock::text(now), PanelClock::text(expiresAt)});
    if (user)
        m_outbox.sendCode(user->value(QStringLiteral("email")).toString(), code, CodeMinutes);
    return expiresAt;
}

void PanelContext::releaseTunnel(const Database::Row &tunnel)
{
    // The peer goes before the row: should the removal throw, the row remains and the release can
    // be tried again. With no running lab or an exit the catalogue does not know, only the row is
    // deleted.
    const Location *location = Catalogue::find(tunnel.value(QStringLiteral("exit_id")).toString());
    if (m_lab && m_lab->running() && location)
        m_lab->removePeer(location->code, tunnel.value(QStringLiteral("public_key")).toString());
    m_db.execute(QStringLiteral("DELETE FROM tunnels WHERE id = ?"), {tunnel.value(QStringLiteral("id"))});
}

void PanelContext::releaseTunnelsWhere(const QString &column, const QVariant &value)
{
    // Only these two columns select tunnels; nothing else reaches the statement's text.
    if (column != QLatin1String("device_id") && column != QLatin1String("user_id"))
        return;
    // A placeholder can bind a value but not a column name, so the column is joined into the text.
    // The rows are fetched as a complete list first, because releaseTunnel deletes from the same
    // table.
    const QList<Database::Row> rows = m_db.select(
        QStringLiteral("SELECT * FROM tunnels WHERE ") + column + QStringLiteral(" = ?"), {value});
    for (const Database::Row &row : rows)
        releaseTunnel(row);
}

QString PanelContext::issueChallengeToken()
{
    const QDateTime now = PanelClock::now();
    // erase already returns the next entry, so the iterator advances only when nothing was
    // removed. At 1000 live tokens one makes room for the new one, keeping the count at 1000; hash
    // order picks it, so it need not be the oldest.
    for (auto it = m_challengeTokens.begin(); it != m_challengeTokens.end();)
        it = it.value() <= now ? m_challengeTokens.erase(it) : std::next(it);
    // Bounded: an unused flood of challenges cannot grow without limit.
    if (m_challengeTokens.size() >= 1000)
        m_challengeTokens.erase(m_challengeTokens.begin());
    const QString token = PanelCrypto::randomToken(24);
    m_challengeTokens.insert(PanelCrypto::digest(token), now.addSecs(600));
    return token;
}

bool PanelContext::consumeChallengeToken(const QString &token)
{
    const auto it = m_challengeTokens.find(PanelCrypto::digest(token));
    if (it == m_challengeTokens.end())
        return false;
    // Read before the erase, which invalidates the iterator.
    const bool valid = it.value() > PanelClock::now();
    m_challengeTokens.erase(it);
    return valid;
}

// Reads each exit's private key and derives the public one from it, so only the private key is
// stored. A missing, unreadable or malformed file leads to a new pair, since publicKeyOf refuses
// anything that is not a 44-character key.
void PanelContext::loadExitKeys()
{
    const QString directory = QDir(m_config.dataDirectory).filePath(QStringLiteral("lab"));
    // mkpath also succeeds for an existing directory, so the permissions are set again on every
    // start.
    if (!QDir().mkpath(directory)
        || !QFile::setPermissions(directory, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        throw std::runtime_error("cannot create " + directory.toStdString());
    for (const Location &location : Catalogue::locations()) {
        QFile file(QDir(directory).filePath(location.code + QStringLiteral(".key")));
        QString privateKey;
        if (file.open(QIODevice::ReadOnly))
            privateKey = QString::fromLatin1(file.readAll()).trimmed();
        file.close();
        std::optional<QString> publicKey = PanelCrypto::publicKeyOf(privateKey);
        if (!publicKey) {
            const PanelCrypto::KeyPair pair = PanelCrypto::generateKeyPair();
            privateKey = pair.privateKey;
            publicKey = pair.publicKey;
            // Written owner-only from the start, then moved into place.
            QFile fresh(file.fileName() + QStringLiteral(".new"));
            // Permissions are narrowed while the file is still empty, before any key byte is
            // written. Truncate clears what an interrupted run left, and flush brings out write
            // errors before the old file is touched.
            if (!fresh.open(QIODevice::WriteOnly | QIODevice::Truncate)
                || !fresh.setPermissions(QFile::ReadOwner | QFile::WriteOwner)
                || fresh.write(privateKey.toLatin1() + '\n') <= 0 || !fresh.flush())
                throw std::runtime_error("cannot write " + fresh.fileName().toStdString());
            fresh.close();
            // QFile::rename does not overwrite, so the rejected file has to go first. A failed
            // remove is ignored because there may be no such file.
            QFile::remove(file.fileName());
            if (!QFile::rename(fresh.fileName(), file.fileName()))
                throw std::runtime_error("cannot write " + file.fileName().toStdString());
        }
        m_exitKeys.insert(location.code, {privateKey, *publicKey});
    }
}
