#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrlQuery>

#include <chrono>
#include <coroutine>
#include <deque>
#include <memory>

class QHttpServerResponder;
class LoopbackHttpServer;

/// A short-lived HTTP listener on 127.0.0.1 that receives a browser's answer (a challenge token, an
/// OAuth redirect) on a port the system assigns.
///
/// Requests are handed out strictly one at a time with `next`; each must be answered with `respond`
/// before the next is taken. `close` stops listening and drops every open connection; the destructor
/// closes too, so no path can leave the port open.
class LoopbackListener : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QString path;
        QUrlQuery query;
    };

    enum class Outcome {
        Received, ///< a request arrived; see `request`
        TimedOut, ///< nothing arrived within the silence limit
        Closed,   ///< the listener was closed while waiting
    };

    struct Next
    {
        Outcome outcome = Outcome::Closed;
        Request request;
    };

    /// Binds to 127.0.0.1 on a system-assigned port. Throws `std::runtime_error` when it cannot.
    LoopbackListener();
    ~LoopbackListener() override;

    quint16 port() const { return m_port; }
    bool isOpen() const { return m_server != nullptr; }

    /// The next request in arrival order. Waits at most `silence` for one to arrive; the limit runs
    /// anew for every call, so each request restarts it.
    QCoro::Task<Next> next(std::chrono::milliseconds silence);

    /// Answers the request `next` handed out last.
    void respond(int status, const QByteArray &contentType = {}, const QByteArray &body = {});

    /// Stops listening and drops open connections. Safe to call more than once.
    void close();

private:
    friend class LoopbackHttpServer;
    struct Pending;
    struct WaitAwaiter
    {
        LoopbackListener *self;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) noexcept { self->m_waiter = h; }
        void await_resume() const noexcept {}
    };
    void enqueue(Request request, QHttpServerResponder &&responder);
    /// Resumes a waiting `next` once, from the event loop (never from inside the server's own callback).
    void wakeWaiter(bool timedOut);

    std::unique_ptr<LoopbackHttpServer> m_server;
    quint16 m_port = 0;
    std::deque<std::unique_ptr<Pending>> m_queue;
    std::unique_ptr<Pending> m_current;
    std::coroutine_handle<> m_waiter;
    QTimer m_silence;
    bool m_timedOut = false;
};
