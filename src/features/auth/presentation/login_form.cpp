/*
 * Runs the password sign-in and the reset-link request as two separate coroutines, each with its
 * own busy flag. Input is checked before the flag is set, so a refused attempt never leaves the
 * form busy. After each await the form checks that it still exists, clears the flag and then
 * publishes the outcome.
 */
#include "features/auth/presentation/login_form.h"

#include "core/navigation/navigator.h"
#include "core/navigation/route_paths.h"
#include "core/services/auth/auth_service.h"

#include <QPointer>

LoginForm::LoginForm(QObject *parent)
    : SignInForm(parent)
{
}

void LoginForm::submit()
{
    // Enter in the last field still submits while an attempt runs; one attempt at a time.
    if (m_signingIn)
        return;
    [[maybe_unused]] auto task = login();
}

void LoginForm::openRegistration() { rootNavigator().push(RoutePaths::Register); }

QCoro::Task<> LoginForm::login()
{
    const QString email = m_email.trimmed();
    // Only the e-mail is trimmed, so a password of spaces alone passes this check.
    if (email.isEmpty() || m_password.isEmpty()) {
        setError(QStringLiteral("Enter your email and password."));
        co_return;
    }
    QPointer<LoginForm> self(this);
    m_signingIn = true;
    // Clears the previous error, and its changed signal also announces m_signingIn.
    setError({});
    const AuthResult result = co_await AuthService::instance().login(email, m_password);
    if (!self)
        co_return;
    // Reset before the outcome is handled, so the form is usable again when a failure is shown.
    m_signingIn = false;
    Q_EMIT changed();
    if (result.ok)
        continueAfterSignIn();
    else
        showFailure(result, QStringLiteral("Login failed."));
}

void LoginForm::openReset()
{
    m_resetOpen = true;
    // A copy, so editing the reset address leaves the sign-in field alone.
    m_resetEmail = m_email.trimmed();
    m_resetMessage.clear();
    m_resetSent = false;
    Q_EMIT changed();
}

void LoginForm::closeReset()
{
    m_resetOpen = false;
    m_resetMessage.clear();
    m_resetSent = false;
    Q_EMIT changed();
}

void LoginForm::sendReset()
{
    if (m_sendingReset)
        return;
    [[maybe_unused]] auto task = requestReset();
}

// Sets text and success flag together before one signal, so QML never sees a new message with the
// old flag.
void LoginForm::setResetAnswer(const QString &message, bool sent)
{
    m_resetMessage = message;
    m_resetSent = sent;
    Q_EMIT changed();
}

QCoro::Task<> LoginForm::requestReset()
{
    const QString email = m_resetEmail.trimmed();
    if (email.isEmpty()) {
        setResetAnswer(QStringLiteral("Enter your email address."), false);
        co_return;
    }
    QPointer<LoginForm> self(this);
    m_sendingReset = true;
    setResetAnswer({}, false);
    const AuthResult result = co_await AuthService::instance().forgotPassword(email);
    if (!self)
        co_return;
    // No signal of its own is needed: both branches below emit changed through setResetAnswer.
    m_sendingReset = false;
    if (result.ok)
        setResetAnswer(QStringLiteral("Reset link sent. Check your inbox."), true);
    else
        setResetAnswer(result.message.value_or(QStringLiteral("Try again in a moment.")), false);
}
