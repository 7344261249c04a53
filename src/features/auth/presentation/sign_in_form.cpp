/*
 * Supplies what the sign-in and registration forms share: the error line, provider sign-in and the
 * step after success. Derived forms run their own attempts and report back through
 * continueAfterSignIn or showFailure, so every path ends alike.
 */
#include "features/auth/presentation/sign_in_form.h"

#include "core/navigation/navigator.h"
#include "core/navigation/route_paths.h"
#include "core/services/auth/auth_service.h"
#include "core/services/auth/google_auth_service.h"
#include "core/store/session_store.h"

#include <QPointer>

SignInForm::SignInForm(QObject *parent)
    : QObject(parent)
{
}

bool SignInForm::googleAvailable() const { return GoogleAuthService::instance().isAvailable(); }

void SignInForm::signInWithGoogle()
{
    // busy() is virtual, so a derived form's own running attempt blocks the provider buttons too.
    if (busy())
        return;
    [[maybe_unused]] auto task = provider(true);
}

void SignInForm::signInWithApple()
{
    if (busy())
        return;
    [[maybe_unused]] auto task = provider(false);
}

QString SignInForm::continueTarget(bool emailVerified)
{
    return emailVerified ? RoutePaths::Home : RoutePaths::VerifyEmail;
}

void SignInForm::setError(const QString &error)
{
    m_error = error;
    Q_EMIT changed();
}

void SignInForm::showFailure(const AuthResult &result, const QString &fallback)
{
    setError(messageOr(result.message, fallback));
}

void SignInForm::continueAfterSignIn()
{
    // Verification is read from the session store, not from the result, so the session must
    // already be updated when this runs.
    rootNavigator().go(continueTarget(SessionStore::instance().isEmailVerified()));
}

QCoro::Task<> SignInForm::provider(bool google)
{
    // The form may be gone when the provider answers; the flags below are touched only if it still
    // exists.
    QPointer<SignInForm> self(this);
    (google ? m_googleBusy : m_appleBusy) = true;
    m_error.clear();
    Q_EMIT changed();
    AuthResult result;
    if (google)
        result = co_await AuthService::instance().signInWithGoogle();
    else
        result = co_await AuthService::instance().signInWithApple();
    if (!self)
        co_return;
    (google ? m_googleBusy : m_appleBusy) = false;
    Q_EMIT changed();
    // A cancelled attempt shows no error, as the user ended it; the error line stays empty from
    // the clearing above.
    if (result.ok)
        continueAfterSignIn();
    else if (result.code != QLatin1String("CANCELLED"))
        showFailure(result, google ? QStringLiteral("Google sign-in failed.")
                                   : QStringLiteral("Apple sign-in failed."));
}
