/*
 * Serves scripted HTTP answers from inside the test process. Each request is copied into a log
 * entry, announced, and then matched by method and path against the queued and standing scripts.
 * The chosen reply is written at once or from a timer, so the event loop must keep running for
 * requests to arrive and delayed answers to leave. Replies are held by value, which keeps a
 * pending one independent of later script changes.
 */
#include "support/fake_panel.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

namespace {

// Upper-casing lets "get" and "GET" share one script, while the path stays case-sensitive.
QString key(const QString &method, const QString &path) { return method.toUpper() + QLatin1Char(' ') + path; }

QString methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return QStringLiteral("GET");
    case QHttpServerRequest::Method::Put:
        return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete:
        return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Post:
        return QStringLiteral("POST");
    case QHttpServerRequest::Method::Head:
        return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Options:
        return QStringLiteral("OPTIONS");
    case QHttpServerRequest::Method::Patch:
        return QStringLiteral("PATCH");
    default:
        return QStringLiteral("UNKNOWN");
    }
}

// Writes in wire order: status line, headers, body. The length is computed here, so scripts need
// not give it: a 12-byte body is announced as 12 for GET, but as 0 with no body for HEAD.
void writeReply(QHttpServerResponder &responder, const QString &method, const FakeReply &reply)
{
    const bool head = method == QLatin1String("HEAD");
    responder.writeStatusLine(QHttpServerResponder::StatusCode(reply.status));
    for (const auto &[name, value] : reply.headers)
        responder.writeHeader(name, value);
    responder.writeHeader("Content-Length", QByteArray::number(head ? 0 : reply.body.size()));
    responder.writeBody(head ? QByteArray() : reply.body);
}

} // namespace

FakeReply FakeReply::json(int status, const Json &body, HttpHeaders headers)
{
    FakeReply reply;
    reply.status = status;
    reply.headers = std::move(headers);
    Headers::set(reply.headers, "Content-Type", "application/json");
    reply.body = QByteArray::fromStdString(body.dump());
    return reply;
}

FakeReply FakeReply::text(int status, const QByteArray &body, HttpHeaders headers)
{
    FakeReply reply;
    reply.status = status;
    reply.headers = std::move(headers);
    Headers::set(reply.headers, "Content-Type", "text/plain");
    reply.body = body;
    return reply;
}

FakeReply &FakeReply::withHeader(const QByteArray &name, const QByteArray &value)
{
    Headers::set(headers, name, value);
    return *this;
}

// Returns a reference, possibly to a temporary as in `json(...).after(...)`; the result must be
// copied within the same expression, as passing it by value to `on` does.
FakeReply &FakeReply::after(int milliseconds)
{
    delayMs = milliseconds;
    return *this;
}

Json FakeRequest::json() const
{
    // The final false turns parse exceptions off, so a malformed body cannot throw into a handler.
    return Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
}

FakePanel::FakePanel()
    : FakePanel(QHostAddress(QHostAddress::LocalHost))
{
}

FakePanel::FakePanel(const QHostAddress &address)
    : m_address(address)
{
    // Port 0 asks the system for a free port. A result of 0 means listening failed, and the
    // process aborts because no test could reach the panel.
    m_port = listen(address, 0);
    if (m_port == 0)
        qFatal("FakePanel: cannot listen on %s", qPrintable(address.toString()));
}

FakePanel::~FakePanel() = default;

QString FakePanel::baseUrl() const
{
    // An IPv6 host needs brackets to keep its colons apart from the port's: `::1` becomes `[::1]`.
    const QString host = m_address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + m_address.toString() + QLatin1Char(']')
                             : m_address.toString();
    return QStringLiteral("http://%1:%2").arg(host).arg(m_port);
}

void FakePanel::on(const QString &method, const QString &path, FakeReply reply)
{
    // Wraps the fixed reply in a handler that returns a fresh copy per request, so both overloads
    // share one table.
    on(method, path, [reply](const FakeRequest &) { return reply; });
}

void FakePanel::on(const QString &method, const QString &path, Handler handler)
{
    m_standing[key(method, path)] = std::move(handler);
}

void FakePanel::enqueue(const QString &method, const QString &path, FakeReply reply)
{
    m_queued[key(method, path)].append(std::move(reply));
}

QList<FakeRequest> FakePanel::requests(const QString &method, const QString &path) const
{
    QList<FakeRequest> out;
    for (const FakeRequest &r : m_requests)
        if (r.method == method.toUpper() && r.path == path)
            out.append(r);
    return out;
}

bool FakePanel::waitForRequests(int n, int timeoutMs) const
{
    // Counts the whole log since the last `reset`, not new arrivals: with 2 already logged,
    // waiting for one more means passing 3.
    return QTest::qWaitFor([&] { return m_requests.size() >= n; }, timeoutMs);
}

void FakePanel::reset()
{
    // The server keeps its port, and a delayed reply already scheduled is still sent, since its
    // timer owns a copy.
    m_requests.clear();
    m_standing.clear();
    m_queued.clear();
}

// With a 500 enqueued and a standing 200, the first request gets 500 and later ones 200. A used-up
// queue stays in the map as an empty list, hence the emptiness check before taking from it.
FakeReply FakePanel::answerFor(const FakeRequest &request)
{
    const QString k = key(request.method, request.path);
    if (auto queued = m_queued.find(k); queued != m_queued.end() && !queued->second.isEmpty())
        return queued->second.takeFirst();
    if (auto standing = m_standing.find(k); standing != m_standing.end())
        return standing->second(request);
    return FakeReply::json(404, Json{{"message", "No scripted answer"}});
}

bool FakePanel::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    FakeRequest logged;
    logged.method = methodName(request.method());
    // Keeping the encoding leaves `%2F` distinct from a real slash, so scripts must spell the path
    // as it is sent.
    logged.path = request.url().path(QUrl::FullyEncoded);
    logged.query = request.query();
    logged.headers = request.headers();
    logged.body = request.body();
    // Logged and signalled before the answer is chosen: a handler finds its own request in the
    // log, and a directly connected slot can still script the reply to it.
    m_requests.append(logged);
    Q_EMIT requestReceived(logged);

    const FakeReply reply = answerFor(logged);
    if (reply.delayMs <= 0) {
        respond(request, socket, logged, reply);
        return true;
    }
    // The responder may only be made while the request is at hand; it is kept until the delay ends. A
    // client that gave up meanwhile has closed the socket, and nothing is written then.
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    // Becomes null if the socket is deleted during the delay, so the timer never touches a
    // dangling pointer.
    QPointer<QTcpSocket> guard(socket);
    // With the panel as context, destroying it cancels the pending answer. Method and reply are
    // captured by value because this call's locals are gone when the timer fires.
    QTimer::singleShot(reply.delayMs, this, [responder, guard, reply, method = logged.method]() mutable {
        if (!guard || guard->state() != QAbstractSocket::ConnectedState)
            return;
        writeReply(*responder, method, reply);
    });
    // True marks the request as taken although nothing has been written yet.
    return true;
}

void FakePanel::respond(const QHttpServerRequest &request, QTcpSocket *socket, const FakeRequest &logged,
                        const FakeReply &reply)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    writeReply(responder, logged.method, reply);
}

void FakePanel::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}
