#include "app/service_locator.h"

ServiceLocator &ServiceLocator::instance()
{
    static ServiceLocator locator;
    return locator;
}

void initServiceLocator()
{
    [[maybe_unused]] ServiceLocator &locator = ServiceLocator::instance();
    // Registrations are added here, in their fixed order, as the services they name come into being.
}
