#pragma once

#include "core/store/secret_store.h"

/// The desktop's Secret Service (GNOME Keyring, KWallet, KeePassXC…) through libsecret, on the session
/// bus. Secrets go into the default collection, labelled for the user, under two attributes: the store
/// key's name and `scope` (the store's directory), so two stores on one account keep two tokens.
///
/// libsecret answers through GLib's main context, which Qt's event loop runs on Linux: every call
/// suspends its task and resumes it from the loop, never blocking it. A locked collection makes the
/// service ask the user to unlock it.
class SecretServiceStore : public SecretStore
{
public:
    explicit SecretServiceStore(QString scope);

    QCoro::Task<bool> probe() override;
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString secret) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_scope;
};
