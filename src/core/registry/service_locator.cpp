/*
 * Holds the one registry, built on the first instance() call.
 */
#include "core/registry/service_locator.h"

ServiceLocator &ServiceLocator::instance()
{
    static ServiceLocator locator;
    return locator;
}
