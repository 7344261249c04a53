/*
 * Wires up the program's objects in one registry, so that the rest of the code can ask for a type
 * without knowing how it is built. Data sources and repositories are registered under an interface
 * with their Impl class behind it, use cases under their own class. The HTTP client and the two
 * local data sources are built during the call, while the others are handed over as factories. The
 * last step connects the servers page to home's connect flow without either feature including the
 * other here.
 */
#include "app/init_service_locator.h"

#include "core/network/api_client.h"
#include "core/registry/service_locator.h"
#include "core/services/billing/billing_remote_datasource.h"
#include "core/services/vpn/location_switch.h"
#include "features/home/presentation/connect_flow.h"
#include "features/network_info/data/datasources/network_info_remote_datasource.h"
#include "features/network_info/data/repositories/network_info_repositories_impl.h"
#include "features/network_info/domain/usecases/get_network_info_usecase.h"
#include "features/onboarding/data/datasources/onboarding_local_datasource.h"
#include "features/onboarding/data/repositories/onboarding_repositories_impl.h"
#include "features/onboarding/domain/usecases/onboarding_usecases.h"
#include "features/paywall/data/repositories/paywall_repositories_impl.h"
#include "features/paywall/domain/usecases/load_paywall_usecase.h"
#include "features/paywall/domain/usecases/purchase_plan_usecase.h"
#include "features/paywall/domain/usecases/quote_plan_usecase.h"
#include "features/paywall/domain/usecases/restore_purchases_usecase.h"
#include "features/servers/data/datasources/servers_local_datasource.h"
#include "features/servers/data/datasources/servers_remote_datasource.h"
#include "features/servers/data/repositories/servers_repositories_impl.h"
#include "features/servers/domain/usecases/get_connected_server_usecase.h"
#include "features/servers/domain/usecases/get_recommended_server_usecase.h"
#include "features/servers/domain/usecases/get_vpn_servers_usecase.h"
#include "features/servers/domain/usecases/save_connected_server_usecase.h"
#include "features/speed_test/data/datasources/speed_test_remote_datasource.h"
#include "features/speed_test/data/repositories/speed_test_repositories_impl.h"
#include "features/speed_test/domain/usecases/get_ping_usecase.h"

// The eager entries are constructed on the spot, so their constructors can count only on what is
// registered above them. The factories capture nothing, so one that runs long after this function
// has returned depends on none of its locals.
void initServiceLocator()
{
    ServiceLocator &locator = ServiceLocator::instance();
    // The registrations keep their fixed order; each number is the entry's place in that order.

    // 1. The one HTTP client, with its interceptors.
    locator.registerEager<ApiClient>(std::make_unique<ApiClient>());
    // 2.
    locator.registerLazy<NetworkInfoRemoteDatasource>(
        [] { return std::make_unique<NetworkInfoRemoteDatasourceImpl>(); });
    // 3.
    locator.registerLazy<ServersRemoteDatasource>(
        [] { return std::make_unique<ServersRemoteDatasourceImpl>(); });
    // 4–5.
    locator.registerLazy<SpeedTestRemoteDatasource>(
        [] { return std::make_unique<SpeedTestRemoteDatasourceImpl>(); });
    // The one factory that passes a collaborator to a constructor; the others build their object
    // without arguments. The API client is looked up when the factory runs, not when it is
    // registered, and its own registration comes first in this function.
    locator.registerLazy<BillingRemoteDatasource>(
        [] { return std::make_unique<BillingRemoteDatasourceImpl>(sl<ApiClient>()); });
    // 7.
    locator.registerEager<OnboardingLocalDatasource>(std::make_unique<OnboardingLocalDatasourceImpl>());
    // 8.
    locator.registerEager<ServersLocalDatasource>(std::make_unique<ServersLocalDatasourceImpl>());
    // 9.
    locator.registerLazy<OnboardingRepositories>(
        [] { return std::make_unique<OnboardingRepositoriesImpl>(); });
    // 10.
    locator.registerLazy<NetworkInfoRepositories>(
        [] { return std::make_unique<NetworkInfoRepositoriesImpl>(); });
    // 11.
    locator.registerLazy<ServersRepositories>([] { return std::make_unique<ServersRepositoriesImpl>(); });
    // 12–13.
    locator.registerLazy<SpeedTestRepositories>([] { return std::make_unique<SpeedTestRepositoriesImpl>(); });
    // The template argument is the type that callers ask for, and the lambda names the class they
    // get. Replacing an implementation is therefore a change to the lambda alone, as long as the
    // new class derives from the same interface.
    locator.registerLazy<PaywallRepositories>([] { return std::make_unique<PaywallRepositoriesImpl>(); });
    // 14–15.
    locator.registerLazy<AlreadyOnboardedUseCase>([] { return std::make_unique<AlreadyOnboardedUseCase>(); });
    // For the use cases the type asked for and the type built are the same class, so a substitute
    // has to derive from it.
    locator.registerLazy<UserOnboardedUseCase>([] { return std::make_unique<UserOnboardedUseCase>(); });
    // 16–19.
    locator.registerLazy<GetVpnServersUseCase>([] { return std::make_unique<GetVpnServersUseCase>(); });
    locator.registerLazy<GetRecommendedServerUseCase>(
        [] { return std::make_unique<GetRecommendedServerUseCase>(); });
    locator.registerLazy<GetConnectedServerUseCase>(
        [] { return std::make_unique<GetConnectedServerUseCase>(); });
    locator.registerLazy<SaveConnectedServerUseCase>(
        [] { return std::make_unique<SaveConnectedServerUseCase>(); });
    // 20–25.
    locator.registerLazy<GetNetworkInfoUseCase>([] { return std::make_unique<GetNetworkInfoUseCase>(); });
    locator.registerLazy<GetPingUseCase>([] { return std::make_unique<GetPingUseCase>(); });
    locator.registerLazy<LoadPaywallUseCase>([] { return std::make_unique<LoadPaywallUseCase>(); });
    locator.registerLazy<QuotePlanUseCase>([] { return std::make_unique<QuotePlanUseCase>(); });
    locator.registerLazy<PurchasePlanUseCase>([] { return std::make_unique<PurchasePlanUseCase>(); });
    // A further use case needs its include at the top and a registration like this one.
    locator.registerLazy<RestorePurchasesUseCase>([] { return std::make_unique<RestorePurchasesUseCase>(); });

    // A tap on the servers page switches location through home's connect flow, created on the first tap.
    installLocationSwitch([]() -> LocationSwitch & { return ConnectFlow::instance(); });
}
