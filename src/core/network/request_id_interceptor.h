#pragma once

#include "core/network/api_request.h"

/// Tags every request with an "X-Request-Id" so the panel's logs can be matched with ours. A value the
/// caller set is kept.
class RequestIdInterceptor : public Interceptor
{
public:
    void onRequest(ApiRequest &request) override;

    /// 32 lowercase hexadecimal digits from a shared, unpredictably seeded (not cryptographic) generator.
    static QByteArray generate();
};
