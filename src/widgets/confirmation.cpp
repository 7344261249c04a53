#include "widgets/confirmation.h"

#include "core/utils/pending_answer.h"

#include <QCoro/QCoroSignal>

Confirmation::Confirmation(QObject *parent)
    : QObject(parent)
{
}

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
    // The answer travels through an object this task owns: QCoro delivers a signal queued to its
    // sender, so a "no" sent by this confirmation as it is destroyed would never arrive. It is listened
    // to before the dialog can see the question, so even an answer given at once is heard.
    auto *pending = new PendingAnswer;
    m_pending = pending;
    QCoro::Task<bool> reply = qCoro(pending, &PendingAnswer::given);
    m_open = true;
    Q_EMIT changed();
    const bool confirmed = co_await std::move(reply);
    // Later: this task resumes from inside the answer's own signal delivery.
    pending->deleteLater();
    co_return confirmed;
}

void Confirmation::answer(bool confirmed)
{
    if (!m_open)
        return;
    m_open = false;
    Q_EMIT changed();
    if (m_pending)
        m_pending->give(confirmed);
    m_pending = nullptr;
}
