/*
 * Builds the lab's names and addresses as pure functions of the prefix, an exit's code and its
 * catalogue index. Nothing is stored, so two processes given the same prefix and catalogue reach
 * the same strings without exchanging them. The tunnel address, the allowed networks and the
 * device check all start from tunnelNetworkBase, so a change there moves them together.
 */
#include "lab/lab_layout.h"

#include <QHostAddress>

namespace LabLayout {

QString namespaceName(const QString &prefix, const QString &code) { return prefix + QLatin1Char('-') + code; }

QString hostLink(const QString &prefix, const QString &code)
{
    return prefix + QLatin1Char('-') + code + QStringLiteral("-h");
}

QString innerLink(const QString &prefix, const QString &code)
{
    return prefix + QLatin1Char('-') + code + QStringLiteral("-x");
}

QString wireGuardLink(const QString &prefix, const QString &code)
{
    // Linux limits an interface name to 15 characters, so with this suffix prefix and code may
    // take 11 together.
    return prefix + QLatin1Char('-') + code + QStringLiteral("-wg");
}

QString exitAddress(const Location &location)
{
    return QStringLiteral("10.77.%1.2").arg(100 + location.index);
}

QString exitHostAddress(const Location &location)
{
    return QStringLiteral("10.77.%1.1").arg(100 + location.index);
}

QString tunnelNetworkBase(const Location &location)
{
    return QStringLiteral("10.77.%1").arg(10 + location.index);
}

QString exitTunnelAddress(const Location &location)
{
    return tunnelNetworkBase(location) + QStringLiteral(".1");
}

QString endpoint(const Location &location)
{
    return exitAddress(location) + QLatin1Char(':') + QString::number(WireGuardPort);
}

QStringList allowedIps(const Location &location)
{
    return {QString::fromLatin1(ServiceAddress) + QStringLiteral("/32"),
            tunnelNetworkBase(location) + QStringLiteral(".0/24")};
}

bool isDeviceAddress(const Location &location, const QString &address)
{
    QHostAddress parsed;
    if (!parsed.setAddress(address) || parsed.protocol() != QAbstractSocket::IPv4Protocol
        || parsed.toString() != address)
        return false;
    const quint32 value = parsed.toIPv4Address();
    const quint32 base = QHostAddress(tunnelNetworkBase(location) + QStringLiteral(".0")).toIPv4Address();
    const quint32 host = value - base;
    return (value & 0xFFFFFF00u) == base && host >= 2 && host <= 254;
}

} // namespace LabLayout
