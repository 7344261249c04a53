#pragma once

#include "core/services/auth/auth_result.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

/// What the sign-in and registration screens share: the one inline error line, the provider buttons
/// with their busy flags, and continue-after-sign-in. A form lives exactly as long as its page; after
/// every await it checks that it still exists before touching itself or navigating.
class SignInForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A base of the sign-in forms")
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool googleBusy READ googleBusy NOTIFY changed)
    Q_PROPERTY(bool appleBusy READ appleBusy NOTIFY changed)
    /// Whether anything is running (the provider buttons have no action then).
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    /// False where Google sign-in is not configured: the provider block is not shown at all.
    Q_PROPERTY(bool googleAvailable READ googleAvailable CONSTANT)

public:
    explicit SignInForm(QObject *parent = nullptr);

    QString error() const { return m_error; }
    bool googleBusy() const { return m_googleBusy; }
    bool appleBusy() const { return m_appleBusy; }
    virtual bool busy() const { return m_googleBusy || m_appleBusy; }
    bool googleAvailable() const;

    /// The Google button. A cancelled prompt shows nothing; another failure shows its message, or
    /// "Google sign-in failed.".
    Q_INVOKABLE void signInWithGoogle();
    /// Accepted for symmetry; Apple sign-in is never offered on this desktop.
    Q_INVOKABLE void signInWithApple();

    /// Where a new session leads: "/home" when its e-mail is verified, else "/verify-email".
    static QString continueTarget(bool emailVerified);

protected:
    void setError(const QString &error);
    /// Shows `result`'s message, or `fallback` when it has none.
    void showFailure(const AuthResult &result, const QString &fallback);
    /// Goes where a new session leads.
    static void continueAfterSignIn();
    QCoro::Task<> provider(bool google);

private:
    QString m_error;
    bool m_googleBusy = false;
    bool m_appleBusy = false;

Q_SIGNALS:
    void changed();
};
