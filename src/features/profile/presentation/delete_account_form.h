#pragma once

#include "widgets/confirmation.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class TunnelControl;

/// The delete-account screen: the typed confirmation word arms the button; pressing it asks once more,
/// then disconnects the VPN (waiting, ignoring any error) and deletes the account.
///
/// `armed` is true exactly when the text, trimmed and upper-cased, is "DELETE". While busy the button
/// shows progress and "Keep my account" is disabled. Both the toast and the navigation to "/login" need
/// the screen to be still there when the deletion answers.
class DeleteAccountForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString confirmationText READ confirmationText WRITE setConfirmationText NOTIFY changed)
    Q_PROPERTY(bool armed READ armed NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    /// "Delete my account" is enabled: armed and not busy.
    Q_PROPERTY(bool canDelete READ canDelete NOTIFY changed)
    Q_PROPERTY(Confirmation *confirmation READ confirmation CONSTANT)

public:
    static constexpr auto Word = "DELETE";

    /// Over the VPN service.
    explicit DeleteAccountForm(QObject *parent = nullptr);
    /// Over `tunnel` (tests).
    explicit DeleteAccountForm(std::shared_ptr<TunnelControl> tunnel, QObject *parent = nullptr);
    ~DeleteAccountForm() override;

    QString confirmationText() const { return m_text; }
    void setConfirmationText(const QString &text);
    bool armed() const { return m_armed; }
    bool busy() const { return m_busy; }
    bool canDelete() const { return m_armed && !m_busy; }
    Confirmation *confirmation() const { return m_confirmation; }

    /// "Delete my account" (ignored unless `canDelete`).
    Q_INVOKABLE void deleteAccount();
    QCoro::Task<> runDelete();
    /// "Keep my account": back (ignored while busy).
    Q_INVOKABLE void keepAccount();

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<TunnelControl> m_tunnel;
    Confirmation *m_confirmation;
    QString m_text;
    bool m_armed = false;
    bool m_busy = false;
};
