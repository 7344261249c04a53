// quorvel-panel: the local panel, the root keeper of its exit lab, or one exit's outside services,
// by the command line (see --help).

#include "catalogue.h"
#include "database.h"
#include "lab/exit_service.h"
#include "lab/lab_client.h"
#include "lab/lab_keeper.h"
#include "lab/lab_layout.h"
#include "panel_config.h"
#include "panel_crypto.h"
#include "panel_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QSocketNotifier>

#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace {

// The signal handler writes to [1] and the event loop watches [0], which carries a signal into
// ordinary code.
int g_signalPipe[2] = {-1, -1};

void onQuitSignal(int)
{
    // A handler may call only async-signal-safe functions: write() is one,
    // QCoreApplication::quit() is not. The byte's value carries nothing; its arrival makes the
    // other end readable.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

/// SIGINT and SIGTERM end the event loop, so the lab is removed on the way out.
void quitOnSignals(QCoreApplication &app)
{
    // The pair must exist before the handlers that write to it. If it cannot be made, no handler
    // is installed and both signals keep their default action of ending the process.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] { app.quit(); });
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // System calls that can be restarted go on after the handler instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

QString ownAddress()
{
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback()
            && !address.isLinkLocal())
            return address.toString();
    }
    return QStringLiteral("127.0.0.1");
}

/// Run as root inside an exit's namespace by the keeper, the services give up root before they read a
/// single request: they need none (their port is above 1024) and talk to anyone on the lab's network.
bool dropRoot()
{
    // Started without root there is nothing to give up, so this counts as success.
    if (::geteuid() != 0)
        return true;
    const passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        return false;
    // Not every system has a nogroup group; the primary group of nobody stands in for it.
    const group *nogroup = ::getgrnam("nogroup");
    const gid_t gid = nogroup ? nogroup->gr_gid : nobody->pw_gid;
    // The order matters: clearing the supplementary groups and changing the group both need root,
    // so the user changes last. For root, setuid() replaces the real, effective and saved ids, and
    // the final setuid(0) must fail, which proves that there is no way back. The && chain stops at
    // the first failure, and the caller then refuses to serve.
    return ::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(nobody->pw_uid) == 0
           && ::setuid(0) != 0;
}

// Goes from checks to service in a fixed order: identity, ready file, giving up root, listening,
// reporting ready, event loop. Returns 2 for an unusable identity and 1 when the system refuses a
// step.
int runExitService(const PanelConfig &config)
{
    const Json identity = Http::parse(config.serviceIdentity.toUtf8()).value_or(Json());
    const std::optional<Json> lookup = ExitService::lookupFor(identity);
    if (!lookup) {
        std::fprintf(stderr, "quorvel-panel: --identity is not an exit of the lab\n");
        return 2;
    }
    int delay = 0;
    // Only an integer is taken, clamped to 0–5000: 7000 becomes 5000 and -20 becomes 0, while a
    // missing value or 2.5 leaves 0. Clamping happens in 64 bits, before the narrowing to int.
    if (const auto it = identity.find("delayMs"); it != identity.end() && it->is_number_integer())
        delay = int(qBound(qint64(0), it->get<qint64>(), qint64(5000)));
    // The ready file lives in the keeper's root-owned directory: opened before root is given up.
    QFile ready(config.readyFile);
    if (!config.readyFile.isEmpty() && !ready.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "quorvel-panel: cannot write %s\n", qPrintable(config.readyFile));
        return 1;
    }
    if (!dropRoot()) {
        std::fprintf(stderr, "quorvel-panel: cannot give up root for the exit's services\n");
        return 1;
    }
    ExitService service(*lookup, delay);
    if (service.listen(config.listenAddress, config.servicePort) == 0) {
        std::fprintf(stderr, "quorvel-panel: cannot listen on %s:%u\n",
                     qPrintable(config.listenAddress.toString()), unsigned(config.servicePort));
        return 1;
    }
    // Opening already created the file, so its existence alone says nothing; the line is written
    // only once the service listens. Closing flushes it, since exec() does not return while the
    // service runs.
    if (ready.isOpen()) {
        ready.write("ready\n");
        ready.close();
    }
    return QCoreApplication::exec();
}

// The exits come from the catalogue, so they are listed even when no lab is up; "running" tells
// the two cases apart.
Json describeLab(const PanelConfig &config, const LabClient &lab)
{
    Json exits = Json::array();
    for (const Location &location : Catalogue::locations())
        exits.push_back(Json{
            {"id", location.id.toStdString()},
            {"namespace", LabLayout::namespaceName(config.labPrefix, location.code).toStdString()},
            {"wireGuardLink", LabLayout::wireGuardLink(config.labPrefix, location.code).toStdString()},
            {"publicAddress", LabLayout::exitAddress(location).toStdString()},
            {"endpoint", LabLayout::endpoint(location).toStdString()},
            {"tunnelNetwork",
             (LabLayout::tunnelNetworkBase(location) + QStringLiteral(".0/24")).toStdString()},
            {"rateMbit", location.rateMbit},
            {"latencyMs", location.latencyMs},
            {"premium", location.premium},
        });
    return Json{{"running", lab.running()},
                {"netem", lab.netem()},
                {"serviceAddress", LabLayout::ServiceAddress},
                {"servicePort", config.servicePort},
                {"hostAddress", lab.hostAddress().toStdString()},
                {"home", LabLayout::namespaceName(config.labPrefix, QStringLiteral("home")).toStdString()},
                {"exits", exits}};
}

// Settles the lab first, then opens the panel's port, then waits in the event loop until a signal
// ends it. The lab is declared before the server, so it is destroyed after it and the server's
// pointer and the description callback stay valid for the server's whole life.
int runPanel(QCoreApplication &app, const PanelConfig &config)
{
    QElapsedTimer clock;
    clock.start();
    quitOnSignals(app);

    LabClient lab;
    PanelServer server(config, &lab);
    server.setLabDescription([&config, &lab] { return describeLab(config, lab); });
    std::unique_ptr<ExitService> localServices;
    try {
        // Comes before the lab because the exits' private keys are read from the server's context
        // below.
        server.open();
        QString reason = QStringLiteral("turned off with --lab off");
        bool labUp = false;
        const QString program = QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath();
        if (config.lab != PanelConfig::Lab::Off) {
            QList<LabClient::Exit> exits;
            for (const Location &location : Catalogue::locations())
                exits.append({location.code, server.context().exitPrivateKey(location.code)});
            // A non-negative descriptor means that a keeper is already connected, so the panel
            // attaches to it; otherwise it starts one itself. Either way a failure replaces the
            // preset reason, which is printed below.
            labUp = config.labFromKeeper >= 0
                        ? lab.attach(config.labFromKeeper, config.labToKeeper, exits, reason)
                        : lab.start(program, config.labPrefix, config.servicePort, exits, reason);
        } else if (QFileInfo::exists(LabKeeper::stateFile(config.labPrefix))) {
            // A keeper that was killed left its record behind: what it made goes now, not at the next
            // run that happens to build a lab.
            QString why;
            // Failing to clean up does not stop the panel; it prints the command to run by hand
            // and goes on.
            if (LabClient::cleanLeftovers(program, config.labPrefix, why))
                std::printf("quorvel-panel: removed what a stopped exit lab left behind\n");
            else
                std::fprintf(
                    stderr,
                    "quorvel-panel: a stopped exit lab left namespaces and links behind (%s); remove "
                    "them with: sudo %s --lab-keeper --lab-prefix %s --clean\n",
                    qPrintable(why), qPrintable(program), qPrintable(config.labPrefix));
        }
        if (!labUp) {
            // Only the Required setting makes a missing lab fatal. Otherwise the panel goes on
            // without it, with the services started below.
            if (config.lab == PanelConfig::Lab::Required) {
                std::fprintf(stderr, "quorvel-panel: the exit lab is required but cannot run: %s\n",
                             qPrintable(reason));
                return 1;
            }
            std::printf(
                "quorvel-panel: no exit lab (%s), so connecting is off. The lab needs sudo for its keeper "
                "(scripts/run asks for it).\n",
                qPrintable(reason));
            // The outside services with the host's own view, on loopback instead of the lab's address.
            localServices = std::make_unique<ExitService>(
                *ExitService::lookupFor(
                    Json{{"kind", "home"}, {"publicAddress", ownAddress().toStdString()}}),
                0);
            // Also not fatal: the panel still starts without these services.
            if (localServices->listen(QHostAddress(QHostAddress::LocalHost), config.servicePort) == 0)
                std::fprintf(stderr,
                             "quorvel-panel: cannot offer the speed test and lookup on 127.0.0.1:%u\n",
                             unsigned(config.servicePort));
        } else {
            std::printf("quorvel-panel: exit lab up: %lld locations on %s:%u%s\n",
                        qint64(Catalogue::locations().size()), LabLayout::ServiceAddress,
                        unsigned(config.servicePort),
                        lab.netem() ? "" : " (delays from the services: the kernel has no netem)");
        }
        // Listening starts only after the lab is settled, so no request arrives while it is being
        // built. On failure the lab that may be up is taken down before returning.
        if (server.start() == 0) {
            std::fprintf(stderr, "quorvel-panel: cannot listen on %s:%u (in use?)\n",
                         qPrintable(config.listenAddress.toString()), unsigned(config.port));
            lab.stop();
            return 1;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "quorvel-panel: cannot start: %s\n", e.what());
        lab.stop();
        return 1;
    }
    std::printf("quorvel-panel: ready at %s in %lld ms (state in %s; demo coupon DEMO50)\n",
                qPrintable(config.publicUrl), clock.elapsed(), qPrintable(config.dataDirectory));
    // Output to a pipe or file is buffered in blocks, so without the flush the ready line could
    // stay unseen while exec() runs.
    std::fflush(stdout);
    const int status = QCoreApplication::exec();
    // running() is asked before stop(), while the answer still tells whether there is a lab to
    // remove.
    std::printf("quorvel-panel: stopping%s\n", lab.running() ? "; removing the exit lab" : "");
    std::fflush(stdout);
    lab.stop();
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    // Comes first because the argument list, the program's path and the event loop all depend on
    // it.
    QCoreApplication app(argc, argv);
    PanelConfig config;
    QString error;
    bool help = false;
    if (!PanelConfig::parse(app.arguments(), config, error, help)) {
        // parse() returns false for a help request too, with the text to print in error. Help goes
        // to stdout with status 0, a bad command line to stderr with status 2.
        std::fprintf(help ? stdout : stderr, "%s\n", qPrintable(error));
        return help ? 0 : 2;
    }
    // Done before the mode is chosen, so the keeper and the exit services have it as well.
    if (!PanelCrypto::initialize()) {
        std::fprintf(stderr, "quorvel-panel: libsodium cannot be initialised\n");
        return 1;
    }
    switch (config.mode) {
    case PanelConfig::Mode::LabKeeper:
        return LabKeeper::run(config, QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath());
    case PanelConfig::Mode::ExitService:
        return runExitService(config);
    case PanelConfig::Mode::Panel:
        break;
    }
    return runPanel(app, config);
}
