#pragma once

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QObject>
#include <QVariant>

#include <optional>

/// One prompt of the Secret Service (an unlock dialog, the password of a new keyring): shows it and waits
/// for the user's answer, however long that takes.
class SecretPrompt : public QObject
{
    Q_OBJECT

public:
    /// Runs the prompt at `path` of `service` and answers its result, or nothing when the user dismissed
    /// it, the prompt could not be shown, or the service left the bus meanwhile.
    static QCoro::Task<std::optional<QVariant>> run(QDBusConnection bus, QString service,
                                                    QDBusObjectPath path);

Q_SIGNALS:
    void finished();

private Q_SLOTS:
    void onCompleted(bool dismissed, const QDBusVariant &result);

private:
    void end(bool dismissed, const QVariant &result);

    bool m_completed = false;
    bool m_dismissed = true;
    QVariant m_result;
};
