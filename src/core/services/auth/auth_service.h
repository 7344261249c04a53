#pragma once

#include "core/services/auth/auth_result.h"
#include "core/utils/json.h"

#include <QCoro/QCoroTask>

class ApiClient;
class AppleAuthService;
class AttestationService;
class BootstrapService;
class DeviceInfoService;
class GoogleAuthService;
class SessionStore;

/// The client's gateway to the account at the panel: sessions (password, registration, Google), the
/// e-mail code, password reset, the profile and its entitlements, sign-outs and account deletion.
///
/// It keeps nothing of its own: every change goes to the session record, which notifies the screens.
/// No operation lets a failure escape: they answer `AuthResult` / `EmailCodeRequest`, or swallow and
/// log (`syncProfile`, `logout`, `logoutEverywhere`). Every request is silent, so the client layer shows
/// no toast; the screens present the results.
class AuthService
{
public:
    /// The process's service over `sl<ApiClient>()` and the process's other services; created on first
    /// use.
    static AuthService &instance();

    /// The collaborators: the panel client, the session record, attestation (asked on registration and
    /// social sign-in) with the remote configuration it reads, this installation's description, and the
    /// two identity providers. None owned; each must outlive the service.
    struct Collaborators
    {
        ApiClient &api;
        SessionStore &session;
        AttestationService &attestation;
        BootstrapService &bootstrap;
        DeviceInfoService &device;
        GoogleAuthService &google;
        AppleAuthService &apple;
    };
    explicit AuthService(Collaborators collaborators);

    QCoro::Task<AuthResult> login(QString email, QString password);
    /// Registration asks for attestation; `name` is sent only when non-empty.
    QCoro::Task<AuthResult> registerAccount(QString email, QString name, QString password);
    /// Opens a session with an identity-provider token; asks for attestation.
    QCoro::Task<AuthResult> social(QString idToken, QString name);
    QCoro::Task<AuthResult> signInWithGoogle();
    QCoro::Task<AuthResult> signInWithApple();
    QCoro::Task<AuthResult> verifyEmailCode(QString code);
    QCoro::Task<EmailCodeRequest> requestEmailCode();
    QCoro::Task<AuthResult> forgotPassword(QString email);
    /// Sends both keys, `name` first; an empty text goes as JSON null.
    QCoro::Task<AuthResult> updateProfile(QString country, QString name);
    /// Re-reads the profile and its entitlements when signed in. Never fails.
    QCoro::Task<> syncProfile();
    /// Ends this device's session at the panel (best effort), signs the provider out and clears the
    /// local session whatever the panel said.
    QCoro::Task<> logout();
    /// As `logout`, for every session of the account.
    QCoro::Task<> logoutEverywhere();
    /// Deletes the account; only on success the local session and the disclosure acceptance go.
    QCoro::Task<AuthResult> deleteAccount();

    std::optional<Json> currentUser() const;
    bool isLoggedIn() const;
    bool isEmailVerified() const;
    /// False without a user record; true for tier "PREMIUM"; otherwise exactly when
    /// `entitlements.premium` is true.
    bool isPremium() const;
    /// The premium rule applied to a user record.
    static bool isPremiumUser(const std::optional<Json> &user);

    /// The text shown for a panel failure: for "VALIDATION_FAILED" and "EMAIL_DOMAIN_BLOCKED" the first
    /// message of the first field when there is one, otherwise the panel's message.
    static QString _humanize(const Failure &apiFailure);
    static AuthResult _failure(const Failure &failure);

private:
    QCoro::Task<AuthResult> _authRequest(QString path, Json body, bool attest = false);
    QCoro::Task<AuthResult> _openSession(QString path, Json body, std::optional<Json> attestation);
    QCoro::Task<AuthResult> _socialOutcome(bool google);
    QCoro::Task<> _signOut(QString path, const char *failureLog);
    /// Keeps the stored record's `entitlements` on a new record from the panel.
    Json _keepEntitlements(Json record) const;

    ApiClient &m_api;
    SessionStore &m_session;
    AttestationService &m_attestation;
    BootstrapService &m_bootstrap;
    DeviceInfoService &m_device;
    GoogleAuthService &m_google;
    AppleAuthService &m_apple;
};
