#pragma once

#include <QString>

#include <optional>

/// What a provider sign-in ended with. Exactly one of these holds: `idToken` (success, with the
/// display name when the provider gave one), `error` (a text for the user), or `cancelled` (the user
/// refused or never came back from the browser).
struct GoogleSignInOutcome
{
    std::optional<QString> idToken;
    std::optional<QString> displayName;
    std::optional<QString> error;
    bool cancelled = false;

    static GoogleSignInOutcome success(QString idToken, std::optional<QString> displayName)
    {
        return {std::move(idToken), std::move(displayName), std::nullopt, false};
    }
    static GoogleSignInOutcome failure(QString error)
    {
        return {std::nullopt, std::nullopt, std::move(error), false};
    }
    static GoogleSignInOutcome wasCancelled() { return {std::nullopt, std::nullopt, std::nullopt, true}; }

    friend bool operator==(const GoogleSignInOutcome &, const GoogleSignInOutcome &) = default;
};
