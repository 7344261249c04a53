#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

/// Counts attempts per key in a sliding window, in memory (a restart forgets them). The number of keys
/// is bounded: when full, the keys whose attempts have all expired go first, then the oldest.
class RateLimiter
{
public:
    RateLimiter(int limit, int windowSeconds, int maxKeys = 10000);

    /// Whether one more attempt for `key` is allowed now; when it is, the attempt is counted.
    /// When not, `retryAfterSeconds` says when the oldest counted attempt leaves the window.
    bool allow(const QString &key, int *retryAfterSeconds = nullptr,
               const QDateTime &now = QDateTime::currentDateTimeUtc());
    /// Whether `key` is at its limit now, with `pending` attempts under way added, without counting
    /// anything.
    bool limited(const QString &key, int *retryAfterSeconds = nullptr,
                 const QDateTime &now = QDateTime::currentDateTimeUtc(), int pending = 0);
    /// Forgets `key` (a successful sign-in clears its failures).
    void reset(const QString &key);

private:
    void prune(const QDateTime &now);

    int m_limit;
    int m_windowSeconds;
    int m_maxKeys;
    QHash<QString, QList<QDateTime>> m_attempts;
};
