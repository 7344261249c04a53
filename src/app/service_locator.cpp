#include "app/service_locator.h"

#include "core/network/api_client.h"

ServiceLocator &ServiceLocator::instance()
{
    static ServiceLocator locator;
    return locator;
}

void initServiceLocator()
{
    [[maybe_unused]] ServiceLocator &locator = ServiceLocator::instance();
    // Registrations are added here, in their fixed order, as the services they name come into being.
    // 1. The one HTTP client, with its interceptors.
    locator.registerEager<ApiClient>(std::make_unique<ApiClient>());
}
