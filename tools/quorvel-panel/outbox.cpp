/*
 * Prints the panel's outgoing messages on the console and holds them in memory, to be read back as
 * JSON. sendCode and sendResetLink each fill in a Message and pass it to send, which prints it
 * unless the outbox is quiet and then hands it to keep. Only the console text is masked and
 * stripped of control characters; the stored copy stays whole, so messages() returns the full
 * link.
 */
#include "outbox.h"

#include "panel_clock.h"

#include <cstdio>

namespace {

/// `text` with every control and format character (escape sequences, bidirectional overrides) shown as
/// "?".
QString printable(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = QLatin1Char('?');
    }
    return out;
}

/// A reset link with the middle of its token replaced by "…".
QString maskedLink(const QString &link)
{
    const qsizetype at = link.indexOf(QStringLiteral("token="));
    if (at < 0)
        return link;
    const QString token = link.mid(at + 6);
    // A token abcdefghij is shown as abcd…ghij. With eight characters or fewer the two ends would
    // give away the whole token, so nothing of it is shown.
    const QString shown =
        token.size() > 8 ? token.left(4) + QStringLiteral("…") + token.right(4) : QStringLiteral("…");
    return link.left(at + 6) + shown;
}

} // namespace

QString Outbox::consoleLine(const Message &message, int validMinutes)
{
    const QString to = printable(message.to);
    if (message.kind == QLatin1String("reset"))
        return QStringLiteral("mail to %1: reset your password at %2 (valid for %3 minutes; the whole link: "
                              "GET /dev/outbox?to=%1)")
            .arg(to, printable(maskedLink(message.link)))
            .arg(validMinutes);
    return QStringLiteral("mail to %1: your Quorvel code is %2 (valid for %3 minutes)")
        .arg(to, printable(message.code))
        .arg(validMinutes);
}

void Outbox::sendCode(const QString &to, const QString &code, int validMinutes)
{
    send({QStringLiteral("verification"),
          to,
          QStringLiteral("Your Quorvel code"),
          code,
          {},
          PanelClock::now()},
         validMinutes);
}

void Outbox::sendResetLink(const QString &to, const QString &link, int validMinutes)
{
    send({QStringLiteral("reset"),
          to,
          QStringLiteral("Reset your Quorvel password"),
          {},
          link,
          PanelClock::now()},
         validMinutes);
}

void Outbox::send(Message message, int validMinutes)
{
    if (!m_quiet) {
        std::printf("quorvel-panel: %s\n", consoleLine(message, validMinutes).toUtf8().constData());
        // Output to a pipe or file is block-buffered, so without the flush a code could sit unseen
        // in the buffer.
        std::fflush(stdout);
    }
    keep(std::move(message));
}

void Outbox::keep(Message message)
{
    m_messages.append(std::move(message));
    // The limit is shared by all addresses: message 201 pushes out the oldest, whoever it was for.
    while (m_messages.size() > Capacity)
        m_messages.removeFirst();
}

Json Outbox::messages(const QString &to) const
{
    Json list = Json::array();
    for (const Message &m : m_messages) {
        // An empty address means no filter, so a caller that must stay within one mailbox has to
        // refuse it first.
        if (!to.isEmpty() && m.to.compare(to, Qt::CaseInsensitive) != 0)
            continue;
        Json item = {
            {"kind", m.kind.toStdString()}, {"to", m.to.toStdString()}, {"subject", m.subject.toStdString()}};
        if (!m.code.isEmpty())
            item["code"] = m.code.toStdString();
        if (!m.link.isEmpty())
            item["link"] = m.link.toStdString();
        item["sentAt"] = PanelClock::text(m.sentAt).toStdString();
        list.push_back(item);
    }
    return list;
}
