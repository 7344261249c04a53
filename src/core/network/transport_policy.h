#pragma once

#include <QString>
#include <QUrl>

/// Which addresses the client may reach without TLS. Everything goes over HTTPS, except loopback
/// ("localhost", 127.0.0.0/8, ::1) and the local exit lab's network (the `QUORVEL_LAB_NETWORK` setting,
/// 10.77.0.0/16 by default), where the demo panel and its exits answer plain HTTP on this machine.
namespace TransportPolicy {

/// Whether a request to `url` may be sent: an https URL with a host, or an http URL to loopback or the
/// lab network. Other schemes are refused.
bool allows(const QUrl &url);

/// Whether `host` is loopback or inside `labNetwork` ("address/prefix"; empty means no lab).
bool isLocal(const QString &host, const QString &labNetwork);

/// The message of a refused request, for logs.
QString refusal(const QUrl &url);

} // namespace TransportPolicy
