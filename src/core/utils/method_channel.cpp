/*
 * Routes calls by channel name through one process-wide handler table, so objects with the same
 * name reach the same native side. The lookup happens on each call, so a handler may be registered
 * after the channel object is created.
 */
#include "core/utils/method_channel.h"

#include <map>

namespace {

std::map<QString, MethodChannel::Handler> &handlers()
{
    static std::map<QString, MethodChannel::Handler> registered;
    return registered;
}

} // namespace

QCoro::Task<Json> MethodChannel::invokeMethod(QString method, Json arguments) const
{
    auto it = handlers().find(m_name);
    if (it == handlers().end() || !it->second)
        throw MissingPluginError("No implementation found for method " + method.toStdString() + " on channel "
                                 + m_name.toStdString());
    Handler handler = it->second; // a copy: the handler may be replaced while the call runs
    co_return co_await handler(std::move(method), std::move(arguments));
}

void MethodChannel::setHandler(const QString &channel, Handler handler)
{
    // Registering again replaces the earlier handler.
    if (handler)
        handlers()[channel] = std::move(handler);
    else
        handlers().erase(channel);
}
