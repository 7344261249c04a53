#include "features/splash/presentation/splash_gate.h"

#include "core/navigation/navigator.h"
#include "core/navigation/route_paths.h"
#include "core/store/session_store.h"
#include "core/utils/start_up.h"
#include "features/onboarding/presentation/onboarding_cubit.h"

#include <QTimer>

SplashGate::SplashGate(QObject *parent)
    : QObject(parent)
{
    OnboardingCubit &cubit = OnboardingCubit::instance();
    connect(&cubit, &OnboardingCubit::stateChanged, this, &SplashGate::decide);
    connect(&StartUp::instance(), &StartUp::finished, this, &SplashGate::decide);
    // Not while the page is still being built: navigating replaces it.
    if (cubit.checked())
        QTimer::singleShot(0, this, &SplashGate::decide);
}

QString SplashGate::target(bool onboarded, bool signedIn)
{
    if (!onboarded)
        return RoutePaths::Onboarding;
    return signedIn ? RoutePaths::Home : RoutePaths::Login;
}

void SplashGate::decide()
{
    // The session (its token may still be on its way from the keyring) and the services the next
    // screen relies on are not known before start-up has finished.
    if (StartUp::instance().running() || !OnboardingCubit::instance().checked())
        return;
    rootNavigator().go(target(OnboardingCubit::instance().state(), SessionStore::instance().isLoggedIn()));
}
