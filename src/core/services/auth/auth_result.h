#pragma once

#include "core/error/failure.h"

#include <QDateTime>
#include <QString>

#include <optional>

/// What a screen shows for a failure: the service's `message` when it says something, else `fallback`.
inline QString messageOr(const std::optional<QString> &message, const QString &fallback)
{
    return message && !message->isEmpty() ? *message : fallback;
}

/// The outcome of an account operation that can fail visibly. Success is `ok` with no message, an empty
/// code and no field errors; a failure carries the text to show (absent for a cancelled social sign-in),
/// the panel's machine code ("CANCELLED" when the user broke off a social sign-in) and per-field messages.
struct AuthResult
{
    bool ok = false;
    std::optional<QString> message;
    QString code;
    FieldErrors fieldErrors;

    static AuthResult success() { return {true, std::nullopt, {}, {}}; }
    static AuthResult failure(QString message, QString code = {}, FieldErrors fieldErrors = {})
    {
        return {false, std::move(message), std::move(code), std::move(fieldErrors)};
    }
    static AuthResult cancelled() { return {false, std::nullopt, QStringLiteral("CANCELLED"), {}}; }

    friend bool operator==(const AuthResult &, const AuthResult &) = default;
};

/// The outcome of asking for a new verification code.
struct EmailCodeRequest
{
    bool ok = false;
    std::optional<QString> message;
    QString code;
    std::optional<QDateTime> expiresAt;
    /// Seconds before the screen offers another code; 60 when the panel says nothing and on failure.
    int resendInSeconds = 60;
    /// The address is verified already; no code was sent.
    bool alreadyVerified = false;

    friend bool operator==(const EmailCodeRequest &, const EmailCodeRequest &) = default;
};
