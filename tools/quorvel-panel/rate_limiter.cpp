/*
 * Counts attempts in one hash from key to a list of times, oldest first. `allow` trims the expired
 * front of a key's list and then refuses or appends, `limited` makes the same count without
 * changing anything, and `prune` bounds the hash after an append. Callers must pass times that do
 * not go backwards, since the front is read as oldest and the back as newest.
 */
#include "rate_limiter.h"

RateLimiter::RateLimiter(int limit, int windowSeconds, int maxKeys)
    : m_limit(limit)
    , m_windowSeconds(windowSeconds)
    , m_maxKeys(maxKeys)
{
}

bool RateLimiter::allow(const QString &key, int *retryAfterSeconds, const QDateTime &now)
{
    QList<QDateTime> &attempts = m_attempts[key];
    const QDateTime windowStart = now.addSecs(-m_windowSeconds);
    while (!attempts.isEmpty() && attempts.constFirst() <= windowStart)
        attempts.removeFirst();
    // A refused attempt is not recorded, so retrying does not lengthen the wait. With a 60 second
    // window and the oldest attempt 50 seconds old, the answer is 10.
    if (attempts.size() >= m_limit) {
        if (retryAfterSeconds)
            *retryAfterSeconds =
                int(qMax<qint64>(1, now.secsTo(attempts.constFirst().addSecs(m_windowSeconds))));
        return false;
    }
    attempts.append(now);
    // Pruning may move or erase the list behind `attempts`, so that reference must not be used
    // afterwards.
    if (m_attempts.size() > m_maxKeys)
        prune(now);
    return true;
}

bool RateLimiter::limited(const QString &key, int *retryAfterSeconds, const QDateTime &now, int pending)
{
    const auto it = m_attempts.constFind(key);
    if (it == m_attempts.constEnd()) {
        // Without recorded attempts there is no expiry to wait for, hence the nominal one second.
        if (pending < m_limit)
            return false;
        if (retryAfterSeconds)
            *retryAfterSeconds = 1;
        return true;
    }
    const QDateTime windowStart = now.addSecs(-m_windowSeconds);
    int live = 0;
    QDateTime oldest;
    for (const QDateTime &attempt : *it) {
        if (attempt > windowStart) {
            if (live == 0)
                oldest = attempt;
            ++live;
        }
    }
    if (live + pending < m_limit)
        return false;
    if (retryAfterSeconds)
        *retryAfterSeconds =
            live == 0 ? 1 : int(qMax<qint64>(1, now.secsTo(oldest.addSecs(m_windowSeconds))));
    return true;
}

void RateLimiter::reset(const QString &key) { m_attempts.remove(key); }

void RateLimiter::prune(const QDateTime &now)
{
    const QDateTime windowStart = now.addSecs(-m_windowSeconds);
    for (auto it = m_attempts.begin(); it != m_attempts.end();) {
        if (it->isEmpty() || it->constLast() <= windowStart)
            it = m_attempts.erase(it);
        else
            ++it;
    }
    // Still full: drop the keys with the oldest last attempt, a bounded number of passes.
    while (m_attempts.size() > m_maxKeys) {
        // The first pass removed the empty lists, so `constLast` is valid here.
        auto oldest = m_attempts.begin();
        for (auto it = m_attempts.begin(); it != m_attempts.end(); ++it) {
            if (it->constLast() < oldest->constLast())
                oldest = it;
        }
        m_attempts.erase(oldest);
    }
}
