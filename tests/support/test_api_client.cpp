/*
 * Hands every caller the same process-long client, re-aimed on each call.
 */
#include "support/test_api_client.h"

#include "core/network/logger_interceptor.h"
#include "core/registry/service_locator.h"

#include <memory>

ApiClient &useTestApiClient(const QString &baseUrl, std::chrono::milliseconds timeout)
{
    // Only the first call's arguments construct it; later ones take effect through `retarget`.
    static const std::shared_ptr<ApiClient> client = std::make_shared<ApiClient>(baseUrl, timeout);
    client->retarget(baseUrl, timeout);
    client->logger().setEnabled(false);
    ServiceLocator::instance().registerShared<ApiClient>(client);
    return *client;
}
