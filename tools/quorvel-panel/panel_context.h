#pragma once

#include "database.h"
#include "http_util.h"
#include "outbox.h"
#include "panel_config.h"
#include "rate_limiter.h"

#include <QDateTime>
#include <QHash>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QObject>
#include <QThreadPool>
#include <QVariant>

#include <functional>
#include <optional>
#include <variant>

class ExitLab;

/// Who is calling: the account and session behind a valid bearer token.
struct Caller
{
    qint64 userId = 0;
    qint64 sessionId = 0;
    /// The device the session was opened for; empty when none was described.
    QString deviceId;
    QDateTime expiresAt;
};

/// The state and rules every route group shares: the database, the outbox, the lab, the limits, and
/// the account records as the client reads them.
class PanelContext
{
public:
    static constexpr int SessionDays = 30;
    static constexpr int CodeMinutes = 15;
    static constexpr int CodeResendSeconds = 60;
    static constexpr int CodeAttempts = 5;
    static constexpr int ResetMinutes = 60;
    static constexpr int FreeDevices = 2;
    static constexpr int PremiumDevices = 5;
    /// Wrong passwords an account takes in a quarter of an hour before it is held.
    static constexpr int LoginAttempts = 5;

    /// Password hashes and checks (Argon2id, tens of milliseconds each) waiting or running at most;
    /// beyond that a sign-in or sign-up is answered 503 with "Retry-After".
    static constexpr int MaxPasswordWork = 32;

    PanelContext(const PanelConfig &config, ExitLab *lab, bool quiet = false);
    ~PanelContext();

    const PanelConfig &config() const { return m_config; }
    Database &db() { return m_db; }
    Outbox &outbox() { return m_outbox; }
    /// The lab, or nothing when the panel runs without one.
    ExitLab *lab() const { return m_lab; }

    /// Failed sign-ins per account (lower-case email), counted only once a password check failed.
    RateLimiter loginFailures{LoginAttempts, 15 * 60};
    /// Password checks under way per account key: they count against `loginFailures` until they end, so
    /// guesses sent in parallel get no more tries than guesses sent one by one.
    QHash<QString, int> loginsInFlight;
    /// Sign-ups per remote address; callers on this machine are counted per email instead, since one
    /// address for everyone would let any local program use up everyone's allowance.
    RateLimiter registrations{10, 60 * 60};
    RateLimiter resetRequests{1, 60};
    RateLimiter provisioning{20, 60};

    /// Runs `handler`; a database or other failure becomes a 500 with the panel's own message, so bad
    /// input or a broken disk never takes the panel down.
    QHttpServerResponse guard(const std::function<QHttpServerResponse()> &handler);
    /// As `guard`, for a signed-in caller: 401 without a valid session; the answer carries the session's
    /// new expiry in "X-Token-Expires-At".
    QHttpServerResponse withCaller(const QHttpServerRequest &request,
                                   const std::function<QHttpServerResponse(const Caller &)> &handler);
    /// A password hash or check to run off the event loop (`work`, which must not touch the database or
    /// anything else of the panel), and what to answer with its result (`finish`, on the panel's thread).
    struct PasswordWork
    {
        std::function<QVariant()> work;
        std::function<QHttpServerResponse(const QVariant &)> finish;
    };
    /// What a route that hashes answers first: at once, or after its password work.
    using Step = std::variant<QHttpServerResponse, PasswordWork>;

    /// Runs `handler` as `guard` does and answers through `responder`: at once, or, for password work,
    /// once the hashing threads are done with it (if the client still waits). The event loop goes on
    /// meanwhile, so a burst of sign-ins does not hold up every other request.
    void answer(QHttpServerResponder &&responder, const std::function<Step()> &handler);
    /// Runs `hold` on the hashing thread before each piece of password work (tests hold the work there
    /// to see what the panel answers meanwhile); empty: none.
    void setPasswordWorkHold(std::function<void()> hold) { m_passwordWorkHold = std::move(hold); }

    /// The caller behind the request's bearer token, its session slid forward; nothing when there is
    /// none or it has ended.
    std::optional<Caller> authenticate(const QHttpServerRequest &request);

    /// Opens a session for `userId` on `deviceId` (may be empty); answers the token, and its expiry in
    /// `expiresAt`. Only a digest of the token is kept.
    QString openSession(qint64 userId, const QString &deviceId, QDateTime &expiresAt);
    /// Registers or refreshes the installation described by `device` for `userId`; answers the device id,
    /// or empty when `device` does not describe one.
    QString upsertDevice(qint64 userId, const Json &device);
    /// The session answer of sign-up and sign-in: token, expiry, user record, device record.
    Json sessionJson(qint64 userId, const QString &token, const QDateTime &expiresAt,
                     const QString &deviceId);

    Json userJson(qint64 userId);
    Json entitlementsJson(qint64 userId);
    Json deviceJson(const Database::Row &row, const QString &currentDeviceId);
    bool isPremium(qint64 userId);
    int maxDevices(qint64 userId);
    bool emailVerified(qint64 userId);

    /// Makes a new verification code for `userId`, mails it, and answers when it expires.
    QDateTime sendVerificationCode(qint64 userId);

    /// The exits' WireGuard keys, kept in "<data>/lab/<code>.key" (mode 0600, directory 0700) so the
    /// configurations handed out stay good across restarts; made when missing. Throws on failure.
    void loadExitKeys();
    QString exitPublicKey(const QString &code) const { return m_exitKeys.value(code).second; }
    QString exitPrivateKey(const QString &code) const { return m_exitKeys.value(code).first; }

    /// A one-use token of the panel's own browser challenge, valid for ten minutes.
    QString issueChallengeToken();
    /// Whether `token` was issued and not used yet; it is used up either way.
    bool consumeChallengeToken(const QString &token);

    /// The token a page of the panel puts in its form for `purpose` ("checkout", "reset") and `subject`
    /// (the order number, the reset link's token): a form posted from anywhere else lacks it. Keyed by a
    /// secret of this run, so a page opened before a restart is opened again.
    QString pageToken(const QString &purpose, const QString &subject) const;
    bool pageTokenValid(const QString &purpose, const QString &subject, const QString &token) const;

    /// Removes tunnels from the lab and the database: one tunnel, a device's, or an account's.
    void releaseTunnel(const Database::Row &tunnel);
    void releaseTunnelsWhere(const QString &column, const QVariant &value);

private:
    const PanelConfig &m_config;
    Database m_db;
    Outbox m_outbox;
    ExitLab *m_lab;
    QHash<QString, QDateTime> m_challengeTokens;
    QByteArray m_pageSecret;
    int m_passwordWork = 0;
    std::function<void()> m_passwordWorkHold;
    /// Where finished password work comes back to; destroyed after the pool has finished.
    QObject m_returns;
    QThreadPool m_passwordPool;
    /// code → (private, public)
    QHash<QString, std::pair<QString, QString>> m_exitKeys;
};
