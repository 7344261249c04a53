/*
 * Creates an account from the form's fields and, on success, continues just as a sign-in does. The
 * creating flag covers the time from the accepted input to the service's answer, and blocks a
 * second submit meanwhile.
 */
#include "features/auth/presentation/register_form.h"

#include "core/services/auth/auth_service.h"

#include <QPointer>

RegisterForm::RegisterForm(QObject *parent)
    : SignInForm(parent)
{
}

void RegisterForm::submit()
{
    if (m_creating)
        return;
    [[maybe_unused]] auto task = create();
}

QCoro::Task<> RegisterForm::create()
{
    const QString email = m_email.trimmed();
    // Seven characters are refused and eight pass; spaces in the password count.
    if (email.isEmpty() || m_password.size() < 8) {
        setError(QStringLiteral("Enter a valid email and a password of at least 8 characters."));
        co_return;
    }
    QPointer<RegisterForm> self(this);
    m_creating = true;
    // Also emits changed, which announces m_creating.
    setError({});
    const QString name = m_name.trimmed();
    const AuthResult result = co_await AuthService::instance().registerAccount(email, name, m_password);
    if (!self)
        co_return;
    m_creating = false;
    Q_EMIT changed();
    if (result.ok)
        continueAfterSignIn();
    else
        showFailure(result, QStringLiteral("Registration failed."));
}
