#include "panel_server.h"

#include "account_routes.h"
#include "auth_routes.h"
#include "billing_routes.h"
#include "catalogue_routes.h"
#include "pages.h"
#include "panel_clock.h"
#include "request_gate.h"
#include "telemetry_routes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

PanelServer::PanelServer(const PanelConfig &config, ExitLab *lab, bool quiet, QObject *parent)
    : QObject(parent)
    , m_context(config, lab, quiet)
    , m_tunnels(m_context)
{
    m_labDescription = [] { return Json{{"running", false}}; };
}

PanelServer::~PanelServer() = default;

namespace {

/// Makes `directory` (created when missing) the owner's only. An existing directory that others can
/// open is tightened only when it is the panel's own (empty, or holding a panel database): a state
/// directory given by mistake, such as a home or /tmp, is refused rather than changed.
void makeOwnerOnly(const QString &directory)
{
    const QByteArray path = QFile::encodeName(directory);
    if (!QFileInfo::exists(directory)) {
        if (!QDir().mkpath(directory) || ::chmod(path.constData(), 0700) != 0)
            throw std::runtime_error("cannot create " + directory.toStdString());
        return;
    }
    struct stat status = {};
    if (::stat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        throw std::runtime_error(directory.toStdString() + " is not a directory");
    if ((status.st_mode & 0077) == 0)
        return;
    const QDir dir(directory);
    const bool ours = dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
                      || dir.exists(QStringLiteral("panel.sqlite"));
    if (!ours || status.st_uid != ::geteuid() || ::chmod(path.constData(), 0700) != 0)
        throw std::runtime_error(directory.toStdString()
                                 + " can be opened by others and is not a panel's own; give the panel a "
                                   "directory of its own");
}

} // namespace

void PanelServer::open()
{
    if (m_open)
        return;
    // The state holds password hashes, session digests and the exits' private keys: the owner's only.
    const QString directory = m_context.config().dataDirectory;
    makeOwnerOnly(directory);
    // A second panel on the same state would remove the first one's tunnels as stale: nothing is read
    // or changed before the lock is held. A lock left by a killed panel is taken over.
    auto lock = std::make_unique<QLockFile>(QDir(directory).filePath(QStringLiteral("panel.lock")));
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        qint64 pid = 0;
        QString host, application;
        lock->getLockInfo(&pid, &host, &application);
        throw std::runtime_error("another panel (process " + std::to_string(pid) + ") uses "
                                 + directory.toStdString());
    }
    m_lock = std::move(lock);
    m_context.db().open(directory);
    m_context.loadExitKeys();
    m_open = true;
}

quint16 PanelServer::start()
{
    open();
    m_tunnels.restorePeers();

    RequestGate::install(m_server, [this] {
        RequestPolicy policy;
        policy.hosts = RequestGate::loopbackHosts(m_port);
        const QHostAddress &listen = m_context.config().listenAddress;
        if (!listen.isLoopback() && !listen.isNull() && listen != QHostAddress::Any
            && listen != QHostAddress::AnyIPv6)
            policy.hosts.append(RequestGate::hostOf(listen, m_port));
        // The address the pages and mailed links name, when the panel is reached through another.
        const QUrl publicUrl(m_context.config().publicUrl);
        if (publicUrl.isValid() && !publicUrl.host().isEmpty()) {
            QString host = publicUrl.host();
            if (QHostAddress literal;
                literal.setAddress(host) && literal.protocol() == QAbstractSocket::IPv6Protocol)
                host = QLatin1Char('[') + host + QLatin1Char(']');
            policy.hosts.append((host + QLatin1Char(':') + QString::number(publicUrl.port(80))).toLower());
        }
        policy.jsonPathPrefix = "/api/";
        return policy;
    });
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
    m_port = RequestGate::listen(m_server, m_context.config().listenAddress, m_context.config().port,
                                 BodyLimits());
    return m_port;
}
