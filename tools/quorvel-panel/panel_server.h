#pragma once

#include "panel_config.h"
#include "panel_context.h"
#include "tunnel_routes.h"

#include <QHttpServer>
#include <QLockFile>
#include <QObject>
#include <QTimer>

#include <memory>

class ExitLab;
class ExitService;

/// The panel: every route group on one HTTP server behind the request gate (Host, Origin, content type)
/// and the connection's body limits, the state in `PanelContext`, and the timer that ends tunnels whose
/// devices went quiet.
class PanelServer : public QObject
{
    Q_OBJECT

public:
    /// `lab` may be null (no lab); it must outlive the server. `quiet` keeps mailed codes off the console
    /// (tests read them from the outbox).
    PanelServer(const PanelConfig &config, ExitLab *lab, bool quiet = false, QObject *parent = nullptr);
    ~PanelServer() override;

    /// Takes the data directory's lock, then opens the database and loads the exits' keys; throws
    /// `DatabaseError` or `std::runtime_error` (also when another panel holds the directory, before
    /// anything in it is touched).
    void open();
    /// Opens when not open yet, puts the lab's peers back, and listens. Answers the port, or 0 when the
    /// address cannot be bound.
    quint16 start();
    /// The port the panel listens on; 0 before `start`.
    quint16 port() const { return m_port; }

    PanelContext &context() { return m_context; }
    TunnelRoutes &tunnels() { return m_tunnels; }

    /// What "/dev/lab" answers: whether the lab runs, its service address and port, and each exit.
    void setLabDescription(std::function<Json()> description) { m_labDescription = std::move(description); }

private:
    std::unique_ptr<QLockFile> m_lock;
    QHttpServer m_server;
    PanelContext m_context;
    TunnelRoutes m_tunnels;
    QTimer m_reaper;
    std::function<Json()> m_labDescription;
    bool m_open = false;
    quint16 m_port = 0;
};
