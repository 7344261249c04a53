#pragma once

#include "core/services/auth/user_record.h"
#include "features/profile/presentation/plan_card.h"
#include "widgets/confirmation.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

/// The profile screen: everything it shows of the signed-in user's record (header, verification
/// banner, the devices tile's subtitle, the plan card) and its actions. Created by the page and gone
/// with it; it follows every change of the session record and of the remote configuration at once.
///
/// Opening it starts a profile sync without waiting. One action at a time runs under `busy` (confirm
/// email, change password, both sign-outs); actions finish even when the page goes, but navigate only
/// while it is still there. Toasts are shown either way.
class ProfileScreen : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    Q_PROPERTY(Confirmation *confirmation READ confirmation CONSTANT)

    // Header.
    Q_PROPERTY(QString initials READ initials NOTIFY changed)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY changed)
    Q_PROPERTY(bool premiumBadge READ premiumBadge NOTIFY changed)
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    Q_PROPERTY(QString emailLine READ emailLine NOTIFY changed)
    /// The verified icon beside the email (else the warning icon).
    Q_PROPERTY(bool emailVerified READ emailVerified NOTIFY changed)
    /// "Premium" or "Free", by the tier alone.
    Q_PROPERTY(QString tierLabel READ tierLabel NOTIFY changed)
    /// "Since Mar 2024", or "" when the creation date is missing or does not parse.
    Q_PROPERTY(QString sinceLabel READ sinceLabel NOTIFY changed)

    Q_PROPERTY(bool verificationBanner READ verificationBanner NOTIFY changed)
    Q_PROPERTY(QString devicesSubtitle READ devicesSubtitle NOTIFY changed)

    // Plan card.
    Q_PROPERTY(bool planPremium READ planPremium NOTIFY changed)
    Q_PROPERTY(QString planTitle READ planTitle NOTIFY changed)
    Q_PROPERTY(QString planChip READ planChip NOTIFY changed)
    /// { label, value } in order.
    Q_PROPERTY(QVariantList planRows READ planRows NOTIFY changed)
    Q_PROPERTY(bool cancelRenewalShown READ cancelRenewalShown NOTIFY changed)
    Q_PROPERTY(bool upgradeShown READ upgradeShown NOTIFY changed)

public:
    explicit ProfileScreen(QObject *parent = nullptr);

    bool busy() const { return m_busy; }
    bool refreshing() const { return m_refreshing; }
    Confirmation *confirmation() const { return m_confirmation; }

    QString initials() const;
    QString avatarUrl() const { return m_user.avatarUrl(); }
    bool premiumBadge() const { return m_user.isPremiumTier(); }
    QString displayName() const;
    QString emailLine() const;
    bool emailVerified() const { return m_user.emailVerifiedExactly(); }
    QString tierLabel() const;
    QString sinceLabel() const;
    /// Only with an email on file that is not confirmed (a missing flag counts as confirmed).
    bool verificationBanner() const { return !m_user.email().isEmpty() && !m_user.emailVerified(); }
    QString devicesSubtitle() const;

    bool planPremium() const { return m_plan.premium; }
    QString planTitle() const { return m_plan.title; }
    QString planChip() const { return m_plan.chip; }
    QVariantList planRows() const { return m_plan.rowList(); }
    bool cancelRenewalShown() const { return m_plan.cancelRenewal; }
    bool upgradeShown() const { return m_plan.upgrade; }
    const PlanCard &planCard() const { return m_plan; }

    /// The banner's "Confirm": asks for a code. Verified already → a profile sync; a code sent → the
    /// toast "Code sent. Check your inbox." and "/verify-email"; "RATE_LIMITED" → "/verify-email" without
    /// a toast; any other failure → the toast "Couldn't send the code".
    Q_INVOKABLE void confirmEmail();
    QCoro::Task<> runConfirmEmail();
    /// "Change password": needs an email on file; asks, then sends the reset link.
    Q_INVOKABLE void changePassword();
    QCoro::Task<> runChangePassword();
    /// "Sign out" / "Sign out everywhere": asks, then ends the session(s) and goes to "/login". The VPN
    /// connection is left as it is.
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void signOutEverywhere();
    QCoro::Task<> endSession(QString title, QString message, bool everywhere);
    /// Pull to refresh: a profile sync; `refreshing` while it runs.
    Q_INVOKABLE void refresh();
    QCoro::Task<> runRefresh();

    Q_INVOKABLE void openEditProfile();
    Q_INVOKABLE void openDevices();
    Q_INVOKABLE void openDeleteAccount();
    Q_INVOKABLE void openPrivacy();
    Q_INVOKABLE void openTerms();
    /// The plan card's "Upgrade to Premium": the paywall, source "profile".
    Q_INVOKABLE void upgrade();
    Q_INVOKABLE void back();

Q_SIGNALS:
    void changed();
    void busyChanged();
    void refreshingChanged();

private:
    void reload();
    void setBusy(bool busy);

    UserRecord m_user;
    PlanCard m_plan;
    bool m_busy = false;
    bool m_refreshing = false;
    Confirmation *m_confirmation;
};
