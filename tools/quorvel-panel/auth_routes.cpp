/*
 * Handles sign-up, sign-in, email confirmation, password resets and sign-out. Handlers that hash
 * or verify a password return a PanelContext::Step: either a finished response or a PasswordWork
 * made of two functions. The first works only on copied values and does the slow password
 * calculation; the second receives its result and does the database work. Other requests may be
 * handled between the two, so what was checked before the calculation is checked again after it
 * where it could have changed. The reset checks are also exported, split at the same point, for
 * callers outside the JSON routes.
 */
#include "auth_routes.h"

#include "panel_clock.h"
#include "panel_context.h"
#include "panel_crypto.h"

#include <QHttpServer>
#include <QRegularExpression>

using Method = QHttpServerRequest::Method;

namespace AuthRoutes {

QString emailProblem(const QString &email)
{
    static const QRegularExpression shape(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    if (email.isEmpty())
        return QStringLiteral("Enter your email address.");
    if (email.size() > 254 || !shape.match(email).hasMatch())
        return QStringLiteral("Enter a valid email address.");
    return {};
}

// Returns an empty string for a usable password. Lengths of 8 and 256 are both accepted. The size
// is counted in UTF-16 units, so a character outside the basic plane counts as two, and spaces
// count because the password is not trimmed.
QString passwordProblem(const QString &password)
{
    if (password.size() < 8)
        return QStringLiteral("Use at least 8 characters.");
    if (password.size() > 256)
        return QStringLiteral("Use at most 256 characters.");
    return {};
}

namespace {

// Finds a link that can still be used. The table holds digests, so the token is digested before
// the lookup. An unknown token and an expired one both give nullopt, which is why callers have one
// message for both; a link is already dead at the exact moment of its expiry.
std::optional<Database::Row> liveResetLink(Database &db, const QString &token)
{
    const auto link =
        db.selectOne(QStringLiteral("SELECT user_id, expires_at FROM reset_links WHERE token_digest = ?"),
                     {PanelCrypto::digest(token)});
    if (!link || PanelClock::parse(link->value(QStringLiteral("expires_at")).toString()) <= PanelClock::now())
        return std::nullopt;
    return link;
}

QString expiredLink()
{
    return QStringLiteral("This link has expired or was already used. Ask for a new one in the app.");
}

} // namespace

// The first half of a reset, run before the costly hashing. The link is checked before the
// password, so a dead link is reported whatever password was typed. It uses nothing up, and
// applyReset() must therefore look at the link again.
QString resetProblem(PanelContext &context, const QString &token, const QString &password)
{
    if (!liveResetLink(context.db(), token))
        return expiredLink();
    return passwordProblem(password);
}

// The second half of a reset: takes the finished hash, or nullopt when hashing failed, and returns
// an empty string on success. A failed hash leaves the link in place, so the user can try again
// with it.
QString applyReset(PanelContext &context, const QString &token, const std::optional<QString> &hash)
{
    if (!hash)
        return QStringLiteral("The panel could not store the new password. Please try again.");
    Database &db = context.db();
    // Looked up again: the link may have been used while the password was being hashed.
    const auto link = liveResetLink(db, token);
    if (!link)
        return expiredLink();
    const qint64 userId = link->value(QStringLiteral("user_id")).toLongLong();
    // The password, the links and the sessions change in one transaction, so that a new password
    // does not take effect while old sessions live on.
    Database::Transaction transaction(db);
    db.execute(QStringLiteral("UPDATE users SET password_hash = ? WHERE id = ?"), {*hash, userId});
    // Removes all of the account's links and not just the one used, so a link from an earlier
    // email stops working too.
    db.execute(QStringLiteral("DELETE FROM reset_links WHERE user_id = ?"), {userId});
    // Using the link signs out every device of the account.
    db.execute(QStringLiteral("DELETE FROM sessions WHERE user_id = ?"), {userId});
    transaction.commit();
    return {};
}

// Packs a hash into the QVariant that a PasswordWork passes from its first function to its second.
// A failure travels as an invalid QVariant, which hashOf() turns back into nullopt.
QVariant hashed(const std::optional<QString> &hash) { return hash ? QVariant(*hash) : QVariant(); }

std::optional<QString> hashOf(const QVariant &result)
{
    return result.isValid() ? std::optional<QString>(result.toString()) : std::nullopt;
}

namespace {

QHttpServerResponse badBody()
{
    return Http::error(Http::Status::BadRequest, QStringLiteral("BAD_REQUEST"), Http::badBodyMessage());
}

/// The hash a missing account is checked against, so a wrong email costs the same time as a wrong
/// password.
const QString &decoyHash()
{
    // Made on the first call and kept for the life of the process, so later sign-ins do not pay
    // for hashing it again. The random token behind it is not kept.
    static const QString hash = PanelCrypto::hashPassword(PanelCrypto::randomToken(16)).value_or(QString());
    return hash;
}

// Without attestation in the configuration each request passes, whatever its body holds. Otherwise
// the type is compared first, and because && stops at a mismatch, the token is consumed only when
// the type is right. A missing token is handed on as an empty string.
bool attestationAccepted(PanelContext &context, const Json &body)
{
    if (!context.config().attestation)
        return true;
    const auto it = body.find("attestation");
    if (it == body.end() || !it->is_object())
        return false;
    return Http::text(*it, "type") == QStringLiteral("TURNSTILE")
           && context.consumeChallengeToken(Http::text(*it, "token").value_or(QString()));
}

QHttpServerResponse attestationRequired()
{
    return Http::error(Http::Status::Forbidden, QStringLiteral("ATTESTATION_REQUIRED"),
                       QStringLiteral("Please complete the check in your browser, then try again."));
}

// The steps run from the rate limit through the browser check to the fields, and hashing starts
// only when all of them pass. An attempt with faulty fields has by then already counted against
// the limit.
PanelContext::Step registerAccount(PanelContext &context, const QHttpServerRequest &request)
{
    const std::optional<Json> body = Http::body(request);
    if (!body || !body->is_object())
        return badBody();
    int retry = 0;
    // Requests from the loopback address would all share one key, so there the typed email tells
    // callers apart. It is lower-cased so that a change of case does not open a new allowance.
    const QString caller = Http::fromLoopback(request)
                               ? Http::text(*body, "email").value_or(QString()).trimmed().toLower()
                               : request.remoteAddress().toString();
    // Seconds are rounded up to whole minutes: 60 gives (60 + 59) / 60 = 1 and 61 gives 2, so the
    // message never promises a shorter wait than the limiter asked for.
    if (!context.registrations.allow(QStringLiteral("register:") + caller, &retry))
        return Http::rateLimited(
            QStringLiteral("Too many sign-ups from here. Try again in %1 minutes.").arg((retry + 59) / 60),
            retry);
    if (!attestationAccepted(context, *body))
        return attestationRequired();

    const QString email = Http::text(*body, "email").value_or(QString()).trimmed();
    const QString password = Http::text(*body, "password").value_or(QString());
    const QString name = Http::text(*body, "name").value_or(QString()).trimmed();
    Http::FieldErrors errors;
    if (const QString problem = emailProblem(email); !problem.isEmpty())
        errors.emplace_back("email", problem.toStdString());
    if (const QString problem = passwordProblem(password); !problem.isEmpty())
        errors.emplace_back("password", problem.toStdString());
    if (name.size() > 80)
        errors.emplace_back("name", "Use at most 80 characters.");
    // Captures the email by value because the lambda is copied into the second function below,
    // which runs after this function has returned.
    const auto taken = [&context, email] {
        return context.db()
            .selectOne(QStringLiteral("SELECT id FROM users WHERE email = ?"), {email})
            .has_value();
    };
    const auto takenError = [] {
        return Http::validation({{"email", "An account with this email already exists. Sign in instead."}});
    };
    // The account is looked up only when the fields are valid, so format problems are reported
    // first and without a query.
    if (errors.empty() && taken())
        return takenError();
    if (!errors.empty())
        return Http::validation(errors);

    // A missing device becomes a null value. It is copied out here because the body is gone by the
    // time the second function runs.
    const Json device = body->value("device", Json());
    return PanelContext::PasswordWork{
        [password] { return hashed(PanelCrypto::hashPassword(password)); },
        [&context, email, name, device, taken, takenError](const QVariant &result) {
            const std::optional<QString> hash = hashOf(result);
            if (!hash)
                return Http::error(Http::Status::ServiceUnavailable, QStringLiteral("INTERNAL"),
                                   QStringLiteral("The panel is busy. Please try again."));
            // Another sign-up for the same address may have finished while this one was hashing.
            if (taken())
                return takenError();
            // These are declared outside the block because the answer needs them after the
            // transaction has ended.
            Database &db = context.db();
            qint64 userId = 0;
            QString deviceId;
            QString token;
            QDateTime expiresAt;
            {
                // The account, its device and its first session are created together. The block
                // closes the transaction before the verification code is sent, so no code goes out
                // for an account that was not committed.
                Database::Transaction transaction(db);
                db.execute(
                    QStringLiteral("INSERT INTO users (email, password_hash, name, email_verified, "
                                   "created_at) VALUES (?, ?, ?, 0, ?)"),
                    {email, *hash, name.isEmpty() ? QVariant() : QVariant(name), PanelClock::nowText()});
                // The INSERT hands back no id, so it is read back by the email just stored.
                userId = db.selectOne(QStringLiteral("SELECT id FROM users WHERE email = ?"), {email})
                             ->value(QStringLiteral("id"))
                             .toLongLong();
                deviceId = context.upsertDevice(userId, device);
                token = context.openSession(userId, deviceId, expiresAt);
                transaction.commit();
            }
            context.sendVerificationCode(userId);
            return Http::data(context.sessionJson(userId, token, expiresAt, deviceId), Http::Status::Created);
        }};
}

// Checks the limit, then verifies the password in the first function and opens the session in the
// second. An unknown email takes the same path as a wrong password and ends in the same answer.
PanelContext::Step login(PanelContext &context, const QHttpServerRequest &request)
{
    const std::optional<Json> body = Http::body(request);
    if (!body || !body->is_object())
        return badBody();
    const QString email = Http::text(*body, "email").value_or(QString()).trimmed();
    const QString password = Http::text(*body, "password").value_or(QString());
    if (email.isEmpty() || password.isEmpty())
        return Http::validation({{"email", "Enter your email and password."}});

    // Lower-cased so that different spellings of one address share a single count of failures.
    const QString key = QStringLiteral("login:") + email.toLower();
    int retry = 0;
    // Attempts still being verified have not recorded a failure yet. Their number is passed along,
    // so that many sign-ins sent at once cannot slip past the limit together.
    if (context.loginFailures.limited(key, &retry, QDateTime::currentDateTimeUtc(),
                                      context.loginsInFlight.value(key)))
        return Http::rateLimited(
            QStringLiteral("Too many sign-in attempts. Try again in %1 minutes.").arg((retry + 59) / 60),
            retry);

    const auto user = context.db().selectOne(
        QStringLiteral("SELECT id, password_hash FROM users WHERE email = ?"), {email});
    // A missing account is checked against a decoy, so a wrong email costs the same time as a wrong
    // password.
    const QString stored = user ? user->value(QStringLiteral("password_hash")).toString() : decoyHash();
    // The 0 for an unknown account is never used as an id: the check then yields false and the
    // second function returns before reaching it.
    const qint64 userId = user ? user->value(QStringLiteral("id")).toLongLong() : 0;
    const Json device = body->value("device", Json());
    // Paired with the decrement at the start of the second function. A new early return must go
    // above this line, or the count would stay raised for this email.
    ++context.loginsInFlight[key];
    return PanelContext::PasswordWork{
        [password, stored, known = user.has_value()] {
            // The password is verified before known is looked at. With the operands swapped, &&
            // would skip the calculation for an unknown email and the decoy would have no effect.
            return QVariant(PanelCrypto::verifyPassword(password, stored) && known);
        },
        [&context, key, userId, device](const QVariant &result) {
            // Runs first, ahead of both outcomes. The entry is removed at zero so that the table
            // does not grow with each email ever tried; a missing entry reads as 0.
            if (--context.loginsInFlight[key] <= 0)
                context.loginsInFlight.remove(key);
            if (!result.toBool()) {
                // Called to record the failure, so its result is not needed. Successful sign-ins
                // do not count, and they clear the earlier failures below.
                context.loginFailures.allow(key);
                return Http::error(Http::Status::Unauthorized, QStringLiteral("INVALID_CREDENTIALS"),
                                   QStringLiteral("The email or password is incorrect."));
            }
            context.loginFailures.reset(key);
            const QString deviceId = context.upsertDevice(userId, device);
            QDateTime expiresAt;
            const QString token = context.openSession(userId, deviceId, expiresAt);

            // An unconfirmed address lands on the code screen, which expects a fresh code.
            if (!context.emailVerified(userId)) {
                const auto code = context.db().selectOne(
                    QStringLiteral("SELECT sent_at FROM email_codes WHERE user_id = ?"), {userId});
                const QDateTime sentAt =
                    code ? PanelClock::parse(code->value(QStringLiteral("sent_at")).toString()) : QDateTime();
                // Without a stored code sentAt is invalid and a code is sent. A code younger than
                // the resend interval is left alone, so repeated sign-ins do not send an email
                // each time.
                if (!sentAt.isValid() || sentAt.secsTo(PanelClock::now()) >= PanelContext::CodeResendSeconds)
                    context.sendVerificationCode(userId);
            }
            return Http::data(context.sessionJson(userId, token, expiresAt, deviceId));
        }};
}

// An address that is already confirmed gets a plain success and no email. Otherwise a code is sent
// unless the last one is too recent, and the answer tells the client how long to wait before the
// next.
QHttpServerResponse resend(PanelContext &context, const Caller &caller)
{
    if (context.emailVerified(caller.userId))
        return Http::data(Json{{"emailVerified", true}});
    const auto code = context.db().selectOne(
        QStringLiteral("SELECT sent_at FROM email_codes WHERE user_id = ?"), {caller.userId});
    if (code) {
        const qint64 since =
            PanelClock::parse(code->value(QStringLiteral("sent_at")).toString()).secsTo(PanelClock::now());
        // A negative value means that the stored time lies ahead of the clock, for instance after
        // the clock was set back. It does not block, since the wait computed from it would exceed
        // the full interval.
        if (since >= 0 && since < PanelContext::CodeResendSeconds) {
            const int wait = int(PanelContext::CodeResendSeconds - since);
            return Http::rateLimited(
                QStringLiteral("Please wait %1 seconds before asking for another code.").arg(wait), wait);
        }
    }
    const QDateTime expiresAt = context.sendVerificationCode(caller.userId);
    return Http::data(Json{{"emailVerified", false},
                           {"expiresAt", PanelClock::text(expiresAt).toStdString()},
                           {"resendInSeconds", PanelContext::CodeResendSeconds},
                           {"codeLength", 6}});
}

// Tests run in a fixed order: already confirmed, missing or expired code, too many attempts, wrong
// code. A confirmed account gets its profile back without the code being read, so sending the
// request twice does no harm.
QHttpServerResponse verify(PanelContext &context, const QHttpServerRequest &request, const Caller &caller)
{
    const std::optional<Json> body = Http::body(request);
    if (!body || !body->is_object())
        return badBody();
    if (context.emailVerified(caller.userId))
        return Http::data(context.userJson(caller.userId));
    const QString code = Http::text(*body, "code").value_or(QString()).trimmed();
    Database &db = context.db();
    const auto stored =
        db.selectOne(QStringLiteral("SELECT * FROM email_codes WHERE user_id = ?"), {caller.userId});
    const auto expired = [] {
        return Http::error(Http::Status::UnprocessableEntity, QStringLiteral("CODE_EXPIRED"),
                           QStringLiteral("That code has expired. Ask for a new one."));
    };
    if (!stored
        || PanelClock::parse(stored->value(QStringLiteral("expires_at")).toString()) <= PanelClock::now())
        return expired();
    // Tested before the comparison, so once the attempts are used up even the right code is
    // refused until a new one is asked for.
    if (stored->value(QStringLiteral("attempts")).toInt() >= PanelContext::CodeAttempts)
        return Http::rateLimited(QStringLiteral("Too many wrong codes. Ask for a new one."), 60);
    // The user id is part of the digested text, so the same code gives different digests for
    // different accounts. The stored digest has to be built in the same form, id, colon, code, or
    // no code would match.
    const QString digest = PanelCrypto::digest(QString::number(caller.userId) + QLatin1Char(':') + code);
    if (code.isEmpty()
        || !PanelCrypto::equalDigests(digest, stored->value(QStringLiteral("code_digest")).toString())) {
        // An empty code counts as an attempt too. The addition is done by the database, so no
        // earlier read of the counter is written back.
        db.execute(QStringLiteral("UPDATE email_codes SET attempts = attempts + 1 WHERE user_id = ?"),
                   {caller.userId});
        return Http::validation({{"code", "That code is not right. Check the email and try again."}});
    }
    // The account is confirmed and the code removed together, so a used code does not stay behind.
    Database::Transaction transaction(db);
    db.execute(QStringLiteral("UPDATE users SET email_verified = 1 WHERE id = ?"), {caller.userId});
    db.execute(QStringLiteral("DELETE FROM email_codes WHERE user_id = ?"), {caller.userId});
    transaction.commit();
    return Http::data(context.userJson(caller.userId));
}

QHttpServerResponse forgot(PanelContext &context, const QHttpServerRequest &request)
{
    const std::optional<Json> body = Http::body(request);
    if (!body || !body->is_object())
        return badBody();
    const QString email = Http::text(*body, "email").value_or(QString()).trimmed();
    if (const QString problem = emailProblem(email); !problem.isEmpty())
        return Http::validation({{"email", problem.toStdString()}});
    int retry = 0;
    // Counted before the account is looked up, so known and unknown addresses meet the same limit.
    if (!context.resetRequests.allow(QStringLiteral("reset:") + email.toLower(), &retry))
        return Http::rateLimited(
            QStringLiteral("Please wait %1 seconds before asking for another link.").arg(retry), retry);
    // The answer is the same whether or not the account exists.
    Database &db = context.db();
    if (const auto user =
            db.selectOne(QStringLiteral("SELECT id, email FROM users WHERE email = ?"), {email})) {
        // The token itself goes only into the emailed link; the table receives its digest, the
        // form liveResetLink() searches by. Earlier links are not touched here and stay usable
        // until they expire or one of them is used.
        const QString token = PanelCrypto::randomToken(32);
        const QDateTime now = PanelClock::now();
        db.execute(
            QStringLiteral(
                "INSERT INTO reset_links (token_digest, user_id, sent_at, expires_at) VALUES (?, ?, ?, ?)"),
            {PanelCrypto::digest(token), user->value(QStringLiteral("id")), PanelClock::text(now),
             PanelClock::text(now.addSecs(PanelContext::ResetMinutes * 60))});
        // Sent to the address stored with the account and not to the one typed in the request.
        context.outbox().sendResetLink(user->value(QStringLiteral("email")).toString(),
                                       context.config().publicUrl + QStringLiteral("/account/reset?token=")
                                           + token,
                                       PanelContext::ResetMinutes);
    }
    return Http::data(Json{{"sent", true}});
}

// Runs resetProblem() before hashing and applyReset() after it. Problems with the link are
// reported under "password" as well, since that is the field name both answers use.
PanelContext::Step reset(PanelContext &context, const QHttpServerRequest &request)
{
    const std::optional<Json> body = Http::body(request);
    if (!body || !body->is_object())
        return badBody();
    const QString token = Http::text(*body, "token").value_or(QString());
    const QString password = Http::text(*body, "password").value_or(QString());
    if (const QString problem = resetProblem(context, token, password); !problem.isEmpty())
        return Http::validation({{"password", problem.toStdString()}});
    // The token is captured by value because applyReset() needs it again once this function has
    // returned.
    return PanelContext::PasswordWork{
        [password] { return hashed(PanelCrypto::hashPassword(password)); },
        [&context, token](const QVariant &result) {
            if (const QString problem = applyReset(context, token, hashOf(result)); !problem.isEmpty())
                return Http::validation({{"password", problem.toStdString()}});
            return Http::data(Json::object());
        }};
}

} // namespace

// Routes that work on passwords take the responder and move it into answer(), because their
// response may be ready only after the handler has returned. The others return their response
// directly: withCaller() for those that need a session, guard() for the forgotten password, which
// has none. The context must outlive the routes, which hold a pointer to it.
void install(QHttpServer &server, PanelContext &context)
{
    PanelContext *ctx = &context;
    server.route("/api/v1/auth/register", Method::Post,
                 [ctx](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                     ctx->answer(std::move(responder), [&] { return registerAccount(*ctx, request); });
                 });
    server.route("/api/v1/auth/login", Method::Post,
                 [ctx](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                     ctx->answer(std::move(responder), [&] { return login(*ctx, request); });
                 });
    server.route("/api/v1/auth/social", Method::Post, [] {
        return Http::error(
            Http::Status::BadRequest, QStringLiteral("SOCIAL_SIGN_IN_UNAVAILABLE"),
            QStringLiteral("Google sign-in is not set up on this panel. Use your email instead."));
    });
    // The nonce is random and is not stored here, so the handler needs no context.
    server.route("/api/v1/auth/attest/nonce", Method::Post, [] {
        return Http::data(Json{{"nonce", PanelCrypto::randomToken(24).toStdString()}});
    });
    server.route("/api/v1/auth/password/forgot", Method::Post, [ctx](const QHttpServerRequest &request) {
        return ctx->guard([&] { return forgot(*ctx, request); });
    });
    server.route("/api/v1/auth/password/reset", Method::Post,
                 [ctx](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                     ctx->answer(std::move(responder), [&] { return reset(*ctx, request); });
                 });
    server.route("/api/v1/auth/email/resend", Method::Post, [ctx](const QHttpServerRequest &request) {
        return ctx->withCaller(request, [&](const Caller &caller) { return resend(*ctx, caller); });
    });
    server.route("/api/v1/auth/email/verify", Method::Post, [ctx](const QHttpServerRequest &request) {
        return ctx->withCaller(request, [&](const Caller &caller) { return verify(*ctx, request, caller); });
    });
    // Ends only the session that made the request; the account's other sessions stay signed in.
    server.route("/api/v1/auth/session", Method::Delete, [ctx](const QHttpServerRequest &request) {
        return ctx->withCaller(request, [&](const Caller &caller) {
            ctx->db().execute(QStringLiteral("DELETE FROM sessions WHERE id = ?"), {caller.sessionId});
            return Http::data(Json::object());
        });
    });
    // Ends all sessions of the account, the caller's own included.
    server.route("/api/v1/auth/sessions", Method::Delete, [ctx](const QHttpServerRequest &request) {
        return ctx->withCaller(request, [&](const Caller &caller) {
            ctx->db().execute(QStringLiteral("DELETE FROM sessions WHERE user_id = ?"), {caller.userId});
            return Http::data(Json::object());
        });
    });
}

} // namespace AuthRoutes
