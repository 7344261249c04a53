#pragma once

#include <QString>

#include <optional>

/// What the panel needs of the exit lab: peers on an exit's WireGuard server, and their counters.
/// `LabClient` drives the real lab; tests hand a recording double.
class ExitLab
{
public:
    struct PeerStats
    {
        qint64 rxBytes = 0;
        qint64 txBytes = 0;
        /// Seconds since the epoch of the last handshake; 0 when there was none.
        qint64 latestHandshake = 0;
    };

    virtual ~ExitLab() = default;
    /// Whether tunnels can be provisioned at all.
    virtual bool running() const = 0;
    /// Lets `publicKey` use `address` (x.x.x.x, a /32) on the exit with the short code `exitCode`.
    virtual bool addPeer(const QString &exitCode, const QString &publicKey, const QString &address,
                         QString *error) = 0;
    /// Removes the peer (nothing happens when it is not there).
    virtual bool removePeer(const QString &exitCode, const QString &publicKey) = 0;
    /// The peer's counters as the exit sees them.
    virtual std::optional<PeerStats> peerStats(const QString &exitCode, const QString &publicKey) = 0;
};
