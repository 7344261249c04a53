/*
 * Keeps a copy of the signed-in user's record and the plan card derived from it, and runs the
 * page's account actions. Both copies are taken afresh whenever the session store or the bootstrap
 * service reports a change, and one `changed` signal then refreshes everything bound to them. The
 * slow actions are split in two: a plain method checks a flag and starts a coroutine, which does
 * the waiting, the toasts and the navigation. The page can be destroyed during any of those waits,
 * so each coroutine holds a `QPointer` to it and tests that before touching a member again.
 */
#include "features/profile/presentation/profile_screen.h"

#include "core/helpers/date_format.h"
#include "core/helpers/toast_notifications.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route_paths.h"
#include "core/services/auth/auth_service.h"
#include "core/services/bootstrap/bootstrap_service.h"
#include "core/store/session_store.h"
#include "features/profile/presentation/profile_texts.h"
#include "widgets/confirmation.h"

#include <QPointer>

namespace {

const QString TryAgain = QStringLiteral("Try again in a moment.");

} // namespace

ProfileScreen::ProfileScreen(QObject *parent)
    : QObject(parent)
    , m_confirmation(new Confirmation(this))
{
    // Runs before the connections are made, so the getters have a record and a plan to answer from
    // as soon as the object exists.
    reload();
    connect(&SessionStore::instance(), &SessionStore::changed, this, &ProfileScreen::reload);
    connect(&BootstrapService::instance(), &BootstrapService::changed, this, &ProfileScreen::reload);
    // Started, not awaited: the record on screen follows the session record when the sync stores it.
    [[maybe_unused]] auto sync = AuthService::instance().syncProfile();
}

void ProfileScreen::reload()
{
    m_user = UserRecord(AuthService::instance().currentUser());
    // Reads the record stored just above, so these two assignments cannot be swapped. The
    // subscription mode comes from the remote configuration, which is why a bootstrap change has
    // to reload as well.
    m_plan = PlanCard::from(m_user, BootstrapService::instance().current().monetization.isSubscriptionMode());
    // Emitted once both copies are in place, so a handler does not see the new record beside the
    // old plan. Nothing is compared first: a reload with equal data still signals.
    Q_EMIT changed();
}

void ProfileScreen::setBusy(bool busy)
{
    // Setting the value it already has emits nothing, so `busyChanged` always marks a real flip.
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

QString ProfileScreen::initials() const { return ProfileTexts::initials(m_user.name(), m_user.email()); }

QString ProfileScreen::displayName() const
{
    const QString name = m_user.name();
    return name.isEmpty() ? QStringLiteral("Quorvel account") : name;
}

QString ProfileScreen::emailLine() const
{
    const QString email = m_user.email();
    return email.isEmpty() ? QStringLiteral("No email on file") : email;
}

QString ProfileScreen::tierLabel() const
{
    return m_user.isPremiumTier() ? QStringLiteral("Premium") : QStringLiteral("Free");
}

QString ProfileScreen::sinceLabel() const
{
    const std::optional<QDateTime> created = m_user.createdAt();
    return created ? QStringLiteral("Since ") + Helpers::monthYear(*created) : QString();
}

QString ProfileScreen::devicesSubtitle() const { return ProfileTexts::devicesSubtitle(m_user.maxDevices()); }

// ---- Actions -----------------------------------------------------------------------------------------

void ProfileScreen::confirmEmail()
{
    if (m_busy)
        return;
    // The task object is dropped on purpose. A QCoro task starts running at once and carries on
    // without its handle, so this call returns at the coroutine's first real wait.
    [[maybe_unused]] auto task = runConfirmEmail();
}

QCoro::Task<> ProfileScreen::runConfirmEmail()
{
    QPointer<ProfileScreen> self(this);
    setBusy(true);
    const EmailCodeRequest answer = co_await AuthService::instance().requestEmailCode();
    // A vanished page does not end the coroutine here: the sync and the toasts below use no
    // member, so they still happen. Busy is released before the outcomes are told apart, so every
    // branch leaves the page usable.
    if (self)
        setBusy(false);
    // Tested before `ok`, so an address that is already verified leads neither to the "Code sent"
    // toast nor to the code page.
    if (answer.alreadyVerified) {
        // The synced record drops the banner.
        [[maybe_unused]] auto sync = AuthService::instance().syncProfile();
        co_return;
    }
    if (answer.ok) {
        ToastNotifications::showSuccessToast(QStringLiteral("Code sent. Check your inbox."));
        if (self)
            rootNavigator().push(RoutePaths::VerifyEmail);
        co_return;
    }
    if (answer.code == QLatin1String("RATE_LIMITED")) {
        // A recent code is still valid.
        if (self)
            rootNavigator().push(RoutePaths::VerifyEmail);
        co_return;
    }
    ToastNotifications::showErrorToast(messageOr(answer.message, TryAgain),
                                       QStringLiteral("Couldn't send the code"));
}

void ProfileScreen::changePassword()
{
    if (m_busy)
        return;
    [[maybe_unused]] auto task = runChangePassword();
}

QCoro::Task<> ProfileScreen::runChangePassword()
{
    // Copied before the first wait. A reload can replace `m_user` while the dialog is open, and
    // the link must go to the address the user was shown and agreed to.
    const QString email = m_user.email();
    if (email.isEmpty()) {
        ToastNotifications::showErrorToast(
            QStringLiteral("Add an email address before changing your password."),
            QStringLiteral("No email on file"));
        co_return;
    }
    QPointer<ProfileScreen> self(this);
    const bool confirmed = co_await m_confirmation->ask(
        QStringLiteral("Change password"),
        QStringLiteral("We'll email a reset link to ") + email
            + QStringLiteral(". Using it signs out every device on this account."),
        QStringLiteral("Send link"));
    // Busy is not set while the dialog is open, so another action may have started meanwhile; that
    // is why `m_busy` is tested a second time. `self` must stay first in the condition, because
    // reading `m_busy` of a destroyed page would be invalid.
    if (!self || !confirmed || m_busy)
        co_return;
    setBusy(true);
    const AuthResult result = co_await AuthService::instance().forgotPassword(email);
    if (self)
        setBusy(false);
    if (result.ok)
        ToastNotifications::showSuccessToast(QStringLiteral("Reset link sent. Check your inbox."));
    else
        ToastNotifications::showErrorToast(messageOr(result.message, TryAgain),
                                           QStringLiteral("Couldn't send the link"));
}

void ProfileScreen::signOut()
{
    if (m_busy)
        return;
    [[maybe_unused]] auto task = endSession(
        QStringLiteral("Sign out"), QStringLiteral("You'll need to sign in again on this device."), false);
}

void ProfileScreen::signOutEverywhere()
{
    if (m_busy)
        return;
    [[maybe_unused]] auto task =
        endSession(QStringLiteral("Sign out everywhere"),
                   QStringLiteral("Every device signed in to this account will be signed out."), true);
}

// Shared by both sign-outs; `everywhere` only selects the service call. The texts are taken by
// value so that they live in the coroutine's own frame rather than depend on the caller's
// temporaries.
QCoro::Task<> ProfileScreen::endSession(QString title, QString message, bool everywhere)
{
    QPointer<ProfileScreen> self(this);
    const bool confirmed =
        co_await m_confirmation->ask(std::move(title), std::move(message), QStringLiteral("Sign out"));
    // Same order as in `runChangePassword`: page alive, then answer, then no other action begun
    // while the dialog was open.
    if (!self || !confirmed || m_busy)
        co_return;
    setBusy(true);
    if (everywhere)
        co_await AuthService::instance().logoutEverywhere();
    else
        co_await AuthService::instance().logout();
    // The cleared session usually takes the guard to "/login" first, and this page with it.
    if (!self)
        co_return;
    // Reached only when the page outlived the sign-out, so busy has to be released and the move to
    // the login page made here.
    setBusy(false);
    rootNavigator().go(RoutePaths::Login);
}

void ProfileScreen::refresh()
{
    // Refreshing has a flag of its own and ignores `m_busy`, so a pull works during another
    // action, while a second pull during a running sync does nothing.
    if (m_refreshing)
        return;
    [[maybe_unused]] auto task = runRefresh();
}

QCoro::Task<> ProfileScreen::runRefresh()
{
    QPointer<ProfileScreen> self(this);
    // Set before the first wait. As the coroutine starts inside the call to `refresh`, the flag is
    // already up when that call returns, and the next pull sees it.
    m_refreshing = true;
    Q_EMIT refreshingChanged();
    co_await AuthService::instance().syncProfile();
    if (!self)
        co_return;
    m_refreshing = false;
    Q_EMIT refreshingChanged();
}

void ProfileScreen::openEditProfile() { rootNavigator().push(RoutePaths::ProfileEdit); }

void ProfileScreen::openDevices() { rootNavigator().push(RoutePaths::ProfileDevices); }

void ProfileScreen::openDeleteAccount() { rootNavigator().push(RoutePaths::ProfileDeleteAccount); }

void ProfileScreen::openPrivacy()
{
    // The address is read from the current configuration at the moment of the tap, not kept from
    // when the page opened.
    openWebPage(QStringLiteral("Privacy Policy"), BootstrapService::instance().current().legal.privacyUrl);
}

void ProfileScreen::openTerms()
{
    openWebPage(QStringLiteral("Terms & Conditions"), BootstrapService::instance().current().legal.termsUrl);
}

void ProfileScreen::upgrade()
{
    rootNavigator().pushNamed(RouteNames::Paywall, {{QStringLiteral("source"), QStringLiteral("profile")}});
}

void ProfileScreen::back() { rootNavigator().pop(); }
