#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

/// A failure of the secret store: the service went away, refused, or was locked and not unlocked.
class SecretStoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// Where the session record keeps its secret instead of the store file: the desktop's keyring (a Secret
/// Service such as GNOME Keyring, KWallet or KeePassXC). Every operation is asynchronous and none blocks
/// the UI thread; each may take as long as the service needs (an unlock prompt, say).
class SecretStore
{
public:
    virtual ~SecretStore() = default;

    /// Whether a service answers. Never throws.
    virtual QCoro::Task<bool> probe() = 0;
    /// The secret stored under `key`, or nothing. Throws `SecretStoreError`.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    /// Stores `secret` under `key`, replacing an earlier one. Throws `SecretStoreError`.
    virtual QCoro::Task<> write(QString key, QString secret) = 0;
    /// Deletes the secret under `key`; nothing stored is not an error. Throws `SecretStoreError`.
    virtual QCoro::Task<> remove(QString key) = 0;
};
