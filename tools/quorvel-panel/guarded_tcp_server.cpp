/*
 * Checks each HTTP request on the raw connection before QHttpServer reads it. Every accepted
 * socket gets a RequestFramer, whose first readyRead slot peeks at the new bytes, splits them into
 * heads and bodies and checks each head against BodyLimits. A second slot, connected once
 * QHttpServer has the socket, records how much was left unread, so that the next peek skips bytes
 * already seen. On a refusal the framer writes the answer itself and takes over the stream, and
 * QHttpServer gets no more of it.
 */
#include "guarded_tcp_server.h"

#include "http_util.h"

#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

// The first matching prefix wins, so a longer prefix must stand before a shorter one that also
// matches. It is a plain text match: "/up" would cover "/upload" too.
qint64 BodyLimits::limitFor(const QByteArray &path) const
{
    for (const auto &[prefix, bytes] : byPathPrefix) {
        if (path.startsWith(prefix))
            return bytes;
    }
    return defaultBytes;
}

namespace {

/// Follows one connection's byte stream request by request: the head of each is read (copied, never
/// taken from the socket) before QHttpServer sees it complete, and its body is skipped by its length.
class RequestFramer : public QObject
{
public:
    // The socket is the parent, so the framer lives exactly as long as the connection it watches.
    RequestFramer(QTcpSocket *socket, const BodyLimits &limits)
        : QObject(socket)
        , m_socket(socket)
        , m_limits(limits)
    {
        // Connected before QHttpServer takes the socket, so this runs first on every arrival.
        connect(socket, &QTcpSocket::readyRead, this, &RequestFramer::beforeServer);
    }

    /// Connected after QHttpServer's own reader: what it left unread is not new the next time.
    void arm() { connect(m_socket, &QTcpSocket::readyRead, this, &RequestFramer::afterServer); }

private:
    struct Refusal
    {
        QHttpServerResponse::StatusCode status;
        const char *code;
        const char *message;
    };

    // Peeking leaves the bytes in the socket for QHttpServer, whose slot runs after this one.
    void beforeServer()
    {
        if (m_refused) {
            // Read and dropped, so the client can finish sending and see the answer; bounded.
            m_drained += m_socket->readAll().size();
            if (m_drained > 8 * 1024 * 1024)
                m_socket->abort();
            return;
        }
        const qint64 available = m_socket->bytesAvailable();
        // Old unread bytes sit at the front of the buffer. If 100 were left last time and 40
        // arrive, 140 are available and only the last 40 are passed on; feeding the 100 again
        // would count them twice.
        const QByteArray fresh = m_socket->peek(available).mid(qsizetype(qMin(m_unread, available)));
        if (const std::optional<Refusal> refusal = feed(fresh))
            refuse(*refusal);
    }

    // After a refusal the socket has been emptied by this class, so nothing carries over.
    void afterServer() { m_unread = m_refused ? 0 : m_socket->bytesAvailable(); }

    // Walks the bytes with two states, inside a body (m_bodyLeft above 0) or collecting a head,
    // and keeps both across calls, so a request may arrive in pieces of any size. Several requests
    // in one piece are checked in turn.
    std::optional<Refusal> feed(QByteArray bytes)
    {
        while (!bytes.isEmpty()) {
            if (m_bodyLeft > 0) {
                // With a length of 10 and 4 bytes here, 6 remain for the next arrival; with 15
                // bytes, the last 5 start the next head.
                const qint64 skipped = qMin<qint64>(m_bodyLeft, bytes.size());
                m_bodyLeft -= skipped;
                bytes.remove(0, qsizetype(skipped));
                continue;
            }
            m_head += bytes;
            bytes.clear();
            // Empty lines between requests are allowed and carry nothing.
            while (m_head.startsWith("\r\n"))
                m_head.remove(0, 2);
            const qsizetype end = m_head.indexOf("\r\n\r\n");
            if (end < 0) {
                // Checked before the end is found too, or a client that never sends the blank line
                // could grow m_head without bound.
                if (m_head.size() > m_limits.headerBytes)
                    return Refusal{QHttpServerResponse::StatusCode::RequestHeaderFieldsTooLarge,
                                   "HEADERS_TOO_LARGE", "The request's headers are too long."};
                return std::nullopt;
            }
            const QByteArray head = m_head.left(end);
            // What follows the blank line goes round the loop again, as body or as next request,
            // depending on the length check() stores.
            bytes = m_head.mid(end + 4);
            m_head.clear();
            if (head.size() > m_limits.headerBytes)
                return Refusal{QHttpServerResponse::StatusCode::RequestHeaderFieldsTooLarge,
                               "HEADERS_TOO_LARGE", "The request's headers are too long."};
            if (std::optional<Refusal> refusal = check(head))
                return refusal;
        }
        return std::nullopt;
    }

    // Answers a refusal, or nothing after setting m_bodyLeft to the declared length, which feed()
    // relies on to find the next head.
    std::optional<Refusal> check(const QByteArray &head)
    {
        // Splitting at the line feed leaves a carriage return on each line, which the trimming
        // below takes off.
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> requestLine = lines.constFirst().trimmed().split(' ');
        if (requestLine.size() != 3)
            return Refusal{QHttpServerResponse::StatusCode::BadRequest, "BAD_REQUEST",
                           "The request line cannot be read."};
        const QByteArray path = requestLine.at(1).split('?').constFirst();
        std::optional<qint64> length;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray &line = lines.at(i);
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            // Refused whatever its value, because the framer finds a body's end by its length
            // alone.
            if (name == "transfer-encoding")
                return Refusal{QHttpServerResponse::StatusCode::LengthRequired, "LENGTH_REQUIRED",
                               "Send the body with a Content-Length."};
            if (name != "content-length")
                continue;
            bool ok = false;
            const qint64 value64 = value.toLongLong(&ok);
            // toLongLong also takes a sign, as in "+5", so digits are checked separately. Eighteen
            // of them always fit in 64 bits. Repeated headers with the same number pass.
            const bool digits =
                !value.isEmpty() && value.size() <= 18
                && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
            // Two lengths that differ would let the two readers of this stream part ways.
            if (!ok || !digits || (length && *length != value64))
                return Refusal{QHttpServerResponse::StatusCode::BadRequest, "BAD_REQUEST",
                               "The request's Content-Length cannot be read."};
            length = value64;
        }
        const qint64 limit = m_limits.limitFor(path);
        // A body of exactly the limit passes; a request without a length counts as having no body.
        if (length.value_or(0) > limit)
            return Refusal{QHttpServerResponse::StatusCode::PayloadTooLarge, "PAYLOAD_TOO_LARGE",
                           "The request body is too large."};
        m_bodyLeft = length.value_or(0);
        return std::nullopt;
    }

    // Emptying the socket here, inside the first slot, means QHttpServer's slot finds nothing to
    // read for this arrival. The flag makes later arrivals take the draining branch.
    void refuse(const Refusal &refusal)
    {
        m_refused = true;
        m_socket->readAll();
        const QByteArray body = Http::dump(Json{{"message", refusal.message}, {"code", refusal.code}});
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(int(refusal.status)) + ' '
                            + reasonPhrase(refusal.status) + "\r\nContent-Type: application/json\r\n"
                            + "Content-Length: " + QByteArray::number(body.size())
                            + "\r\nConnection: close\r\n\r\n" + body;
        m_socket->write(answer);
        // Once the answer is out, the sending half closes and the rest of the body is read and dropped
        // for a while, so the client reads the answer instead of a reset.
        connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
            if (m_socket->bytesToWrite() == 0)
                ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
        });
        // Ends a connection whose client keeps it open. With the socket as context, the timer
        // lapses if the socket is destroyed sooner.
        QTimer::singleShot(5000, m_socket, [socket = m_socket] { socket->abort(); });
    }

    static QByteArray reasonPhrase(QHttpServerResponse::StatusCode status)
    {
        switch (status) {
        case QHttpServerResponse::StatusCode::LengthRequired:
            return "Length Required";
        case QHttpServerResponse::StatusCode::PayloadTooLarge:
            return "Payload Too Large";
        case QHttpServerResponse::StatusCode::RequestHeaderFieldsTooLarge:
            return "Request Header Fields Too Large";
        default:
            return "Bad Request";
        }
    }

    QTcpSocket *m_socket;
    const BodyLimits m_limits;
    QByteArray m_head;
    // Body bytes of the current request still to come; 0 means a head is being collected.
    qint64 m_bodyLeft = 0;
    qint64 m_unread = 0;
    qint64 m_drained = 0;
    bool m_refused = false;
};

} // namespace

GuardedTcpServer::GuardedTcpServer(BodyLimits limits, QObject *parent)
    : QTcpServer(parent)
    , m_limits(std::move(limits))
{
}

// Slots run in the order they were connected, so after bind this one runs behind QHttpServer's and
// each arm() lands behind its reader. Calling it again does nothing.
void GuardedTcpServer::armAfterBind()
{
    if (m_armed)
        return;
    m_armed = true;
    connect(this, &QTcpServer::newConnection, this, [this] {
        // A socket may be gone before this runs, and its framer with it; the guarded pointer is
        // then null. The cast holds because incomingConnection() appends nothing but
        // RequestFramers.
        for (const QPointer<QObject> &framer : std::as_const(m_unarmed)) {
            if (framer)
                static_cast<RequestFramer *>(framer.data())->arm();
        }
        m_unarmed.clear();
    });
}

void GuardedTcpServer::incomingConnection(qintptr socketDescriptor)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        // The socket did not take over the descriptor, so it is closed by hand or it would leak.
        delete socket;
        ::close(int(socketDescriptor));
        return;
    }
    // The framer has to exist before the socket is queued, so that its readyRead slot is connected
    // ahead of QHttpServer's.
    m_unarmed.append(new RequestFramer(socket, m_limits));
    addPendingConnection(socket);
}
