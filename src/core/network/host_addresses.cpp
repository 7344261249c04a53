/*
 * Turns a URL into a port and a list of address texts. Address literals are answered at once,
 * while names go to the system resolver through a helper object whose signal resumes the
 * coroutine.
 */
#include "core/network/host_addresses.h"

#include <QCoro/QCoroSignal>
#include <QHostAddress>
#include <QHostInfo>
#include <QObject>
#include <QUrl>

#include <memory>

QCoro::Task<HostAddresses> resolveHostAddresses(QString url, std::chrono::milliseconds timeout)
{
    HostAddresses result;
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : 0;
    const int port = parsed.port(defaultPort);
    const QString host = parsed.host();
    if (!parsed.isValid() || host.isEmpty() || port <= 0 || port > 65535)
        co_return result;
    result.port = quint16(port);

    if (const QHostAddress literal(host); !literal.isNull()) {
        result.addresses << literal.toString();
        co_return result;
    }
    // Lives in the coroutine frame, so the receiver outlasts the wait.
    const auto lookup = std::make_unique<HostLookup>();
    const int id = QHostInfo::lookupHost(host, lookup.get(), &HostLookup::finish);
    const std::optional<QHostInfo> info = co_await qCoro(lookup.get(), &HostLookup::finished, timeout);
    // Empty means the time ran out; the pending lookup is then cancelled, and the result keeps its
    // port but has no addresses.
    if (!info) {
        QHostInfo::abortHostLookup(id);
        co_return result;
    }
    for (const QHostAddress &address : info->addresses())
        result.addresses << address.toString();
    co_return result;
}
