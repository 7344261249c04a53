#include "panel_server.h"

#include "account_routes.h"
#include "auth_routes.h"
#include "billing_routes.h"
#include "catalogue_routes.h"
#include "pages.h"
#include "panel_clock.h"
#include "telemetry_routes.h"

#include <cstdio>

PanelServer::PanelServer(const PanelConfig &config, ExitLab *lab, bool quiet, QObject *parent)
    : QObject(parent)
    , m_context(config, lab, quiet)
    , m_tunnels(m_context)
{
    m_labDescription = [] { return Json{{"running", false}}; };
}

PanelServer::~PanelServer() = default;

void PanelServer::open()
{
    if (m_open)
        return;
    m_context.db().open(m_context.config().dataDirectory);
    m_context.loadExitKeys();
    m_open = true;
}

quint16 PanelServer::start()
{
    open();
    m_tunnels.restorePeers();

    AuthRoutes::install(m_server, m_context);
    AccountRoutes::install(m_server, m_context);
    CatalogueRoutes::install(m_server, m_context);
    m_tunnels.install(m_server);
    BillingRoutes::install(m_server, m_context);
    TelemetryRoutes::install(m_server, m_context);
    Pages::install(m_server, m_context, [this] { return m_labDescription(); });
    m_server.setMissingHandler([](const QHttpServerRequest &, QHttpServerResponder &&responder) {
        responder.write(
            Http::dump(Json{{"message", "There is no such page or call."}, {"code", "NOT_FOUND"}}),
            "application/json", QHttpServerResponder::StatusCode::NotFound);
    });

    m_reaper.setInterval(60 * 1000);
    connect(&m_reaper, &QTimer::timeout, this, [this] {
        try {
            if (const int ended = m_tunnels.reapIdle(); ended > 0)
                std::printf("quorvel-panel: ended %d quiet tunnel(s)\n", ended);
            // Ended sessions, codes and links are of no use to anyone.
            const QVariantList now = {PanelClock::nowText()};
            m_context.db().execute(QStringLiteral("DELETE FROM sessions WHERE expires_at < ?"), now);
            m_context.db().execute(QStringLiteral("DELETE FROM email_codes WHERE expires_at < ?"), now);
            m_context.db().execute(QStringLiteral("DELETE FROM reset_links WHERE expires_at < ?"), now);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "quorvel-panel: clean-up failed: %s\n", e.what());
        }
    });
    m_reaper.start();
    return m_server.listen(m_context.config().listenAddress, m_context.config().port);
}
