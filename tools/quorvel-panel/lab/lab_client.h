#pragma once

#include "http_util.h"
#include "lab/exit_lab.h"

#include <QList>
#include <QProcess>
#include <QString>

/// The panel's side of the exit lab: starts the lab keeper (directly when the panel is root, else
/// through `sudo -n`), or takes one that `scripts/run` started as root, and asks it, one request at a
/// time, for peers and counters. Each request waits at most a few seconds for its answer; a keeper that
/// stops answering counts as a lab that is gone.
class LabClient : public ExitLab
{
public:
    struct Exit
    {
        QString code;
        QString privateKey;
    };

    LabClient() = default;
    ~LabClient() override;

    /// Builds the lab; answers false with one line saying why not (no root rights, a tool missing…).
    bool start(const QString &program, const QString &prefix, quint16 servicePort, const QList<Exit> &exits,
               QString &reason);
    /// Builds the lab with a keeper that is already running, read from `fromKeeper` and written to on
    /// `toKeeper` (both are taken over and closed by `stop`).
    bool attach(int fromKeeper, int toKeeper, const QList<Exit> &exits, QString &reason);
    /// Removes the leftovers a killed keeper with `prefix` recorded, through a keeper started in its
    /// clean-up mode (as `start` starts one). Answers false with the reason when it could not run.
    static bool cleanLeftovers(const QString &program, const QString &prefix, QString &reason);
    /// Removes the lab: closes the keeper's input, which makes it tear everything down, and waits for it.
    void stop();

    bool running() const override;
    bool addPeer(const QString &exitCode, const QString &publicKey, const QString &address,
                 QString *error) override;
    bool removePeer(const QString &exitCode, const QString &publicKey) override;
    std::optional<PeerStats> peerStats(const QString &exitCode, const QString &publicKey) override;

    /// Whether the kernel delays the exits' links itself (netem), rather than their services.
    bool netem() const { return m_netem; }
    /// The host's address as the lookup reports it without a tunnel.
    QString hostAddress() const { return m_hostAddress; }

private:
    bool up(const QList<Exit> &exits, QString &reason);
    std::optional<Json> call(const Json &request, int timeoutMs);
    void closeChannels();

    QProcess m_keeper;
    /// The keeper's output and input: one end of a socket pair for a keeper started here, or the two
    /// pipes of one that was handed over.
    int m_from = -1;
    int m_to = -1;
    QByteArray m_buffer;
    bool m_running = false;
    bool m_netem = false;
    QString m_hostAddress;
};
