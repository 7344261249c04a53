#pragma once

#include <QtGlobal>

/// Paces the offer of premium after a successful free connection. Every registered connection on this
/// installation is counted in the store under "freeConnectCount" (never reset); the offer is made at
/// the 2nd, 5th, 8th … connection, and at most once per run of the client.
class UpsellPolicy
{
public:
    /// The process's policy (its "offered this run" flag starts false).
    static UpsellPolicy &instance();

    /// A policy of its own (tests); it shares the counter in the store.
    UpsellPolicy() = default;

    /// Counts one connection (the store write is started, not awaited) and answers whether to offer the
    /// post-connect sheet now: only for an eligible connection, when nothing was offered yet in this run
    /// and the new count n is 2, 5, 8, … (n ≥ 2 and n − 2 divisible by 3). Answering true marks the
    /// offer as made for this run.
    bool registerConnect(bool eligible);

    /// Whether the offer was made during this run.
    bool offered() const { return m_offered; }

    /// The stored counter: 0 when missing or not an integer.
    static qint64 connectCount();

private:
    bool m_offered = false;
};
