#pragma once

#include "core/network/api_client.h"

#include <QString>

#include <chrono>

/// The panel client of the whole test process, registered as `sl<ApiClient>()` and pointed at `baseUrl`
/// with `timeout`, its request log off. The process's services (each core service's `instance()`) take
/// the registered client when they are first used and keep it, so every test re-points this one client
/// at its own fake panel instead of registering another; a registry `reset` does not end it.
ApiClient &useTestApiClient(const QString &baseUrl,
                            std::chrono::milliseconds timeout = ApiClient::DefaultTimeout);
