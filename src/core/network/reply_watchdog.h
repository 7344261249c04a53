#pragma once

#include <QTimer>

#include <chrono>

class QNetworkReply;

/// The connect, send and receive time-outs of one network reply, as one inactivity timer: it restarts
/// whenever bytes move either way and aborts the reply when nothing has moved for the time-out of the
/// phase the reply is in. Afterwards it tells whether it fired and what had happened by then, so the
/// caller can name the time-out.
///
/// Phases: connecting until the first byte moves either way (or the answer's headers arrive); then
/// sending while a body goes out; then receiving once the body is out (or was never there) or the answer
/// has begun. Lives on the stack of the request it guards, no longer than the reply.
class ReplyWatchdog
{
public:
    struct Timeouts
    {
        std::chrono::milliseconds connect;
        std::chrono::milliseconds send;
        std::chrono::milliseconds receive;
    };

    /// Starts watching `reply` at once; `withBody`: the request sends a body.
    ReplyWatchdog(QNetworkReply *reply, Timeouts timeouts, bool withBody);
    /// One time-out for every phase.
    ReplyWatchdog(QNetworkReply *reply, std::chrono::milliseconds timeout, bool withBody);
    ReplyWatchdog(const ReplyWatchdog &) = delete;
    ReplyWatchdog &operator=(const ReplyWatchdog &) = delete;

    /// Stops watching (the reply has finished).
    void stop() { m_timer.stop(); }

    /// It fired and aborted the reply.
    bool timedOut() const { return m_timedOut; }
    /// The body is out (or there was none), or the answer has begun.
    bool sent() const { return m_sent; }
    /// The answer has begun: its headers or its first bytes arrived.
    bool heard() const { return m_heard; }

private:
    void rearm();

    QTimer m_timer;
    Timeouts m_timeouts;
    bool m_timedOut = false;
    bool m_moved = false;
    bool m_sent;
    bool m_heard = false;
};
