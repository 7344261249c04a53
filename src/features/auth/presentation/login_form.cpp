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
    if (email.isEmpty() || m_password.isEmpty()) {
        setError(QStringLiteral("Enter your email and password."));
        co_return;
    }
    QPointer<LoginForm> self(this);
    m_signingIn = true;
    setError({});
    const AuthResult result = co_await AuthService::instance().login(email, m_password);
    if (!self)
        co_return;
    m_signingIn = false;
    Q_EMIT changed();
    if (result.ok)
        continueAfterSignIn();
    else
        showFailure(result, QStringLiteral("Login failed."));
}
