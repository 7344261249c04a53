/*
 * Holds the program's single `ServiceLocator` and fills it with the HTTP client, data sources,
 * repositories and use cases. Eager entries are constructed while `initServiceLocator()` runs,
 * whereas lazy ones hand over a factory. Data sources and repositories are registered under their
 * interface with an `Impl` class behind it, and use cases under their own type.
 */
#include "app/service_locator.h"

#include "core/network/api_client.h"
#include "features/onboarding/data/datasources/onboarding_local_datasource.h"
#include "features/onboarding/data/repositories/onboarding_repositories_impl.h"
#include "features/onboarding/domain/usecases/onboarding_usecases.h"
#include "features/servers/data/datasources/servers_local_datasource.h"
#include "features/servers/data/datasources/servers_remote_datasource.h"
#include "features/servers/data/repositories/servers_repositories_impl.h"
#include "features/servers/domain/usecases/get_connected_server_usecase.h"
#include "features/servers/domain/usecases/get_recommended_server_usecase.h"
#include "features/servers/domain/usecases/get_vpn_servers_usecase.h"
#include "features/servers/domain/usecases/save_connected_server_usecase.h"

// The local static is constructed on the first call, and every caller gets a reference to that
// same object.
ServiceLocator &ServiceLocator::instance()
{
    static ServiceLocator locator;
    return locator;
}

// The factories capture nothing and pass no arguments, so each class registered here must be
// constructible without any. `ApiClient` is built before the two local data sources because the
// eager arguments are evaluated in statement order.
void initServiceLocator()
{
    ServiceLocator &locator = ServiceLocator::instance();
    // The registrations keep their fixed order; each number is the entry's place in that order.

    // 1. The one HTTP client, with its interceptors.
    locator.registerEager<ApiClient>(std::make_unique<ApiClient>());
    // 3.
    locator.registerLazy<ServersRemoteDatasource>([] { return std::make_unique<ServersRemoteDatasourceImpl>(); });
    // 7.
    locator.registerEager<OnboardingLocalDatasource>(std::make_unique<OnboardingLocalDatasourceImpl>());
    // 8.
    locator.registerEager<ServersLocalDatasource>(std::make_unique<ServersLocalDatasourceImpl>());
    // 9.
    locator.registerLazy<OnboardingRepositories>([] { return std::make_unique<OnboardingRepositoriesImpl>(); });
    // 11.
    locator.registerLazy<ServersRepositories>([] { return std::make_unique<ServersRepositoriesImpl>(); });
    // 14–15.
    locator.registerLazy<AlreadyOnboardedUseCase>([] { return std::make_unique<AlreadyOnboardedUseCase>(); });
    locator.registerLazy<UserOnboardedUseCase>([] { return std::make_unique<UserOnboardedUseCase>(); });
    // 16–19.
    locator.registerLazy<GetVpnServersUseCase>([] { return std::make_unique<GetVpnServersUseCase>(); });
    // Place 17; the next two lines are 18 and 19.
    locator.registerLazy<GetRecommendedServerUseCase>([] { return std::make_unique<GetRecommendedServerUseCase>(); });
    locator.registerLazy<GetConnectedServerUseCase>([] { return std::make_unique<GetConnectedServerUseCase>(); });
    locator.registerLazy<SaveConnectedServerUseCase>([] { return std::make_unique<SaveConnectedServerUseCase>(); });
}
