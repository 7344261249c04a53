#include "widgets/confirmation.h"

#include <QCoro/QCoroSignal>

Confirmation::Confirmation(QObject *parent) : QObject(parent) {}

Confirmation::~Confirmation()
{
    // The screen went with the question open: the caller hears "no" and finds its screen gone.
    answer(false);
}

QCoro::Task<bool> Confirmation::ask(QString title, QString message, QString confirmLabel, QString cancelLabel)
{
    answer(false);
    m_title = std::move(title);
    m_message = std::move(message);
    m_confirmLabel = std::move(confirmLabel);
    m_cancelLabel = std::move(cancelLabel);
    // Listening before the dialog can see the question, so even an answer given at once is heard.
    QCoro::Task<bool> reply = qCoro(this, &Confirmation::answered);
    m_open = true;
    Q_EMIT changed();
    const bool confirmed = co_await std::move(reply);
    co_return confirmed;
}

void Confirmation::answer(bool confirmed)
{
    if (!m_open)
        return;
    m_open = false;
    Q_EMIT changed();
    Q_EMIT answered(confirmed);
}
