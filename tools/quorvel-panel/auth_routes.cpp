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

QString passwordProblem(const QString &password)
{
    if (password.size() < 8)
        return QStringLiteral("Use at least 8 characters.");
    if (password.size() > 256)
        return QStringLiteral("Use at most 256 characters.");
    return {};
}

QString resetPassword(PanelContext &context, const QString &token, const QString &password)
{
    Database &db = context.db();
    const QString digest = PanelCrypto::digest(token);
    const auto link = db.selectOne(
        QStringLiteral("SELECT user_id, expires_at FROM reset_links WHERE token_digest = ?"), {digest});
    if (!link || PanelClock::parse(link->value(QStringLiteral("expires_at")).toString()) <= PanelClock::now())
        return QStringLiteral("This link has expired or was already used. Ask for a new one in the app.");
    if (const QString problem = passwordProblem(password); !problem.isEmpty())
        return problem;
    const std::optional<QString> hash = PanelCrypto::hashPassword(password);
    if (!hash)
        return QStringLiteral("The panel could not store the new password. Please try again.");
    const qint64 userId = link->value(QStringLiteral("user_id")).toLongLong();
    Database::Transaction transaction(db);
    db.execute(QStringLiteral("UPDATE users SET password_hash = ? WHERE id = ?"), {*hash, userId});
    db.execute(QStringLiteral("DELETE FROM reset_links WHERE user_id = ?"), {userId});
    // Using the link signs out every device of the account.
    db.execute(QStringLiteral("DELETE FROM sessions WHERE user_id = ?"), {userId});
    transaction.commit();
    return {};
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
    static const QString hash = PanelCrypto::hashPassword(PanelCrypto::randomToken(16)).value_or(QString());
    return hash;
}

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

QHttpServerResponse registerAccount(PanelContext &context, const QHttpServerRequest &request)
{
    const std::optional<Json> body = Http::body(request);
    if (!body || !body->is_object())
        return badBody();
    int retry = 0;
    if (!context.registrations.allow(QStringLiteral("register:") + request.remoteAddress().toString(),
                                     &retry))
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
    Database &db = context.db();
    if (errors.empty() && db.selectOne(QStringLiteral("SELECT id FROM users WHERE email = ?"), {email}))
        errors.emplace_back("email", "An account with this email already exists. Sign in instead.");
    if (!errors.empty())
        return Http::validation(errors);

    const std::optional<QString> hash = PanelCrypto::hashPassword(password);
    if (!hash)
        return Http::error(Http::Status::ServiceUnavailable, QStringLiteral("INTERNAL"),
                           QStringLiteral("The panel is busy. Please try again."));
    qint64 userId = 0;
    QString deviceId;
    QString token;
    QDateTime expiresAt;
    {
        Database::Transaction transaction(db);
        db.execute(
            QStringLiteral("INSERT INTO users (email, password_hash, name, email_verified, created_at) "
                           "VALUES (?, ?, ?, 0, ?)"),
            {email, *hash, name.isEmpty() ? QVariant() : QVariant(name), PanelClock::nowText()});
        userId = db.selectOne(QStringLiteral("SELECT id FROM users WHERE email = ?"), {email})
                     ->value(QStringLiteral("id"))
                     .toLongLong();
        deviceId = context.upsertDevice(userId, body->value("device", Json()));
        token = context.openSession(userId, deviceId, expiresAt);
        transaction.commit();
    }
    context.sendVerificationCode(userId);
    return Http::data(context.sessionJson(userId, token, expiresAt, deviceId), Http::Status::Created);
}

QHttpServerResponse login(PanelContext &context, const QHttpServerRequest &request)
{
    const std::optional<Json> body = Http::body(request);
    if (!body || !body->is_object())
        return badBody();
    const QString email = Http::text(*body, "email").value_or(QString()).trimmed();
    const QString password = Http::text(*body, "password").value_or(QString());
    if (email.isEmpty() || password.isEmpty())
        return Http::validation({{"email", "Enter your email and password."}});

    const QString key = QStringLiteral("login:") + email.toLower();
    int retry = 0;
    if (context.loginFailures.limited(key, &retry))
        return Http::rateLimited(
            QStringLiteral("Too many sign-in attempts. Try again in %1 minutes.").arg((retry + 59) / 60),
            retry);

    Database &db = context.db();
    const auto user =
        db.selectOne(QStringLiteral("SELECT id, password_hash FROM users WHERE email = ?"), {email});
    const bool matches =
        user ? PanelCrypto::verifyPassword(password, user->value(QStringLiteral("password_hash")).toString())
             : (PanelCrypto::verifyPassword(password, decoyHash()) && false);
    if (!matches) {
        context.loginFailures.allow(key);
        return Http::error(Http::Status::Unauthorized, QStringLiteral("INVALID_CREDENTIALS"),
                           QStringLiteral("The email or password is incorrect."));
    }
    context.loginFailures.reset(key);
    const qint64 userId = user->value(QStringLiteral("id")).toLongLong();
    const QString deviceId = context.upsertDevice(userId, body->value("device", Json()));
    QDateTime expiresAt;
    const QString token = context.openSession(userId, deviceId, expiresAt);

    // An unconfirmed address lands on the code screen, which expects a fresh code.
    if (!context.emailVerified(userId)) {
        const auto code =
            db.selectOne(QStringLiteral("SELECT sent_at FROM email_codes WHERE user_id = ?"), {userId});
        const QDateTime sentAt =
            code ? PanelClock::parse(code->value(QStringLiteral("sent_at")).toString()) : QDateTime();
        if (!sentAt.isValid() || sentAt.secsTo(PanelClock::now()) >= PanelContext::CodeResendSeconds)
            context.sendVerificationCode(userId);
    }
    return Http::data(context.sessionJson(userId, token, expiresAt, deviceId));
}

QHttpServerResponse resend(PanelContext &context, const Caller &caller)
{
    if (context.emailVerified(caller.userId))
        return Http::data(Json{{"emailVerified", true}});
    const auto code = context.db().selectOne(
        QStringLiteral("SELECT sent_at FROM email_codes WHERE user_id = ?"), {caller.userId});
    if (code) {
        const qint64 since =
            PanelClock::parse(code->value(QStringLiteral("sent_at")).toString()).secsTo(PanelClock::now());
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
    if (stored->value(QStringLiteral("attempts")).toInt() >= PanelContext::CodeAttempts)
        return Http::rateLimited(QStringLiteral("Too many wrong codes. Ask for a new one."), 60);
    const QString digest = PanelCrypto::digest(QString::number(caller.userId) + QLatin1Char(':') + code);
    if (code.isEmpty()
        || !PanelCrypto::equalDigests(digest, stored->value(QStringLiteral("code_digest")).toString())) {
        db.execute(QStringLiteral("UPDATE email_codes SET attempts = attempts + 1 WHERE user_id = ?"),
                   {caller.userId});
        return Http::validation({{"code", "That code is not right. Check the email and try again."}});
    }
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
    if (!context.resetRequests.allow(QStringLiteral("reset:") + email.toLower(), &retry))
        return Http::rateLimited(
            QStringLiteral("Please wait %1 seconds before asking for another link.").arg(retry), retry);
    // The answer is the same whether or not the account exists.
    Database &db = context.db();
    if (const auto user =
            db.selectOne(QStringLiteral("SELECT id, email FROM users WHERE email = ?"), {email})) {
        const QString token = PanelCrypto::randomToken(32);
        const QDateTime now = PanelClock::now();
        db.execute(
            QStringLiteral(
                "INSERT INTO reset_links (token_digest, user_id, sent_at, expires_at) VALUES (?, ?, ?, ?)"),
            {PanelCrypto::digest(token), user->value(QStringLiteral("id")), PanelClock::text(now),
             PanelClock::text(now.addSecs(PanelContext::ResetMinutes * 60))});
        context.outbox().sendResetLink(user->value(QStringLiteral("email")).toString(),
                                       context.config().publicUrl + QStringLiteral("/account/reset?token=")
                                           + token,
                                       PanelContext::ResetMinutes);
    }
    return Http::data(Json{{"sent", true}});
}

QHttpServerResponse reset(PanelContext &context, const QHttpServerRequest &request)
{
    const std::optional<Json> body = Http::body(request);
    if (!body || !body->is_object())
        return badBody();
    const QString problem = resetPassword(context, Http::text(*body, "token").value_or(QString()),
                                          Http::text(*body, "password").value_or(QString()));
    if (!problem.isEmpty())
        return Http::validation({{"password", problem.toStdString()}});
    return Http::data(Json::object());
}

} // namespace

void install(QHttpServer &server, PanelContext &context)
{
    PanelContext *ctx = &context;
    server.route("/api/v1/auth/register", Method::Post, [ctx](const QHttpServerRequest &request) {
        return ctx->guard([&] { return registerAccount(*ctx, request); });
    });
    server.route("/api/v1/auth/login", Method::Post, [ctx](const QHttpServerRequest &request) {
        return ctx->guard([&] { return login(*ctx, request); });
    });
    server.route("/api/v1/auth/social", Method::Post, [] {
        return Http::error(
            Http::Status::BadRequest, QStringLiteral("SOCIAL_SIGN_IN_UNAVAILABLE"),
            QStringLiteral("Google sign-in is not set up on this panel. Use your email instead."));
    });
    server.route("/api/v1/auth/attest/nonce", Method::Post, [] {
        return Http::data(Json{{"nonce", PanelCrypto::randomToken(24).toStdString()}});
    });
    server.route("/api/v1/auth/password/forgot", Method::Post, [ctx](const QHttpServerRequest &request) {
        return ctx->guard([&] { return forgot(*ctx, request); });
    });
    server.route("/api/v1/auth/password/reset", Method::Post, [ctx](const QHttpServerRequest &request) {
        return ctx->guard([&] { return reset(*ctx, request); });
    });
    server.route("/api/v1/auth/email/resend", Method::Post, [ctx](const QHttpServerRequest &request) {
        return ctx->withCaller(request, [&](const Caller &caller) { return resend(*ctx, caller); });
    });
    server.route("/api/v1/auth/email/verify", Method::Post, [ctx](const QHttpServerRequest &request) {
        return ctx->withCaller(request, [&](const Caller &caller) { return verify(*ctx, request, caller); });
    });
    server.route("/api/v1/auth/session", Method::Delete, [ctx](const QHttpServerRequest &request) {
        return ctx->withCaller(request, [&](const Caller &caller) {
            ctx->db().execute(QStringLiteral("DELETE FROM sessions WHERE id = ?"), {caller.sessionId});
            return Http::data(Json::object());
        });
    });
    server.route("/api/v1/auth/sessions", Method::Delete, [ctx](const QHttpServerRequest &request) {
        return ctx->withCaller(request, [&](const Caller &caller) {
            ctx->db().execute(QStringLiteral("DELETE FROM sessions WHERE user_id = ?"), {caller.userId});
            return Http::data(Json::object());
        });
    });
}

} // namespace AuthRoutes
