/*
 * Runs one keyring dialog over D-Bus and hands its outcome to a waiting coroutine. The prompt
 * object lives in the frame of `run`, and three events can end it: the Completed signal, an error
 * reply to the Prompt call, or the service leaving the bus. All of them go through `end`, which
 * records the outcome and wakes `run`.
 */
#include "core/services/security/secret_prompt.h"

#include <QCoroDBusPendingCall>
#include <QCoroSignal>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>

QCoro::Task<std::optional<QVariant>> SecretPrompt::run(QDBusConnection bus, QString service,
                                                       QDBusObjectPath path)
{
    const QString interface = QStringLiteral("org.freedesktop.Secret.Prompt");
    const QString signal = QStringLiteral("Completed");
    const char *slot = SLOT(onCompleted(bool, QDBusVariant));
    SecretPrompt prompt;
    // Subscribed before Prompt is called, so that an answer sent straight after the call is not
    // lost.
    bus.connect(service, path.path(), interface, signal, &prompt, slot);
    QDBusServiceWatcher gone(service, bus, QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(&gone, &QDBusServiceWatcher::serviceUnregistered, &prompt,
                     [&prompt] { prompt.end(true, {}); });

    QDBusMessage show =
        QDBusMessage::createMethodCall(service, path.path(), interface, QStringLiteral("Prompt"));
    // No window of ours to attach the dialog to: the service centres it.
    show.setArguments({QString()});
    const QDBusPendingCall pending = bus.asyncCall(show);
    const QDBusMessage reply = co_await pending;
    if (reply.type() == QDBusMessage::ErrorMessage)
        prompt.end(true, {});
    // The answer may have come while the call itself was on its way.
    if (!prompt.m_completed)
        co_await qCoro(&prompt, &SecretPrompt::finished);
    bus.disconnect(service, path.path(), interface, signal, &prompt, slot);
    if (prompt.m_dismissed)
        co_return std::nullopt;
    co_return prompt.m_result;
}

void SecretPrompt::onCompleted(bool dismissed, const QDBusVariant &result)
{
    end(dismissed, result.variant());
}

void SecretPrompt::end(bool dismissed, const QVariant &result)
{
    // The first outcome stands: when the service leaves the bus after Completed has arrived, the
    // user's answer is not overwritten.
    if (m_completed)
        return;
    m_completed = true;
    m_dismissed = dismissed;
    m_result = result;
    Q_EMIT finished();
}
