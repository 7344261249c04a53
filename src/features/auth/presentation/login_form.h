#pragma once

#include "features/auth/presentation/sign_in_form.h"

/// The sign-in screen's state: e-mail, password and the "Sign in" attempt.
class LoginForm : public SignInForm
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString email MEMBER m_email NOTIFY changed)
    Q_PROPERTY(QString password MEMBER m_password NOTIFY changed)
    Q_PROPERTY(bool signingIn READ signingIn NOTIFY changed)

public:
    explicit LoginForm(QObject *parent = nullptr);

    bool signingIn() const { return m_signingIn; }
    bool busy() const override { return m_signingIn || SignInForm::busy(); }

    /// "Sign in", or Enter in the password field. A blank e-mail or an empty password is refused with
    /// "Enter your email and password."; the e-mail is trimmed, the password sent as typed. A failure
    /// shows its message, or "Login failed.".
    Q_INVOKABLE void submit();
    QCoro::Task<> login();
    /// "Create an account": stacks the registration screen over this one.
    Q_INVOKABLE void openRegistration();

private:
    QString m_email;
    QString m_password;
    bool m_signingIn = false;
};
