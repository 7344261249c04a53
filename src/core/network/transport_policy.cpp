/*
 * Decides from the URL and the lab setting whether a request may go out. HTTPS needs only a host,
 * while plain HTTP must also pass isLocal(), which compares literal addresses and does no name
 * lookup.
 */
#include "core/network/transport_policy.h"

#include "quorvel/settings.h"

#include <QHostAddress>

namespace TransportPolicy {

bool isLocal(const QString &host, const QString &labNetwork)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    if (!address.setAddress(host))
        return false; // a name other than localhost may resolve anywhere
    if (address.isLoopback())
        return true;
    if (labNetwork.isEmpty())
        return false;
    // A text that does not parse gives a null address, so a malformed setting admits nothing
    // beyond loopback.
    const std::pair<QHostAddress, int> subnet = QHostAddress::parseSubnet(labNetwork);
    return !subnet.first.isNull() && address.isInSubnet(subnet);
}

bool allows(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (url.host().isEmpty())
        return false;
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && isLocal(url.host(), QString::fromUtf8(Settings::labNetwork));
}

QString refusal(const QUrl &url)
{
    return QStringLiteral("Refusing %1: only loopback and lab addresses are reached without HTTPS")
        .arg(url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
}

} // namespace TransportPolicy
