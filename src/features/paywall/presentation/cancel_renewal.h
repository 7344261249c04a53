#pragma once

#include "widgets/confirmation.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

/// What `CancelRenewalButton` does: asks "Stop auto-renew?", then asks the panel to stop the web
/// subscription's renewal, re-reads the profile and says so. Created by the button and gone with it.
///
/// Idle it reads "Cancel renewal"; while working "Cancelling…", and it cannot be pressed. Dismissing the
/// question sends nothing. A refusal toasts "Could not cancel" with the panel's message (the API client
/// may toast as well: the request is not silent).
class CancelRenewal : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool working READ working NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(Confirmation *confirmation READ confirmation CONSTANT)

public:
    explicit CancelRenewal(QObject *parent = nullptr);

    bool working() const { return m_working; }
    QString label() const;
    Confirmation *confirmation() const { return m_confirmation; }

    /// The button (ignored while working).
    Q_INVOKABLE void activate();
    QCoro::Task<> run();

Q_SIGNALS:
    void changed();

private:
    Confirmation *m_confirmation;
    bool m_working = false;
};
