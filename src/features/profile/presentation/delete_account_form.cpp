/*
 * Runs the irreversible account deletion as one coroutine: the typed word arms it, a dialog
 * confirms it, the tunnel is dropped, then the account is deleted. `m_armed` and `m_busy` together
 * decide `canDelete`, which is checked both before the dialog and after it.
 */
#include "features/profile/presentation/delete_account_form.h"

#include "core/helpers/toast_notifications.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route_paths.h"
#include "core/services/auth/auth_service.h"
#include "core/services/vpn/vpn_tunnel_control.h"
#include "widgets/confirmation.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcDeleteAccount, "quorvel.account.delete")

DeleteAccountForm::DeleteAccountForm(QObject *parent)
    : DeleteAccountForm(std::make_shared<VpnTunnelControl>(), parent)
{
}

DeleteAccountForm::DeleteAccountForm(std::shared_ptr<TunnelControl> tunnel, QObject *parent)
    : QObject(parent)
    , m_tunnel(std::move(tunnel))
    , m_confirmation(new Confirmation(this))
{
}

DeleteAccountForm::~DeleteAccountForm() = default;

void DeleteAccountForm::setConfirmationText(const QString &text)
{
    // Only the ends are trimmed, so " delete " arms the form while "del ete" does not.
    const bool armed = text.trimmed().toUpper() == QLatin1String(Word);
    if (text == m_text && armed == m_armed)
        return;
    m_text = text;
    m_armed = armed;
    Q_EMIT changed();
}

void DeleteAccountForm::deleteAccount()
{
    if (!canDelete())
        return;
    [[maybe_unused]] auto task = runDelete();
}

QCoro::Task<> DeleteAccountForm::runDelete()
{
    QPointer<DeleteAccountForm> self(this);
    const bool confirmed = co_await m_confirmation->ask(
        QStringLiteral("Delete account?"),
        QStringLiteral(
            "This cannot be undone. Your account, devices and any active subscription record are removed "
            "permanently."),
        QStringLiteral("Delete forever"), QStringLiteral("Keep my account"));
    // The form may have been destroyed, the word edited or another run started while the dialog
    // was open. `self` must be tested first, because `canDelete` reads members.
    if (!self || !confirmed || !canDelete())
        co_return;
    m_busy = true;
    Q_EMIT changed();
    // The tunnel goes first: once the account is gone the panel can no longer release it for us.
    const std::shared_ptr<TunnelControl> tunnel = m_tunnel;
    // A failed disconnect is only logged, so it cannot block the deletion. The local `tunnel`
    // keeps the control alive through the wait even if the form is destroyed.
    try {
        co_await tunnel->disconnect();
    } catch (const std::exception &error) {
        qCWarning(lcDeleteAccount) << "Account deletion: disconnect failed, deleting anyway:" << error.what();
    } catch (...) {
        qCWarning(lcDeleteAccount) << "Account deletion: disconnect failed, deleting anyway";
    }
    // `self` is not tested before this call: once confirmed, the deletion goes ahead even if the
    // form vanished during the disconnect, so nothing between that wait and the next test may
    // touch a member.
    const AuthResult result = co_await AuthService::instance().deleteAccount();
    if (!self)
        co_return;
    m_busy = false;
    Q_EMIT changed();
    if (result.ok) {
        ToastNotifications::showSuccessToast(QStringLiteral("Your account has been deleted."));
        rootNavigator().go(RoutePaths::Login);
        co_return;
    }
    ToastNotifications::showErrorToast(
        messageOr(result.message, QStringLiteral("Try again, or contact support.")),
        QStringLiteral("Couldn't delete your account"));
}

void DeleteAccountForm::keepAccount()
{
    if (m_busy)
        return;
    rootNavigator().pop();
}
