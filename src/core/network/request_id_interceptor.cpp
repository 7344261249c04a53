#include "core/network/request_id_interceptor.h"

#include <QRandomGenerator>

#include <random>

namespace {

std::mt19937 &randomEngine()
{
    // Created on first use; a request id only needs to be unlikely to repeat, not secret.
    static std::mt19937 engine(QRandomGenerator::system()->generate());
    return engine;
}

} // namespace

QByteArray RequestIdInterceptor::generate()
{
    static constexpr char digits[] = "0123456789abcdef";
    std::uniform_int_distribution<int> digit(0, 15);
    QByteArray id(32, '0');
    for (char &c : id)
        c = digits[digit(randomEngine())];
    return id;
}

void RequestIdInterceptor::onRequest(ApiRequest &request)
{
    if (!Headers::contains(request.headers, "X-Request-Id"))
        request.headers.append({"X-Request-Id", generate()});
}
