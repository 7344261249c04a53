#pragma once

#include "core/store/secret_store.h"
#include "core/utils/json.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>

#include <memory>
#include <optional>

/// The signed-in session: bearer token, its last reported expiry, the user record and the panel's id
/// for this device. Every getter reads the store, so values written a moment ago are visible at once.
///
/// The bearer token is a secret: where the desktop's Secret Service answers (`useSecretStore`), it lives
/// there, under the store key's name, and in memory; the store file never holds it. Otherwise it stays in
/// the store file, which only the user can read.
///
/// `changed()` fires when the signed-in state or the user record may have changed: after `saveSession`,
/// `saveUser` (and so `setEmailVerified` when it changes something), and `clear` when a session was
/// actually signed in. `touchExpiry` and `saveDeviceId` never notify. The route guard re-evaluates on it.
class SessionStore : public QObject
{
    Q_OBJECT

public:
    static SessionStore &instance();

    /// The stored bearer token, as stored.
    std::optional<QString> token() const;
    /// True exactly when a non-empty token is stored; the recorded expiry is not consulted.
    bool isLoggedIn() const;
    /// The user record; nothing when absent, not JSON, or not a JSON object.
    std::optional<Json> user() const;
    /// The user record's "email" when it is there.
    std::optional<QString> email() const;
    /// True unless the user record's "emailVerified" is present, not null and not exactly `true`.
    bool isEmailVerified() const;
    std::optional<QString> deviceId() const;

    /// Stores token, expiry (null when absent), the user (when given) and the device's "id" (when given
    /// and not null), each write awaited, then notifies once. Store errors propagate.
    QCoro::Task<> saveSession(QString token, std::optional<QDateTime> expiresAt = std::nullopt,
                              std::optional<Json> user = std::nullopt,
                              std::optional<Json> device = std::nullopt);
    /// Stores the user record, then notifies.
    QCoro::Task<> saveUser(Json user);
    /// Sets "emailVerified" on the stored record when one exists and the value differs (a missing field
    /// counts as null); otherwise does nothing.
    QCoro::Task<> setEmailVerified(bool value);
    /// Records the expiry the panel last reported; fire-and-forget, no notification.
    void touchExpiry(std::optional<QDateTime> expiresAt);
    /// Stores the panel's id of this device; no notification.
    QCoro::Task<> saveDeviceId(QString id);
    /// Removes the four session keys; notifies only when a session was signed in before.
    QCoro::Task<> clear();

    /// ISO-8601 text with milliseconds, as the expiry is stored.
    static QString isoText(const QDateTime &when);

    /// Keeps the token in `secrets` from now on, when it answers: reads the token into memory and moves a
    /// token that an earlier version left in the store file over to it (deleting it from the file). When
    /// it does not answer (or is null), or fails, the token is read from and written to the store file,
    /// and one line says so. When the store holds no session at all, `secrets` is not asked anything
    /// (a keyring may prompt the user to unlock it): it is taken as it is, and the next `saveSession`
    /// falls back to the store file if it refuses the token. Call once the store is open and before
    /// anything reads the token. Never fails.
    QCoro::Task<> useSecretStore(std::shared_ptr<SecretStore> secrets);
    /// Whether the token lives in the Secret Service (signed out: whether the next sign-in offers it there).
    bool tokenInSecretStore() const { return m_secrets != nullptr; }

Q_SIGNALS:
    void changed();

private:
    SessionStore() = default;
    /// Whether the store file records a session (the keys a sign-in writes besides the token).
    static bool sessionRecorded();
    /// Gives up the Secret Service after it failed, keeping `token` (when given) in the store file.
    QCoro::Task<> fallBackToStoreFile(std::optional<QString> token, const char *what);

    std::shared_ptr<SecretStore> m_secrets;
    std::optional<QString> m_secretToken;
};
