/*
 * Decides at the moment of each call what a premium-only place answers with: the monetization mode
 * is read afresh from the bootstrap service every time and never kept here, so `show` follows a
 * configuration change without being told of it.
 */
#include "features/paywall/presentation/premium_gate.h"

#include "core/helpers/toast_notifications.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route_paths.h"
#include "core/services/bootstrap/bootstrap_service.h"

bool PremiumGate::sellsPremium()
{
    return BootstrapService::instance().current().monetization.isSubscriptionMode();
}

void PremiumGate::openPaywall(const QString &source)
{
    rootNavigator().pushNamed(RouteNames::Paywall, {{QStringLiteral("source"), source}});
}

void PremiumGate::show(const QString &source)
{
    if (sellsPremium())
        openPaywall(source);
    else
        ToastNotifications::showErrorToast(QStringLiteral("Subscribe to premium to use this server."),
                                           QStringLiteral("Premium server"));
}
