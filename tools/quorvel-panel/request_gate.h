#pragma once

#include "guarded_tcp_server.h"

#include <QByteArray>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QStringList>

#include <functional>
#include <optional>

class QHttpServer;

/// Which requests a local server answers at all. A page in the user's browser can reach loopback
/// (directly, or through a name rebound to 127.0.0.1), so the peer's address proves nothing; what the
/// browser cannot forge is the Host it connected to and the Origin of the page that sent the request.
struct RequestPolicy
{
    /// The "host:port" values a request's Host may take, in lower case.
    QStringList hosts;
    /// Requests under this path that carry a body (or say what it is) must say "application/json";
    /// empty: no such paths. Form posts and plain-text bodies are what a foreign page can send without
    /// asking the browser first.
    QByteArray jsonPathPrefix;
};

namespace RequestGate {

/// "127.0.0.1:port", "localhost:port" and "[::1]:port".
QStringList loopbackHosts(quint16 port);
/// `address`:`port` as a Host header names it (IPv6 in brackets), in lower case.
QString hostOf(const QHostAddress &address, quint16 port);

/// What the gate answers `request`, or nothing when it may go on to its route:
/// - 421 "MISDIRECTED_REQUEST" when Host is missing, repeated or not one of the policy's;
/// - 403 "FOREIGN_ORIGIN" for a method other than GET, HEAD and OPTIONS whose Origin (or, without one,
///   Referer) is not this server;
/// - 415 "UNSUPPORTED_MEDIA_TYPE" under the JSON path for a body that is not "application/json"
///   (parameters such as "; charset=UTF-8" allowed).
std::optional<QHttpServerResponse> refusal(const QHttpServerRequest &request, const RequestPolicy &policy);

/// Puts the gate in front of every route of `server`: call before any other route is added (routes are
/// tried in the order they were added). `policy` is read at each request, since the port of a server
/// that listens on port 0 is known only once it listens.
void install(QHttpServer &server, std::function<RequestPolicy()> policy);

/// Listens on `address`:`port` through a `GuardedTcpServer` with `limits` and binds `server` to it.
/// Answers the port, or 0 when the address cannot be bound.
quint16 listen(QHttpServer &server, const QHostAddress &address, quint16 port, const BodyLimits &limits);

} // namespace RequestGate
