#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <optional>

/// The e-mail confirmation screen's state: the code, the attempts, the resend countdown.
///
/// The countdown starts at 60 when the screen opens (the step before has just sent a code) and drops
/// by one each second, never below 0; its timer runs only while it is above 0 and dies with the form.
class VerifyEmailForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// Digits only, at most 6: everything else typed or pasted is dropped.
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY changed)
    Q_PROPERTY(bool verifying READ verifying NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString info READ info NOTIFY changed)
    Q_PROPERTY(int cooldown READ cooldown NOTIFY changed)
    Q_PROPERTY(QString intro READ intro CONSTANT)
    Q_PROPERTY(QString resendLabel READ resendLabel NOTIFY changed)
    Q_PROPERTY(bool canResend READ canResend NOTIFY changed)

public:
    static constexpr int OpeningCooldown = 60;

    explicit VerifyEmailForm(QObject *parent = nullptr);

    QString code() const { return m_code; }
    void setCode(const QString &text);
    bool verifying() const { return m_verifying; }
    bool sending() const { return m_sending; }
    QString error() const { return m_error; }
    QString info() const { return m_info; }
    int cooldown() const { return m_cooldown; }
    QString intro() const;
    QString resendLabel() const;
    bool canResend() const { return !m_sending && m_cooldown == 0; }

    /// `text` with every non-digit removed, cut to 6 digits.
    Q_INVOKABLE static QString filterCode(const QString &text);

    /// "Confirm": fewer than 4 digits are refused with "Enter the code from the email."; success goes
    /// to "/home"; a failure shows its message, or "That code did not work.".
    Q_INVOKABLE void confirm();
    QCoro::Task<> verify();
    /// "Send a new code" (ignored while sending or counting down). Already verified goes to "/home";
    /// success restarts the countdown at the panel's delay and says where the code went; a failure shows
    /// its message, or "Could not send a code.".
    Q_INVOKABLE void resend();
    QCoro::Task<> requestCode();
    /// "Use a different account": signs out, then goes to "/login".
    Q_INVOKABLE void useDifferentAccount();
    QCoro::Task<> switchAccount();

    /// The countdown's step (1 s); tests shorten it.
    void setTickInterval(int milliseconds) { m_ticker.setInterval(milliseconds); }

Q_SIGNALS:
    void changed();

private:
    void setCooldown(int seconds);
    void tick();

    QString m_code;
    bool m_verifying = false;
    bool m_sending = false;
    QString m_error;
    QString m_info;
    int m_cooldown = 0;
    std::optional<QString> m_email;
    QTimer m_ticker;
};
