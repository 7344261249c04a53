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
    /// "Forgot password?" is open: the address to send the link to, the sending, and its answer line.
    Q_PROPERTY(bool resetOpen READ resetOpen NOTIFY changed)
    Q_PROPERTY(QString resetEmail MEMBER m_resetEmail NOTIFY changed)
    Q_PROPERTY(bool sendingReset READ sendingReset NOTIFY changed)
    Q_PROPERTY(QString resetMessage READ resetMessage NOTIFY changed)
    /// The answer line is good news (the link went out) rather than a failure.
    Q_PROPERTY(bool resetSent READ resetSent NOTIFY changed)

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

    bool resetOpen() const { return m_resetOpen; }
    bool sendingReset() const { return m_sendingReset; }
    QString resetMessage() const { return m_resetMessage; }
    bool resetSent() const { return m_resetSent; }
    /// "Forgot password?": asks for the address, prefilled from the e-mail field.
    Q_INVOKABLE void openReset();
    Q_INVOKABLE void closeReset();
    /// "Send reset link": one request at a time; a blank address is refused with "Enter your email
    /// address."; then "Reset link sent. Check your inbox.", or the failure's message (a rate-limited
    /// answer says when to try again), or "Try again in a moment.".
    Q_INVOKABLE void sendReset();
    QCoro::Task<> requestReset();

private:
    void setResetAnswer(const QString &message, bool sent);

    QString m_email;
    QString m_password;
    bool m_signingIn = false;
    bool m_resetOpen = false;
    QString m_resetEmail;
    bool m_sendingReset = false;
    QString m_resetMessage;
    bool m_resetSent = false;
};
