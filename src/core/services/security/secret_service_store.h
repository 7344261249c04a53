#pragma once

#include "core/store/secret_store.h"

#include <QDBusConnection>
#include <QDBusObjectPath>

#include <memory>

/// The desktop's Secret Service (GNOME Keyring, KWallet, KeePassXC…) on the session bus, spoken directly
/// through Qt D-Bus. Secrets go into the default collection, labelled "Quorvel session", under the
/// attributes libsecret gives a schema's items (`xdg:schema` "com.kestrune.quorvel.Session", the store
/// key's name as `key`, the store's directory as `scope`), so two stores on one account keep two tokens
/// and a token stored by a libsecret-based client is found again.
///
/// Secrets cross the bus encrypted (`SecretSessionCipher`) where the service offers it, in plain form
/// only where it does not. Every call is asynchronous: a locked collection or item makes the service ask
/// the user to unlock it, and the task waits for that answer; a dismissed prompt is a `SecretStoreError`.
/// A service that goes away during a prompt counts as a dismissal.
class SecretServiceStore : public SecretStore
{
public:
    explicit SecretServiceStore(QString scope, QDBusConnection bus = QDBusConnection::sessionBus());
    ~SecretServiceStore() override;

    QCoro::Task<bool> probe() override;
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString secret) override;
    QCoro::Task<> remove(QString key) override;

private:
    struct Session;
    /// Opens the transfer session once (again after a failure): encrypted, or plain where the service
    /// supports nothing else.
    QCoro::Task<std::shared_ptr<Session>> session();
    /// The items that match `key` in this scope; locked ones are unlocked first (which may prompt).
    QCoro::Task<QList<QDBusObjectPath>> unlockedItems(QString key);
    /// Unlocks `objects`, prompting where the service asks to; answers the ones now unlocked.
    QCoro::Task<QList<QDBusObjectPath>> unlock(QList<QDBusObjectPath> objects);
    /// The default collection, created (with the service's prompt) when there is none.
    QCoro::Task<QDBusObjectPath> defaultCollection();

    QString m_scope;
    QDBusConnection m_bus;
    std::shared_ptr<Session> m_session;
};
