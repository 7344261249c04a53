/*
 * Holds one boolean answer that is filled in by the stored-flag check at construction and again
 * when the user finishes the onboarding. Both paths await a use case and end in `emitState`, which
 * decides whether listeners hear of it.
 */
#include "features/onboarding/presentation/onboarding_cubit.h"

#include "core/navigation/navigator.h"
#include "core/navigation/route_paths.h"
#include "core/registry/service_locator.h"
#include "features/onboarding/domain/usecases/onboarding_usecases.h"

#include <QQmlEngine>

OnboardingCubit &OnboardingCubit::instance()
{
    static OnboardingCubit cubit(nullptr);
    return cubit;
}

OnboardingCubit *OnboardingCubit::create(QQmlEngine *, QJSEngine *)
{
    // The engine may delete a parentless object it gets from here; this one is static and must
    // stay out of its hands.
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

OnboardingCubit::OnboardingCubit(QObject *parent)
    : QObject(parent)
{
    [[maybe_unused]] auto check = userAlreadyOnboarded();
}

QCoro::Task<> OnboardingCubit::userAlreadyOnboarded()
{
    const Result<bool> result = co_await sl<AlreadyOnboardedUseCase>().call();
    // Set before the emission, so that a listener woken by it already finds `checked` true.
    m_checked = true;
    emitState(!result.isFailure() && result.value());
}

void OnboardingCubit::getStarted()
{
    [[maybe_unused]] auto task = userIsOnboarded();
    rootNavigator().pushReplacementNamed(RouteNames::Home);
}

QCoro::Task<> OnboardingCubit::userIsOnboarded()
{
    const Result<bool> result = co_await sl<UserOnboardedUseCase>().call();
    emitState(!result.isFailure() && result.value());
}

void OnboardingCubit::emitState(bool value)
{
    // An equal state is dropped, except the first: its listeners must hear the first answer.
    if (m_emitted && value == m_state)
        return;
    m_emitted = true;
    m_state = value;
    Q_EMIT stateChanged();
}
