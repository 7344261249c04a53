/*
 * Runs one cancellation from question to toast as a coroutine started by the button. `m_working`
 * drives the label and blocks repeated presses, and is set after the user confirms, not while the
 * question is open.
 */
#include "features/paywall/presentation/cancel_renewal.h"

#include "core/helpers/toast_notifications.h"
#include "core/registry/service_locator.h"
#include "core/services/auth/auth_service.h"
#include "core/services/billing/billing_remote_datasource.h"
#include "widgets/confirmation.h"

#include <QPointer>

CancelRenewal::CancelRenewal(QObject *parent)
    : QObject(parent)
    , m_confirmation(new Confirmation(this))
{
}

QString CancelRenewal::label() const
{
    return m_working ? QStringLiteral("Cancelling…") : QStringLiteral("Cancel renewal");
}

void CancelRenewal::activate()
{
    if (m_working)
        return;
    [[maybe_unused]] auto task = run();
}

QCoro::Task<> CancelRenewal::run()
{
    // The object can be destroyed during a wait, so `self` is tested before members are used
    // again.
    QPointer<CancelRenewal> self(this);
    const bool confirmed = co_await m_confirmation->ask(
        QStringLiteral("Stop auto-renew?"),
        QStringLiteral(
            "Premium stays active until the end of the period you already paid for, and nothing renews "
            "after that."),
        QStringLiteral("Stop renewal"));
    // `m_working` is tested again because it was still false during the question: a second run
    // could have started and been confirmed meanwhile.
    if (!self || !confirmed || m_working)
        co_return;
    m_working = true;
    Q_EMIT changed();
    // From here to the next `self` test no member is touched, so the profile is re-read and the
    // toast shown even if the button has gone.
    const Result<std::monostate> result = co_await sl<BillingRemoteDatasource>().cancelRenewal();
    if (result.isFailure()) {
        ToastNotifications::showErrorToast(result.failure().message(), QStringLiteral("Could not cancel"));
    } else {
        co_await AuthService::instance().syncProfile();
        ToastNotifications::showSuccessToast(
            QStringLiteral("Renewal is off — premium runs until the end of the paid period."));
    }
    if (!self)
        co_return;
    m_working = false;
    Q_EMIT changed();
}
