#pragma once

#include "features/auth/presentation/sign_in_form.h"

/// The registration screen's state: name, e-mail, password and the "Create account" attempt.
class RegisterForm : public SignInForm
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name MEMBER m_name NOTIFY changed)
    Q_PROPERTY(QString email MEMBER m_email NOTIFY changed)
    Q_PROPERTY(QString password MEMBER m_password NOTIFY changed)
    Q_PROPERTY(bool creating READ creating NOTIFY changed)

public:
    explicit RegisterForm(QObject *parent = nullptr);

    bool creating() const { return m_creating; }
    bool busy() const override { return m_creating || SignInForm::busy(); }

    /// "Create account", or Enter in the password field. A blank e-mail or a password under 8
    /// characters (counted as typed) is refused with "Enter a valid email and a password of at least 8
    /// characters."; the name is sent trimmed, and not at all when blank. A failure shows its message,
    /// or "Registration failed.".
    Q_INVOKABLE void submit();
    QCoro::Task<> create();

private:
    QString m_name;
    QString m_email;
    QString m_password;
    bool m_creating = false;
};
