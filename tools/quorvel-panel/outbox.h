#pragma once

#include "http_util.h"

#include <QDateTime>
#include <QList>
#include <QString>

/// The panel's stand-in for a mail server: every message "sent" is printed on the console and kept, in
/// memory only, for the loopback-only development endpoint. Only the last `Capacity` messages are kept.
class Outbox
{
public:
    static constexpr int Capacity = 200;

    struct Message
    {
        QString kind; ///< "verification" or "reset"
        QString to;
        QString subject;
        QString code; ///< the six digits of a verification message
        QString link; ///< the address of a reset message
        QDateTime sentAt;
    };

    explicit Outbox(bool quiet = false)
        : m_quiet(quiet)
    {
    }

    void sendCode(const QString &to, const QString &code, int validMinutes);
    void sendResetLink(const QString &to, const QString &link, int validMinutes);

    /// The console's line for `message`: the code in full; a reset link with its token's middle
    /// masked (the whole link is at "/dev/outbox?to=…"); no control characters from the address, so a
    /// typed escape sequence cannot rewrite the terminal.
    static QString consoleLine(const Message &message, int validMinutes);

    /// The kept messages, newest last; only those to `to` when it is given (compared without case).
    Json messages(const QString &to = {}) const;

private:
    void send(Message message, int validMinutes);
    void keep(Message message);

    bool m_quiet;
    QList<Message> m_messages;
};
