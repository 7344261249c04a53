#include "outbox.h"

#include "panel_clock.h"

#include <cstdio>

void Outbox::sendCode(const QString &to, const QString &code, int validMinutes)
{
    if (!m_quiet) {
        std::printf("quorvel-panel: mail to %s: your Quorvel code is %s (valid for %d minutes)\n",
                    qPrintable(to), qPrintable(code), validMinutes);
        std::fflush(stdout);
    }
    keep({QStringLiteral("verification"),
          to,
          QStringLiteral("Your Quorvel code"),
          code,
          {},
          PanelClock::now()});
}

void Outbox::sendResetLink(const QString &to, const QString &link, int validMinutes)
{
    if (!m_quiet) {
        std::printf("quorvel-panel: mail to %s: reset your password at %s (valid for %d minutes)\n",
                    qPrintable(to), qPrintable(link), validMinutes);
        std::fflush(stdout);
    }
    keep({QStringLiteral("reset"),
          to,
          QStringLiteral("Reset your Quorvel password"),
          {},
          link,
          PanelClock::now()});
}

void Outbox::keep(Message message)
{
    m_messages.append(std::move(message));
    while (m_messages.size() > Capacity)
        m_messages.removeFirst();
}

Json Outbox::messages(const QString &to) const
{
    Json list = Json::array();
    for (const Message &m : m_messages) {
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
