/*
 * Turns the signals of a network reply into phase flags and restarts a single-shot timer on each
 * signal, so it expires only after a silence as long as the current phase's limit.
 */
#include "core/network/reply_watchdog.h"

#include <QNetworkReply>

ReplyWatchdog::ReplyWatchdog(QNetworkReply *reply, Timeouts timeouts, bool withBody)
    : m_timeouts(timeouts)
    , m_sent(!withBody)
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, reply, [this, reply] {
        // Set before abort(), which makes the reply emit finished(), so a handler of that signal
        // already reads timedOut() as true.
        m_timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::uploadProgress, &m_timer, [this](qint64 done, qint64 total) {
        // A report of zero bytes restarts the timer but leaves the connect limit in force.
        if (done > 0)
            m_moved = true;
        if (total > 0 && done >= total)
            m_sent = true;
        rearm();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &m_timer, [this] {
        m_moved = m_sent = m_heard = true;
        rearm();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &m_timer, [this] {
        m_moved = m_sent = m_heard = true;
        rearm();
    });
    rearm();
}

ReplyWatchdog::ReplyWatchdog(QNetworkReply *reply, std::chrono::milliseconds timeout, bool withBody)
    : ReplyWatchdog(reply, Timeouts{timeout, timeout, timeout}, withBody)
{
}

void ReplyWatchdog::rearm()
{
    m_timer.start(!m_moved ? m_timeouts.connect : (m_sent ? m_timeouts.receive : m_timeouts.send));
}
