/*
 * Passes browser requests from Qt's HTTP server callback to a coroutine. Requests join m_queue;
 * next moves the front one into m_current, where it stays until it is answered or dropped. When
 * the queue is empty, next parks its handle in m_waiter, and a new request, the silence timer or
 * close wakes it through wakeWaiter. There is one waiter slot, so only one call of next may be
 * pending at a time.
 */
#include "core/services/security/loopback_listener.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtHttpServer/QAbstractHttpServer>
#include <QtHttpServer/QHttpServerRequest>
#include <QtHttpServer/QHttpServerResponder>

#include <stdexcept>

struct LoopbackListener::Pending
{
    Request request;
    QHttpServerResponder responder;
};

/// Hands every request, whatever its path, to the listener's queue; answering happens later.
class LoopbackHttpServer : public QAbstractHttpServer
{
public:
    explicit LoopbackHttpServer(LoopbackListener *owner)
        : m_owner(owner)
    {
    }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        m_owner->enqueue(LoopbackListener::Request{request.url().path(), request.query()},
                         makeResponder(request, socket));
        return true;
    }
    // Qt calls this only when handleRequest returns false, which it never does here.
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}

private:
    LoopbackListener *m_owner;
};

LoopbackListener::LoopbackListener()
    : m_server(std::make_unique<LoopbackHttpServer>(this))
{
    m_silence.setSingleShot(true);
    connect(&m_silence, &QTimer::timeout, this, [this] { wakeWaiter(true); });
    // Port 0 lets the system choose; listen returns the chosen port, or 0 when binding failed.
    m_port = m_server->listen(QHostAddress::LocalHost, 0);
    if (m_port == 0) {
        m_server.reset();
        throw std::runtime_error("Could not listen on the loopback interface");
    }
}

LoopbackListener::~LoopbackListener() { close(); }

void LoopbackListener::enqueue(Request request, QHttpServerResponder &&responder)
{
    m_queue.push_back(std::unique_ptr<Pending>(new Pending{std::move(request), std::move(responder)}));
    wakeWaiter(false);
}

void LoopbackListener::wakeWaiter(bool timedOut)
{
    if (!m_waiter)
        return;
    m_silence.stop();
    m_timedOut = timedOut;
    // The handle is cleared as the call is queued, so a second wake-up before the resume runs
    // finds no waiter and cannot resume the coroutine twice.
    QMetaObject::invokeMethod(
        this, [waiter = std::exchange(m_waiter, {})] { waiter.resume(); }, Qt::QueuedConnection);
}

QCoro::Task<LoopbackListener::Next> LoopbackListener::next(std::chrono::milliseconds silence)
{
    if (m_current)
        respond(404); // never leave a browser hanging on an unanswered request
    if (m_queue.empty() && m_server) {
        m_timedOut = false;
        m_silence.start(silence);
        co_await WaitAwaiter{this};
        // A request that arrives after the time-out fired but before this resume stays queued for
        // the following call.
        if (m_timedOut)
            co_return Next{Outcome::TimedOut, {}};
    }
    // Still empty without a time-out means closed: close empties the queue before it wakes the
    // waiter, and a call on a closed listener comes here without waiting.
    if (m_queue.empty())
        co_return Next{Outcome::Closed, {}};
    m_current = std::move(m_queue.front());
    m_queue.pop_front();
    co_return Next{Outcome::Received, m_current->request};
}

void LoopbackListener::respond(int status, const QByteArray &contentType, const QByteArray &body)
{
    if (!m_current)
        return;
    const auto code = QHttpServerResponder::StatusCode(status);
    // Without a content type the body argument is ignored: respond(404) sends an empty text/plain
    // answer.
    if (contentType.isEmpty())
        m_current->responder.write(QByteArray(), QByteArrayLiteral("text/plain"), code);
    else
        m_current->responder.write(body, contentType, code);
    m_current.reset();
}

void LoopbackListener::close()
{
    if (!m_server)
        return;
    // Requests still waiting are dropped with their connections.
    m_current.reset();
    m_queue.clear();
    // An answer already written (the page the browser shows) still goes out; then every connection is
    // dropped, whatever state it is in.
    auto drop = [](QTcpSocket *socket) {
        socket->flush();
        socket->abort();
    };
    for (QTcpServer *server : m_server->servers()) {
        server->close();
        for (QTcpSocket *socket : server->findChildren<QTcpSocket *>())
            drop(socket);
    }
    for (QTcpSocket *socket : m_server->findChildren<QTcpSocket *>())
        drop(socket);
    m_server.reset();
    wakeWaiter(false);
}
