/*
 * Serves the speed test, the connectivity check and the address lookup from one small HTTP server.
 * The constructor registers the routes and keeps the lookup answer, which stays the same for the
 * life of the service; listen() then opens the port with its body limits and fills the host list
 * the request gate consults. Downloads are streamed as the socket drains, and the connectivity
 * answer can be held back by a set delay. lookupFor() stands apart and turns an identity document
 * into the JSON served at the root.
 */
#include "lab/exit_service.h"

#include "catalogue.h"
#include "request_gate.h"

#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

using Method = QHttpServerRequest::Method;

namespace {

/// Writes `total` zero bytes to the responder's socket, a chunk whenever the socket has drained, so a
/// large download never sits in memory.
void streamZeros(QHttpServerResponder &&responder, qint64 total)
{
    // The responder can only be moved, but a slot must be copyable, so it moves into shared
    // ownership. It lives as long as some copy of pump does.
    auto holder = std::make_shared<QHttpServerResponder>(std::move(responder));
    QTcpSocket *socket = holder->socket();
    holder->writeStatusLine(QHttpServerResponder::StatusCode::Ok);
    holder->writeHeader("Content-Type", "application/octet-stream");
    holder->writeHeader("Content-Length", QByteArray::number(total));
    holder->writeHeader("Cache-Control", "no-store");
    holder->writeHeader("Connection", "close");
    // Shared because the pump called directly below and the copy held by the signal must count
    // down the same number.
    auto left = std::make_shared<qint64>(total);
    // Allocated before the lambda so that it can capture the handle; the handle itself is filled
    // in by the connect further down.
    auto connection = std::make_shared<QMetaObject::Connection>();
    static const QByteArray chunk(64 * 1024, '\0');
    auto pump = [holder, socket, left, connection] {
        // Stops once 256 KiB are queued and resumes on the next bytesWritten. A total of 100000
        // goes out as 65536 and then 34464 bytes.
        while (*left > 0 && socket->state() == QAbstractSocket::ConnectedState
               && socket->bytesToWrite() < 256 * 1024) {
            const qint64 size = qMin<qint64>(*left, chunk.size());
            holder->writeBody(chunk.constData(), size);
            *left -= size;
        }
        if (*left <= 0 || socket->state() != QAbstractSocket::ConnectedState)
            QObject::disconnect(*connection); // drops the last reference to the responder
    };
    *connection = QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
    // A client that leaves early stops bytesWritten from firing, so pump would not run again to
    // disconnect itself; this releases the responder instead.
    QObject::connect(socket, &QTcpSocket::disconnected, socket,
                     [connection] { QObject::disconnect(*connection); });
    // Must follow both connects: a total of 0 is finished in this first call, which then
    // disconnects a handle that has to be set already.
    pump();
}

/// Every answer closes its connection. The service address moves between the home namespace and an exit
/// as tunnels come and go, and a kept-alive connection would outlive its route (and the tunnel address it
/// came from), leaving the next request to hang until it times out.
QHttpServerResponse once(QHttpServerResponse response)
{
    response.setHeader("Connection", "close");
    return response;
}

} // namespace

// A negative delay counts as none.
ExitService::ExitService(Json lookup, int delayMs, QObject *parent)
    : QObject(parent)
    , m_lookup(std::move(lookup))
    , m_delayMs(qMax(0, delayMs))
{
    // The lambda reads m_hosts when it is called, because the list is still empty here and is
    // filled by listen().
    RequestGate::install(m_server, [this] { return RequestPolicy{m_hosts, {}}; });
    m_server.route(
        "/__down", Method::Get, [](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
            bool ok = false;
            const qint64 bytes = request.query().queryItemValue(QStringLiteral("bytes")).toLongLong(&ok);
            // A missing or non-numeric value fails the conversion and gets the same 400 as one out
            // of range.
            if (!ok || bytes < 0 || bytes > MaxDownloadBytes) {
                responder.write(Http::dump(Json{{"message", "bytes must be 0 to 200000000"}}),
                                {{"Content-Type", "application/json"}, {"Connection", "close"}},
                                QHttpServerResponder::StatusCode::BadRequest);
                return;
            }
            streamZeros(std::move(responder), bytes);
        });
    m_server.route("/__up", Method::Post, [](const QHttpServerRequest &request) {
        return once(Http::raw("application/json", Http::dump(Json{{"received", request.body().size()}})));
    });
    const auto noContent = [this](const QHttpServerRequest &, QHttpServerResponder &&responder) {
        if (m_delayMs == 0) {
            responder.write({{"Connection", "close"}}, QHttpServerResponder::StatusCode::NoContent);
            return;
        }
        // Shared ownership keeps the responder alive until the timer fires. The socket is watched
        // by a guarded pointer, since the client may leave during the wait; then nothing is
        // written. If the service is destroyed first, the timer's callback does not run.
        auto holder = std::make_shared<QHttpServerResponder>(std::move(responder));
        QPointer<QTcpSocket> socket(holder->socket());
        QTimer::singleShot(m_delayMs, this, [holder, socket] {
            if (socket && socket->state() == QAbstractSocket::ConnectedState)
                holder->write({{"Connection", "close"}}, QHttpServerResponder::StatusCode::NoContent);
        });
    };
    m_server.route("/generate_204", Method::Get | Method::Head, noContent);
    m_server.route("/", Method::Get,
                   [this] { return once(Http::raw("application/json", Http::dump(m_lookup))); });
    m_server.setMissingHandler([](const QHttpServerRequest &, QHttpServerResponder &&responder) {
        responder.write(Http::dump(Json{{"message", "Not found"}}),
                        {{"Content-Type", "application/json"}, {"Connection", "close"}},
                        QHttpServerResponder::StatusCode::NotFound);
    });
}

quint16 ExitService::listen(const QHostAddress &address, quint16 port)
{
    BodyLimits limits;
    // No route but the upload takes a body, so elsewhere a single declared byte is over the limit.
    limits.defaultBytes = 0;
    limits.byPathPrefix = {{"/__up", MaxUploadBytes}};
    const quint16 bound = RequestGate::listen(m_server, address, port, limits);
    // Built from the port that listen returned, not the one asked for. The address itself is added
    // only when it is not loopback, as the loopback names are already in the list.
    m_hosts = RequestGate::loopbackHosts(bound);
    if (!address.isLoopback())
        m_hosts.append(RequestGate::hostOf(address, bound));
    return bound;
}

// Answers nothing without a public address, for a kind other than "exit" or "home", and for an
// exit whose id the catalogue does not know. Members that are absent or not strings read as empty
// and end the same way.
std::optional<Json> ExitService::lookupFor(const Json &identity)
{
    const QString kind = Http::text(identity, "kind").value_or(QString());
    const QString address = Http::text(identity, "publicAddress").value_or(QString());
    if (address.isEmpty())
        return std::nullopt;
    if (kind == QLatin1String("exit")) {
        const Location *location = Catalogue::find(Http::text(identity, "id").value_or(QString()));
        if (!location)
            return std::nullopt;
        return Catalogue::lookupJson(*location, address);
    }
    if (kind == QLatin1String("home"))
        return Json{{"ip", address.toStdString()},
                    {"success", true},
                    {"type", "IPv4"},
                    {"country", "Your own network"},
                    {"connection", {{"org", "Direct connection"}, {"isp", "Direct connection"}}}};
    return std::nullopt;
}
