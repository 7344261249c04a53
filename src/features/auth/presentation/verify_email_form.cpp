/*
 * Runs the e-mail confirmation screen: it takes the typed code, sends it for checking, asks for
 * new codes under a countdown, and can sign out to another account. The plain methods are what the
 * page calls; they test the busy flags, then start a coroutine and drop its task, which runs on by
 * itself. Each coroutine awaits the auth service and touches the form again only if its QPointer
 * still holds. All state reaches the page through the single `changed` signal, so every change of
 * a member must be followed by it.
 */
#include "features/auth/presentation/verify_email_form.h"

#include "core/navigation/navigator.h"
#include "core/navigation/route_paths.h"
#include "core/services/auth/auth_service.h"
#include "core/store/session_store.h"

#include <QPointer>

VerifyEmailForm::VerifyEmailForm(QObject *parent)
    : QObject(parent)
    , m_email(SessionStore::instance().email())
{
    m_ticker.setInterval(1000);
    connect(&m_ticker, &QTimer::timeout, this, &VerifyEmailForm::tick);
    setCooldown(OpeningCooldown);
}

// With "12" stored, typing "12a" filters back to "12" but differs from the text, so `changed`
// still goes out and the field drops the "a".
void VerifyEmailForm::setCode(const QString &text)
{
    const QString filtered = filterCode(text);
    // A dropped character leaves the code as it was, but the field showing it must be told.
    if (filtered == m_code && filtered == text)
        return;
    m_code = filtered;
    Q_EMIT changed();
}

QString VerifyEmailForm::filterCode(const QString &text)
{
    QString digits;
    for (const QChar c : text) {
        // Compared with ASCII '0' to '9', so digits of other scripts are dropped too. "12 34-5678"
        // gives "123456".
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
        if (digits.size() == 6)
            break;
    }
    return digits;
}

QString VerifyEmailForm::intro() const
{
    if (m_email && !m_email->isEmpty())
        return QStringLiteral("Enter the six-digit code we sent to ") + *m_email + QLatin1Char('.');
    return QStringLiteral("Enter the six-digit code we emailed you.");
}

QString VerifyEmailForm::resendLabel() const
{
    if (m_cooldown == 0)
        return QStringLiteral("Send a new code");
    return QStringLiteral("Send a new code (%1s)").arg(m_cooldown);
}

void VerifyEmailForm::setCooldown(int seconds)
{
    m_cooldown = std::max(0, seconds);
    // A running ticker is left alone, because QTimer::start would begin its interval again.
    if (m_cooldown > 0 && !m_ticker.isActive())
        m_ticker.start();
    else if (m_cooldown == 0)
        m_ticker.stop();
    Q_EMIT changed();
}

void VerifyEmailForm::tick() { setCooldown(m_cooldown - 1); }

void VerifyEmailForm::confirm()
{
    if (m_verifying)
        return;
    [[maybe_unused]] auto task = verify();
}

QCoro::Task<> VerifyEmailForm::verify()
{
    const QString digits = filterCode(m_code);
    // Only the lower bound is tested here, as the filter caps the length: "123" is refused, "1234"
    // is sent.
    if (digits.size() < 4) {
        m_error = QStringLiteral("Enter the code from the email.");
        Q_EMIT changed();
        co_return;
    }
    QPointer<VerifyEmailForm> self(this);
    m_verifying = true;
    m_error.clear();
    m_info.clear();
    Q_EMIT changed();
    const AuthResult result = co_await AuthService::instance().verifyEmailCode(digits);
    if (!self)
        co_return;
    m_verifying = false;
    if (!result.ok)
        m_error = messageOr(result.message, QStringLiteral("That code did not work."));
    Q_EMIT changed();
    // Navigation comes last, since leaving the page can end this form.
    if (result.ok)
        rootNavigator().go(RoutePaths::Home);
}

void VerifyEmailForm::resend()
{
    if (!canResend())
        return;
    [[maybe_unused]] auto task = requestCode();
}

QCoro::Task<> VerifyEmailForm::requestCode()
{
    if (m_sending)
        co_return;
    QPointer<VerifyEmailForm> self(this);
    m_sending = true;
    m_error.clear();
    Q_EMIT changed();
    const EmailCodeRequest answer = co_await AuthService::instance().requestEmailCode();
    if (!self)
        co_return;
    m_sending = false;
    Q_EMIT changed();
    if (answer.alreadyVerified) {
        rootNavigator().go(RoutePaths::Home);
        co_return;
    }
    if (answer.ok) {
        const QString where = m_email && !m_email->isEmpty() ? *m_email : QStringLiteral("your address");
        m_info = QStringLiteral("We sent a new code to ") + where + QLatin1Char('.');
        // Also emits `changed`, which publishes the info text set just above. An answer of 30
        // shows "Send a new code (30s)"; 0 or less allows a resend at once.
        setCooldown(answer.resendInSeconds);
        co_return;
    }
    m_error = messageOr(answer.message, QStringLiteral("Could not send a code."));
    Q_EMIT changed();
}

void VerifyEmailForm::useDifferentAccount()
{
    if (m_verifying)
        return;
    [[maybe_unused]] auto task = switchAccount();
}

QCoro::Task<> VerifyEmailForm::switchAccount()
{
    QPointer<VerifyEmailForm> self(this);
    co_await AuthService::instance().logout();
    if (self)
        rootNavigator().go(RoutePaths::Login);
}
