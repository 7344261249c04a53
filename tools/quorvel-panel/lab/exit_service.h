#pragma once

#include "http_util.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QObject>

/// The outside services as one exit of the lab offers them, on the lab's service address inside that
/// exit's namespace (or on loopback when the panel runs without a lab):
/// - GET "/__down?bytes=N": N zero bytes (at most 200,000,000), streamed in chunks as the socket drains;
/// - POST "/__up": takes the body and answers how many bytes came;
/// - HEAD or GET "/generate_204": 204, after the configured delay (the exit's stand-in for distance
///   where the kernel cannot delay its link);
/// - GET "/": the address lookup, in the shape of the public IP-geolocation service, describing the
///   caller as the world sees it from here.
class ExitService : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 MaxDownloadBytes = 200000000;
    /// The upload's own bound: well above the client's 10 MB test, far below what would hurt.
    static constexpr qint64 MaxUploadBytes = 32 * 1024 * 1024;

    /// `lookup` is the answer of "/"; `delayMs` delays "/generate_204".
    ExitService(Json lookup, int delayMs, QObject *parent = nullptr);

    /// Listens on `address`:`port`; 0 picks a free port. Answers the port, or 0 when it could not.
    /// Requests must name `address`:port or a loopback name with that port as their Host.
    quint16 listen(const QHostAddress &address, quint16 port);

    /// The lookup answer of an identity as the lab keeper passes it ({"kind": "exit", "id",
    /// "publicAddress"} or {"kind": "home", "publicAddress"}); nothing when it is not one.
    static std::optional<Json> lookupFor(const Json &identity);

private:
    QHttpServer m_server;
    Json m_lookup;
    int m_delayMs;
    QStringList m_hosts;
};
