/*
 * Runs as root and builds, serves and removes a network lab of namespaces joined to the host by
 * veth pairs. The main loop takes a lock for the prefix, reads JSON lines from standard input and
 * gives each one answer on standard output. Links, namespaces and sockets are written to a state
 * file before they are made, so removal works from that record even after a kill. Removal runs
 * before a build, after a failed one and at the end, whether a signal, the end of input or the
 * death of the owner caused it. Without the lock nothing is built or removed.
 */
#include "lab/lab_keeper.h"

#include "catalogue.h"
#include "http_util.h"
#include "lab/lab_layout.h"
#include "lab/system_command.h"
#include "panel_crypto.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QProcess>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>

namespace LabKeeper {

namespace {

// The handler only sets this flag, as little else is allowed in a signal handler; the loop in
// `run` sees it and does the removal in normal context.
volatile std::sig_atomic_t g_stop = 0;

void onSignal(int) { g_stop = 1; }

// Standard output carries the answers to the panel, so messages must go to standard error.
void log(const QString &line) { std::fprintf(stderr, "quorvel-lab: %s\n", qPrintable(line)); }

// The lab of one prefix and the record of what it made. The caller must be root and hold the
// prefix's lock before `build` or `removeAll`. A failed `build` undoes nothing itself: the caller
// then calls `removeAll`, which works on whatever part exists.
class Lab
{
public:
    // Only sets names and touches nothing on the host, so it may run without the lock. Prefix
    // "demo" gives the run directory "/run/quorvel-lab-demo".
    Lab(const PanelConfig &config, QString program)
        : m_prefix(config.labPrefix)
        , m_servicePort(config.servicePort)
        , m_program(std::move(program))
        , m_runDirectory(QStringLiteral("/run/quorvel-lab-") + config.labPrefix)
    {
    }

    QString prefix() const { return m_prefix; }

    /// Removes what this lab's record lists (a killed keeper's too): its processes (only those whose
    /// start time still matches, so a reused process id is left alone), its links, its namespaces with
    /// whatever runs inside them, its sockets and its run directory; then the record itself.
    void removeAll()
    {
        // Merges the file into the record in memory, so one call covers both this keeper's work
        // and that of a killed one.
        loadRecord();
        stopAll([this] {
            QList<pid_t> alive;
            for (const Json &process : m_record["processes"]) {
                const qint64 pid = process.value("pid", qint64(0));
                // Ids of 1 and below are left out: 1 is init, and `kill` takes 0 or a negative
                // number as a whole group of processes.
                if (pid > 1 && startTime(pid) == process.value("start", std::string()))
                    alive.append(pid_t(pid));
            }
            return alive;
        });
        // Catches programs that are in no record, such as children of the recorded ones. They must
        // end first, because deleting a namespace's name does not free it while a process still
        // runs inside.
        for (const Json &ns : m_record["namespaces"])
            stopProcessesIn(QString::fromStdString(ns.get<std::string>()));
        // Deleting one end of a veth pair deletes both, with their routes and shaping.
        const QStringList links = existingLinks();
        // A recorded link may never have been made, as the record is written first; only those
        // that exist are deleted.
        for (const Json &link : m_record["links"]) {
            const QString name = QString::fromStdString(link.get<std::string>());
            if (links.contains(name))
                runCommand(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("del"), name});
        }
        const QStringList namespaces = existingNamespaces();
        for (const Json &ns : m_record["namespaces"]) {
            const QString name = QString::fromStdString(ns.get<std::string>());
            if (namespaces.contains(name))
                runCommand(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("del"), name});
        }
        // These lie in the file system, which the namespaces share with the host, so they do not
        // vanish with a namespace.
        for (const Json &socket : m_record["sockets"])
            QFile::remove(QString::fromStdString(socket.get<std::string>()));
        QDir(m_runDirectory).removeRecursively();
        // The file goes last: a keeper killed anywhere above leaves the record, and the next one
        // can finish the removal. The emptied record in memory lets a later build start afresh.
        m_record = emptyRecord();
        QFile::remove(stateFile(m_prefix));
    }

    /// What stands in the lab's way on this host: links or namespaces with its prefix that it did not
    /// make (they would be someone else's), or a route into the lab's network other than the default
    /// route (the host already uses those addresses). Empty when nothing does.
    QString obstacle() const
    {
        // The dash is part of the match, so prefix "lab" does not claim "lab2-home". Names of an
        // earlier run of this lab would match too, which is why `run` calls `removeAll` before
        // `build`.
        const QString mine = m_prefix + QLatin1Char('-');
        for (const QString &name : existingLinks() + existingNamespaces()) {
            if (name.startsWith(mine))
                return QStringLiteral("%1 exists and was not made by this lab; choose another --lab-prefix")
                    .arg(name);
        }
        const QHostAddress lab(QStringLiteral("10.77.0.0"));
        // All tables are asked for, so routes used only by policy rules count as well; `-o` puts
        // each route on one line.
        const QString routes = QString::fromUtf8(
            runCommand(QStringLiteral("ip"),
                       {QStringLiteral("-o"), QStringLiteral("-4"), QStringLiteral("route"),
                        QStringLiteral("show"), QStringLiteral("table"), QStringLiteral("all")})
                .output);
        static const QStringList types = {QStringLiteral("unicast"),     QStringLiteral("local"),
                                          QStringLiteral("broadcast"),   QStringLiteral("multicast"),
                                          QStringLiteral("unreachable"), QStringLiteral("blackhole"),
                                          QStringLiteral("prohibit"),    QStringLiteral("throw"),
                                          QStringLiteral("nat"),         QStringLiteral("anycast")};
        for (const QString &line : routes.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (!fields.isEmpty() && types.contains(fields.constFirst()))
                fields.removeFirst();
            // The default route covers the lab's addresses too, but gives way to the more specific
            // routes the lab adds.
            if (fields.isEmpty() || fields.constFirst() == QLatin1String("default"))
                continue;
            const QPair<QHostAddress, int> subnet = QHostAddress::parseSubnet(
                fields.constFirst().contains(QLatin1Char('/')) ? fields.constFirst()
                                                               : fields.constFirst() + QStringLiteral("/32"));
            // A length of -1 marks a text that is no subnet.
            if (subnet.second < 0)
                continue;
            // Two prefixes overlap when the shorter one holds the other's network address.
            const bool overlaps =
                subnet.second <= 16 ? lab.isInSubnet(subnet) : subnet.first.isInSubnet(lab, 16);
            if (overlaps)
                return QStringLiteral("this computer already has a route into 10.77.0.0/16 (%1); the lab "
                                      "uses those addresses and will not replace it")
                    .arg(line.trimmed());
        }
        return {};
    }

    /// Builds the lab; answers an empty text or what failed.
    QString build(const Json &exits, bool &netem, QString &hostAddress)
    {
        // Checked before anything is made, so a missing tool gives a plain message instead of a
        // half-built lab.
        for (const char *tool : {"ip", "wg", "wireguard-go", "tc"}) {
            if (QStandardPaths_findExecutable(QString::fromLatin1(tool)).isEmpty())
                return QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool));
        }
        if (!QFile::exists(QStringLiteral("/dev/net/tun")))
            return QStringLiteral("/dev/net/tun is missing");
        // Must come before the first `record`: after a failed build the caller deletes everything
        // recorded, and a foreign link or namespace of the same name would go with it.
        if (const QString blocked = obstacle(); !blocked.isEmpty())
            return blocked;
        // The second directory is where wireguard-go puts its control sockets. `mkpath` also
        // succeeds when the directory is already there.
        if (!QDir().mkpath(m_runDirectory) || !QDir().mkpath(QStringLiteral("/var/run/wireguard")))
            return QStringLiteral("cannot create %1").arg(m_runDirectory);

        hostAddress = ownAddress();
        QString error;
        const QString home = LabLayout::namespaceName(m_prefix, QStringLiteral("home"));
        const QString homeHost = LabLayout::hostLink(m_prefix, QStringLiteral("home"));
        const QString homeInner = LabLayout::innerLink(m_prefix, QStringLiteral("home"));
        const QString service = QString::fromLatin1(LabLayout::ServiceAddress);
        // Recording the host's end of the link is enough, since the inner end disappears with it.
        record("namespaces", home.toStdString());
        record("links", homeHost.toStdString());
        // The order matters: the namespace must exist before the link's inner end is put into it,
        // and the route comes last because its gateway is reachable only once the host's end has
        // its address and is up. Each /30 holds just the two ends of one link.
        if (!(error = steps({
                  {QStringLiteral("netns"), QStringLiteral("add"), home},
                  {QStringLiteral("link"), QStringLiteral("add"), homeHost, QStringLiteral("type"),
                   QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), homeInner,
                   QStringLiteral("netns"), home},
                  {QStringLiteral("addr"), QStringLiteral("add"),
                   QString::fromLatin1(LabLayout::HomeHostAddress) + QStringLiteral("/30"),
                   QStringLiteral("dev"), homeHost},
                  {QStringLiteral("link"), QStringLiteral("set"), homeHost, QStringLiteral("up")},
                  {QStringLiteral("-n"), home, QStringLiteral("addr"), QStringLiteral("add"),
                   QString::fromLatin1(LabLayout::HomeAddress) + QStringLiteral("/30"), QStringLiteral("dev"),
                   homeInner},
                  {QStringLiteral("-n"), home, QStringLiteral("link"), QStringLiteral("set"),
                   QStringLiteral("lo"), QStringLiteral("up")},
                  {QStringLiteral("-n"), home, QStringLiteral("link"), QStringLiteral("set"), homeInner,
                   QStringLiteral("up")},
                  {QStringLiteral("-n"), home, QStringLiteral("addr"), QStringLiteral("add"),
                   service + QStringLiteral("/32"), QStringLiteral("dev"), QStringLiteral("lo")},
                  // Less specific than any tunnel's /32 for the service address, so a tunnel wins while up.
                  {QStringLiteral("route"), QStringLiteral("add"), QString::fromLatin1(LabLayout::HostRoute),
                   QStringLiteral("via"), QString::fromLatin1(LabLayout::HomeAddress), QStringLiteral("dev"),
                   homeHost},
              }))
                 .isEmpty())
            return error;
        // The home identity carries no delay; only exits stand for distance.
        Json homeIdentity = {{"kind", "home"}, {"publicAddress", hostAddress.toStdString()}};
        if (!(error = startService(home, QStringLiteral("home"), homeIdentity)).isEmpty())
            return error;

        // Assumed present until `shape` finds otherwise on the first link. `netemChecked` then
        // tells a kernel without netem from a later failure.
        netem = true;
        bool netemChecked = false;
        // The texts come from the panel and end up in names and arguments of commands run as root,
        // so the code must be in the catalogue and the key well formed before either is used. An
        // exit listed twice fails when its namespace is added again.
        for (const Json &exit : exits) {
            const QString code = Http::text(exit, "code").value_or(QString());
            const QString privateKey = Http::text(exit, "privateKey").value_or(QString());
            const Location *location = byCode(code);
            if (!location || !PanelCrypto::isWireGuardKey(privateKey))
                return QStringLiteral("the panel sent an exit that is not in the catalogue");
            if (!(error = buildExit(*location, privateKey, netem, netemChecked)).isEmpty())
                return error;
        }
        return {};
    }

    // Lets `publicKey` into the exit's WireGuard interface with one address. The /32 ties the peer
    // to that address alone; if another peer of the exit had it, WireGuard moves it to this one.
    // Returns an empty text on success.
    QString addPeer(const QString &code, const QString &publicKey, const QString &address)
    {
        const Location *location = byCode(code);
        // These checks keep foreign text out of a command run as root, and `isDeviceAddress` ties
        // the address to this particular exit.
        if (!location || !PanelCrypto::isWireGuardKey(publicKey)
            || !LabLayout::isDeviceAddress(*location, address))
            return QStringLiteral("refused: not an exit, key or address of this lab");
        const QStringList arguments = {QStringLiteral("netns"),
                                       QStringLiteral("exec"),
                                       LabLayout::namespaceName(m_prefix, code),
                                       QStringLiteral("wg"),
                                       QStringLiteral("set"),
                                       LabLayout::wireGuardLink(m_prefix, code),
                                       QStringLiteral("peer"),
                                       publicKey,
                                       QStringLiteral("allowed-ips"),
                                       address + QStringLiteral("/32")};
        const CommandResult result = runCommand(QStringLiteral("ip"), arguments);
        return result.ok() ? QString() : result.describe(QStringLiteral("ip"), arguments);
    }

    // Takes the peer out of the running interface, with the same checks as `addPeer` apart from
    // the address. Returns an empty text on success.
    QString removePeer(const QString &code, const QString &publicKey)
    {
        if (!byCode(code) || !PanelCrypto::isWireGuardKey(publicKey))
            return QStringLiteral("refused: not an exit or key of this lab");
        const QStringList arguments = {QStringLiteral("netns"),
                                       QStringLiteral("exec"),
                                       LabLayout::namespaceName(m_prefix, code),
                                       QStringLiteral("wg"),
                                       QStringLiteral("set"),
                                       LabLayout::wireGuardLink(m_prefix, code),
                                       QStringLiteral("peer"),
                                       publicKey,
                                       QStringLiteral("remove")};
        const CommandResult result = runCommand(QStringLiteral("ip"), arguments);
        return result.ok() ? QString() : result.describe(QStringLiteral("ip"), arguments);
    }

    // Reads the interface's dump and builds the complete answer for the panel, refusals included,
    // so `run` passes it on as it is.
    Json stats(const QString &code, const QString &publicKey)
    {
        if (!byCode(code) || !PanelCrypto::isWireGuardKey(publicKey))
            return Json{{"ok", false}, {"error", "refused: not an exit or key of this lab"}};
        const CommandResult result = runCommand(
            QStringLiteral("ip"),
            {QStringLiteral("netns"), QStringLiteral("exec"), LabLayout::namespaceName(m_prefix, code),
             QStringLiteral("wg"), QStringLiteral("show"), LabLayout::wireGuardLink(m_prefix, code),
             QStringLiteral("dump")});
        // Peer lines: key, preshared key, endpoint, allowed ips, latest handshake, rx, tx, keepalive.
        for (const QString &line :
             QString::fromUtf8(result.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            // The dump's first line describes the interface itself and has fewer fields, so the
            // size check skips it. A handshake time of 0 means there has been none yet.
            if (fields.size() >= 8 && fields.at(0) == publicKey)
                return Json{{"ok", true},
                            {"handshake", fields.at(4).toLongLong()},
                            {"rx", fields.at(5).toLongLong()},
                            {"tx", fields.at(6).toLongLong()}};
        }
        return Json{{"ok", false}, {"error", "no such peer"}};
    }

private:
    // Searches fixed system directories rather than PATH; `build` uses the result only to tell
    // whether the tool is there.
    static QString QStandardPaths_findExecutable(const QString &name)
    {
        for (const char *directory :
             {"/usr/sbin", "/usr/bin", "/sbin", "/bin", "/usr/local/sbin", "/usr/local/bin"}) {
            const QString path = QString::fromLatin1(directory) + QLatin1Char('/') + name;
            if (QFileInfo(path).isExecutable())
                return path;
        }
        return {};
    }

    // Null for a code outside the catalogue, which makes this the check on codes sent by the panel
    // as well as the lookup.
    static const Location *byCode(const QString &code)
    {
        for (const Location &location : Catalogue::locations()) {
            if (location.code == code)
                return &location;
        }
        return nullptr;
    }

    /// The host's own address as a lookup without the tunnel reports it: its first global IPv4
    /// address outside the lab, else the address the home namespace sees it by.
    static QString ownAddress()
    {
        const QHostAddress lab(QStringLiteral("10.77.0.0"));
        for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
            if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback()
                && !address.isInSubnet(lab, 16) && !address.isLinkLocal())
                return address.toString();
        }
        return QString::fromLatin1(LabLayout::HomeHostAddress);
    }

    static QStringList existingNamespaces()
    {
        QStringList names;
        const QString out = QString::fromUtf8(
            runCommand(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("list")}).output);
        // A line may read "demo-home (id: 0)"; only the first word is the name.
        for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            names.append(line.section(QLatin1Char(' '), 0, 0).trimmed());
        return names;
    }

    static QStringList existingLinks()
    {
        QStringList names;
        const QString out =
            QString::fromUtf8(runCommand(QStringLiteral("ip"), {QStringLiteral("-o"), QStringLiteral("link"),
                                                                QStringLiteral("show")})
                                  .output);
        for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList fields = line.split(QLatin1Char(':'));
            // From "3: demo-home@if2: <BROADCAST..." the second field is " demo-home@if2".
            // Trimming it and cutting at "@" leaves "demo-home", the form the record holds.
            if (fields.size() >= 2)
                names.append(fields.at(1).trimmed().section(QLatin1Char('@'), 0, 0));
        }
        return names;
    }

    /// The start time of process `pid` in clock ticks since boot (field 22 of its stat line): with the
    /// process id it names one process for good. Empty when there is no such process.
    static std::string startTime(qint64 pid)
    {
        QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray stat = file.readAll();
        // The command name (field 2) may hold spaces and parentheses: count from the last ")".
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        // The list begins after the command name, at field 3, so field 22 has index 22 - 3 = 19.
        return fields.size() > 19 ? fields.at(19).toStdString() : std::string();
    }

    // All four lists are present from the start, so loops over the record need no check for a
    // missing one.
    static Json emptyRecord()
    {
        return Json{{"namespaces", Json::array()},
                    {"links", Json::array()},
                    {"sockets", Json::array()},
                    {"processes", Json::array()}};
    }

    /// Takes in the record a killed keeper left (root's own file; anything malformed counts as empty).
    void loadRecord()
    {
        QFile file(stateFile(m_prefix));
        Json stored;
        // A file of 1 MiB or more is not read and counts as empty.
        if (file.open(QIODevice::ReadOnly) && file.size() < (1 << 20))
            stored = Http::parse(file.readAll()).value_or(Json());
        for (const char *kind : {"namespaces", "links", "sockets", "processes"}) {
            // Each kind is checked on its own, so one damaged list does not cost the others.
            if (!stored.is_object() || !stored.contains(kind) || !stored[kind].is_array())
                continue;
            for (const Json &item : stored[kind]) {
                // `rfind` with position 0 tests only the beginning: with prefix "demo",
                // "demo-home" passes and "my-demo-home" does not.
                const bool name =
                    item.is_string() && item.get<std::string>().rfind(m_prefix.toStdString() + "-", 0) == 0;
                // Sockets are full paths that `removeAll` deletes as root, so the directory is
                // part of the required beginning.
                const bool socket =
                    item.is_string() && std::string(kind) == "sockets"
                    && item.get<std::string>().rfind("/var/run/wireguard/" + m_prefix.toStdString() + "-", 0)
                           == 0;
                // A process has no name to check here. Only the types are tested, and the
                // comparison of start times in `removeAll` decides whether it is signalled.
                const bool process = item.is_object() && item.value("pid", Json()).is_number_integer()
                                     && item.value("start", Json()).is_string();
                // Only names with the lab's own prefix are taken from the file, whatever it says.
                if ((std::string(kind) == "processes" && process)
                    || (std::string(kind) == "sockets" && socket)
                    || (std::string(kind) != "processes" && std::string(kind) != "sockets" && name))
                    addRecord(kind, item);
            }
        }
    }

    // Adds an item once only, so loading the same file again or recording a name twice leaves the
    // list as it was.
    void addRecord(const char *kind, const Json &item)
    {
        Json &list = m_record[kind];
        if (std::find(list.begin(), list.end(), item) == list.end())
            list.push_back(item);
    }

    /// Adds `item` to the record and writes it out before the thing is made, so a keeper killed at any
    /// point leaves a record of everything it may have made.
    void record(const char *kind, const Json &item)
    {
        addRecord(kind, item);
        const QString path = stateFile(m_prefix);
        // Writes a second file and renames it over the record, so a reader or a keeper killed
        // midway finds either the old record or the new one, never half of one.
        QFile file(path + QStringLiteral(".new"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                    | QFile::ReadOther)
            || file.write(Http::dump(m_record) + '\n') <= 0 || !file.flush()) {
            // The build goes on: the record in memory is still complete, and this keeper's own
            // removal works from it.
            log(QStringLiteral("cannot write %1").arg(path));
            return;
        }
        file.close();
        ::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData());
    }

    /// Stops the processes `find` names: asks, waits at most two seconds, then forces.
    static void stopAll(const std::function<QList<pid_t>()> &find)
    {
        // `find` is asked again on each round, so processes that have ended drop out and the wait
        // stops early.
        QList<pid_t> running = find();
        for (pid_t pid : running)
            ::kill(pid, SIGTERM);
        // 20 rounds of 100 ms make the two seconds.
        for (int i = 0; i < 20 && !running.isEmpty(); ++i) {
            QThread::msleep(100);
            running = find();
        }
        for (pid_t pid : running)
            ::kill(pid, SIGKILL);
    }

    /// Stops every process in `ns`.
    static void stopProcessesIn(const QString &ns)
    {
        // When the namespace does not exist, no ids come back and nothing is signalled. Text that
        // is no number turns into 0 and is dropped by the test for more than 1.
        stopAll([&ns] {
            QList<pid_t> list;
            const QString out =
                QString::fromUtf8(runCommand(QStringLiteral("ip"),
                                             {QStringLiteral("netns"), QStringLiteral("pids"), ns}, {}, 5000)
                                      .output);
            for (const QString &pid : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                if (const int value = pid.trimmed().toInt(); value > 1)
                    list.append(pid_t(value));
            return list;
        });
    }

    // Runs `ip` with each list of arguments in order and stops at the first failure, naming the
    // command that failed. Earlier steps are not undone here; `removeAll` does that.
    QString steps(const QList<QStringList> &commands)
    {
        for (const QStringList &arguments : commands) {
            const CommandResult result = runCommand(QStringLiteral("ip"), arguments);
            if (!result.ok())
                return result.describe(QStringLiteral("ip"), arguments);
        }
        return {};
    }

    /// Starts one of the lab's own programs inside `ns`, output discarded, and keeps its process id.
    QString startDetached(const QString &ns, const QStringList &command)
    {
        QProcess process;
        process.setProgram(QStringLiteral("ip"));
        process.setArguments(QStringList{QStringLiteral("netns"), QStringLiteral("exec"), ns} + command);
        // An inherited standard input or output would be the channel to the panel: the program
        // could swallow requests or mix text into the answers. It would also hold the channel
        // open, and the panel takes the end of the output as the sign that the keeper is done.
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        // The id is known only after the start, so this one entry is written after the thing it
        // names. Until then `removeAll` can still find the program through its namespace, which is
        // recorded earlier.
        qint64 pid = 0;
        if (!process.startDetached(&pid))
            return QStringLiteral("cannot start %1 in %2").arg(command.constFirst(), ns);
        // "ip netns exec" replaces itself with the program, so this is the program's own process.
        record("processes", Json{{"pid", pid}, {"start", startTime(pid)}});
        return {};
    }

    // Looks for the path every 50 ms. Only its existence counts, not what it holds.
    static bool waitForFile(const QString &path, int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            if (QFileInfo::exists(path))
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    // Runs this same program in its service mode inside `ns` and waits until it reports ready.
    // `code` names only the ready file. On a timeout the program is left as it is and goes with
    // the rest in `removeAll`.
    QString startService(const QString &ns, const QString &code, const Json &identity)
    {
        const QString ready = m_runDirectory + QLatin1Char('/') + code + QStringLiteral(".ready");
        // A ready file from an earlier run would end the wait below before the new service
        // listens.
        QFile::remove(ready);
        const QString error = startDetached(
            ns, {m_program, QStringLiteral("--exit-service"), QStringLiteral("--listen"),
                 QString::fromLatin1(LabLayout::ServiceAddress), QStringLiteral("--service-port"),
                 QString::number(m_servicePort), QStringLiteral("--identity"),
                 QString::fromUtf8(Http::dump(identity)), QStringLiteral("--ready-file"), ready});
        if (!error.isEmpty())
            return error;
        return waitForFile(ready, 10000)
                   ? QString()
                   : QStringLiteral("the outside services of %1 did not start (port %2 taken?)")
                         .arg(ns)
                         .arg(m_servicePort);
    }

    /// tbf at the exit's rate on one side of its link, with netem's delay under it where the kernel has
    /// netem (found out on the first link).
    QString shape(const QStringList &where, const QString &link, const Location &location, bool &netem,
                  bool &netemChecked)
    {
        // `where` is empty for a link on the host, or "-n" and a namespace. `replace` works
        // whether or not the link already has a root qdisc. The handle "1:" is the one the netem
        // step names as its parent, so tbf has to be set first.
        const QStringList tbf =
            where
            + QStringList{
                QStringLiteral("qdisc"),   QStringLiteral("replace"),
                QStringLiteral("dev"),     link,
                QStringLiteral("root"),    QStringLiteral("handle"),
                QStringLiteral("1:"),      QStringLiteral("tbf"),
                QStringLiteral("rate"),    QString::number(location.rateMbit) + QStringLiteral("mbit"),
                QStringLiteral("burst"),   QStringLiteral("64kb"),
                QStringLiteral("latency"), QStringLiteral("200ms")};
        const CommandResult shaped = runCommand(QStringLiteral("tc"), tbf);
        if (!shaped.ok())
            return shaped.describe(QStringLiteral("tc"), tbf);
        // Once netem is known to be missing, later links get the rate limit alone.
        if (!netem)
            return {};
        // Each side of the link takes half: a latency of 80 ms becomes 40 ms on the way out and 40
        // ms on the way back, 80 ms for the round trip. Delayed packets wait in netem's queue and
        // are dropped beyond its limit, hence the large number.
        const QStringList delay =
            where
            + QStringList{QStringLiteral("qdisc"),
                          QStringLiteral("add"),
                          QStringLiteral("dev"),
                          link,
                          QStringLiteral("parent"),
                          QStringLiteral("1:1"),
                          QStringLiteral("handle"),
                          QStringLiteral("10:"),
                          QStringLiteral("netem"),
                          QStringLiteral("delay"),
                          QString::number(location.latencyMs / 2) + QStringLiteral("ms"),
                          QStringLiteral("limit"),
                          QStringLiteral("10000")};
        const CommandResult delayed = runCommand(QStringLiteral("tc"), delay);
        if (!delayed.ok()) {
            // If an earlier link took netem, the kernel has it, so this failure is a real one and
            // ends the build.
            if (netemChecked)
                return delayed.describe(QStringLiteral("tc"), delay);
            // The caller's variable changes too, so every later link skips netem and each exit's
            // service is given the delay instead.
            netem = false;
            log(QStringLiteral("the kernel has no netem: the exits' services add their delay themselves"));
        }
        netemChecked = true;
        return {};
    }

    // Builds one exit: namespace and link, WireGuard interface, rate and delay, then its services.
    // Each stage needs the one before. The first failure is returned and the parts already made
    // are left to `removeAll`.
    QString buildExit(const Location &location, const QString &privateKey, bool &netem, bool &netemChecked)
    {
        const QString ns = LabLayout::namespaceName(m_prefix, location.code);
        const QString hostLink = LabLayout::hostLink(m_prefix, location.code);
        const QString inner = LabLayout::innerLink(m_prefix, location.code);
        const QString wg = LabLayout::wireGuardLink(m_prefix, location.code);
        // All three names are recorded before the first command runs, the socket included,
        // although wireguard-go makes it only later.
        record("namespaces", ns.toStdString());
        record("links", hostLink.toStdString());
        record("sockets",
               (QStringLiteral("/var/run/wireguard/") + wg + QStringLiteral(".sock")).toStdString());
        QString error;
        // The service address is the same in every namespace without a clash, as each has its own
        // loopback. No host route to it is added here, unlike for the home side, so an exit's
        // services are reached through its tunnel.
        if (!(error = steps({
                  {QStringLiteral("netns"), QStringLiteral("add"), ns},
                  {QStringLiteral("link"), QStringLiteral("add"), hostLink, QStringLiteral("type"),
                   QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), inner,
                   QStringLiteral("netns"), ns},
                  {QStringLiteral("addr"), QStringLiteral("add"),
                   LabLayout::exitHostAddress(location) + QStringLiteral("/30"), QStringLiteral("dev"),
                   hostLink},
                  {QStringLiteral("link"), QStringLiteral("set"), hostLink, QStringLiteral("up")},
                  {QStringLiteral("-n"), ns, QStringLiteral("addr"), QStringLiteral("add"),
                   LabLayout::exitAddress(location) + QStringLiteral("/30"), QStringLiteral("dev"), inner},
                  {QStringLiteral("-n"), ns, QStringLiteral("link"), QStringLiteral("set"),
                   QStringLiteral("lo"), QStringLiteral("up")},
                  {QStringLiteral("-n"), ns, QStringLiteral("link"), QStringLiteral("set"), inner,
                   QStringLiteral("up")},
                  {QStringLiteral("-n"), ns, QStringLiteral("addr"), QStringLiteral("add"),
                   QString::fromLatin1(LabLayout::ServiceAddress) + QStringLiteral("/32"),
                   QStringLiteral("dev"), QStringLiteral("lo")},
              }))
                 .isEmpty())
            return error;

        // wireguard-go in the foreground, so its process is the one the lab stops.
        if (!(error = startDetached(ns, {QStringLiteral("wireguard-go"), QStringLiteral("-f"), wg}))
                 .isEmpty())
            return error;
        // `wg` talks to wireguard-go through this socket, so setting the key any earlier would
        // fail.
        if (!waitForFile(QStringLiteral("/var/run/wireguard/") + wg + QStringLiteral(".sock"), 10000))
            return QStringLiteral("wireguard-go did not come up in %1").arg(ns);
        // The private key goes through standard input, never on a command line.
        const QStringList setKey = {QStringLiteral("netns"),
                                    QStringLiteral("exec"),
                                    ns,
                                    QStringLiteral("wg"),
                                    QStringLiteral("set"),
                                    wg,
                                    QStringLiteral("private-key"),
                                    QStringLiteral("/dev/stdin"),
                                    QStringLiteral("listen-port"),
                                    QString::number(LabLayout::WireGuardPort)};
        if (const CommandResult keyed =
                runCommand(QStringLiteral("ip"), setKey, privateKey.toLatin1() + '\n');
            !keyed.ok())
            return keyed.describe(QStringLiteral("ip"), setKey);
        // The interface exists only since wireguard-go started, so its address could not be set
        // with the steps above. It comes up last, with key and port already in place.
        if (!(error = steps({
                  {QStringLiteral("-n"), ns, QStringLiteral("addr"), QStringLiteral("add"),
                   LabLayout::exitTunnelAddress(location) + QStringLiteral("/24"), QStringLiteral("dev"), wg},
                  {QStringLiteral("-n"), ns, QStringLiteral("link"), QStringLiteral("set"), wg,
                   QStringLiteral("up")},
              }))
                 .isEmpty())
            return error;

        // Download leaves the exit, upload leaves the host: both directions at the exit's rate.
        if (!(error = shape({QStringLiteral("-n"), ns}, inner, location, netem, netemChecked)).isEmpty()
            || !(error = shape({}, hostLink, location, netem, netemChecked)).isEmpty())
            return error;

        // `shape` has settled `netem` by now, so the delay is applied once: by the kernel, with 0
        // here, or by the service with the full latency.
        Json identity = {{"kind", "exit"},
                         {"id", location.id.toStdString()},
                         {"publicAddress", LabLayout::exitAddress(location).toStdString()},
                         // Without netem the round trip's delay comes from the service instead.
                         {"delayMs", netem ? 0 : location.latencyMs}};
        // Comes last, so a successful return means that the whole exit is ready.
        return startService(ns, location.code, identity);
    }

    QString m_prefix;
    quint16 m_servicePort;
    QString m_program;
    QString m_runDirectory;
    // What this keeper made plus what `loadRecord` took over. `record` writes it out in full each
    // time.
    Json m_record = emptyRecord();
};

// Sends one answer as one line, going on after partial writes. A failed write is given up
// silently: the main loop notices a vanished panel by the end of its input or by the owner check.
void reply(const Json &answer)
{
    const QByteArray line = Http::dump(answer) + '\n';
    qint64 written = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, line.constData() + written, size_t(line.size() - written));
        if (n <= 0 && errno != EINTR)
            return;
        if (n > 0)
            written += n;
    }
}

// Signal 0 only tests whether the process exists. EPERM also means that it does, and an id of 0 or
// below means no owner was given, which counts as alive.
bool ownerAlive(qint64 pid) { return pid <= 0 || ::kill(pid_t(pid), 0) == 0 || errno == EPERM; }

} // namespace

// Lies beside the run directory, not in it, so it outlasts that directory's removal. /run is
// emptied at a restart, when the links and namespaces are gone as well.
QString stateFile(const QString &prefix) { return QStringLiteral("/run/quorvel-lab-%1.state").arg(prefix); }

// Serves one panel until it goes away. Returns 0 after a normal end or clean-up, 1 when clean-up
// finds the lab in use and 2 without root.
int run(const PanelConfig &config, const QString &program)
{
    if (::geteuid() != 0) {
        log(QStringLiteral("the lab keeper needs root"));
        return 2;
    }
    struct sigaction action = {};
    // No restart flag is set, so a signal interrupts a waiting read or poll and the loop gets to
    // test `g_stop`.
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
    // Otherwise an answer written after the panel has gone would kill the keeper before it removes
    // the lab; now the write just fails.
    std::signal(SIGPIPE, SIG_IGN);

    // One keeper per prefix: a second one waits briefly for a dying first one, then gives up.
    const QByteArray lockPath =
        QStringLiteral("/run/quorvel-lab-%1.lock").arg(config.labPrefix).toLocal8Bit();
    // Close-on-exec matters for the lock: programs started for the lab would inherit the open file
    // and keep the prefix locked after this keeper has ended.
    const int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    bool locked = false;
    // At most 50 tries 100 ms apart, about five seconds. If the file cannot be opened, the loop is
    // skipped and `locked` stays false.
    for (int i = 0; lock >= 0 && i < 50 && !locked; ++i) {
        locked = ::flock(lock, LOCK_EX | LOCK_NB) == 0;
        if (!locked)
            QThread::msleep(100);
    }

    Lab lab(config, program);
    if (config.cleanOnly) {
        // The holder of the lock may have a lab in use, and its record is the same file, so a
        // clean-up now would tear down a running lab.
        if (!locked) {
            log(QStringLiteral("a lab with this prefix is running; it removes its own"));
            return 1;
        }
        lab.removeAll();
        ::unlink(lockPath.constData());
        ::close(lock);
        return 0;
    }
    // True once a build has succeeded. It lets "up" work only once and keeps peer commands away
    // from namespaces that do not exist yet. After a failed build it stays false, so the panel may
    // try again.
    bool up = false;
    QByteArray buffer;
    while (!g_stop) {
        pollfd input = {STDIN_FILENO, POLLIN, 0};
        // The one-second limit keeps the owner check and `g_stop` in view while no requests come.
        const int ready = ::poll(&input, 1, 1000);
        if (ready < 0 && errno != EINTR)
            break;
        // The end of input may not show when another process still holds the panel's side open, so
        // the owner is checked as well, and before any further request is read.
        if (!ownerAlive(config.ownerPid)) {
            log(QStringLiteral("the panel is gone"));
            break;
        }
        if (ready <= 0)
            continue;
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n == 0 || (n < 0 && errno != EINTR))
            break; // the panel closed our input: it stopped
        if (n < 0)
            continue;
        // A read may bring half a request or several, so bytes collect here until a newline
        // completes a line.
        buffer.append(chunk, qsizetype(n));
        if (buffer.size() > 1 << 20)
            break; // no request is this long
        qsizetype end;
        // Each complete line gets exactly one answer, malformed ones too, which fall through to
        // the last branch. The panel pairs answers with requests by order and depends on this.
        while ((end = buffer.indexOf('\n')) >= 0) {
            const QByteArray line = buffer.left(end);
            buffer.remove(0, end + 1);
            // The panel runs as the user and this keeper as root: its lines are read as untrusted.
            const Json request = Http::parse(line).value_or(Json());
            const QString command = Http::text(request, "cmd").value_or(QString());
            if (command == QLatin1String("up") && !up) {
                // Refused with an answer rather than by exiting, so the panel can show the reason.
                if (!locked) {
                    reply({{"ok", false}, {"error", "another lab with this prefix is running"}});
                    continue;
                }
                // Clears what a killed keeper with this prefix left; `build` would otherwise take
                // those names for someone else's and refuse.
                lab.removeAll();
                bool netem = false;
                QString hostAddress;
                const QString error = lab.build(request.value("exits", Json::array()), netem, hostAddress);
                if (!error.isEmpty()) {
                    log(error);
                    // Removal comes before the answer, so the panel hears of the failure only when
                    // the partly built lab has been taken down.
                    lab.removeAll();
                    reply({{"ok", false}, {"error", error.toStdString()}});
                    continue;
                }
                up = true;
                reply({{"ok", true}, {"netem", netem}, {"hostAddress", hostAddress.toStdString()}});
            } else if (command == QLatin1String("add") && up) {
                const QString error = lab.addPeer(Http::text(request, "exit").value_or(QString()),
                                                  Http::text(request, "publicKey").value_or(QString()),
                                                  Http::text(request, "address").value_or(QString()));
                reply(error.isEmpty() ? Json{{"ok", true}}
                                      : Json{{"ok", false}, {"error", error.toStdString()}});
            } else if (command == QLatin1String("remove") && up) {
                const QString error = lab.removePeer(Http::text(request, "exit").value_or(QString()),
                                                     Http::text(request, "publicKey").value_or(QString()));
                reply(error.isEmpty() ? Json{{"ok", true}}
                                      : Json{{"ok", false}, {"error", error.toStdString()}});
            } else if (command == QLatin1String("stats") && up) {
                reply(lab.stats(Http::text(request, "exit").value_or(QString()),
                                Http::text(request, "publicKey").value_or(QString())));
            } else {
                reply({{"ok", false}, {"error", "unknown or untimely command"}});
            }
        }
    }
    // Every way out of the loop leads here. Without the lock, what stands under this prefix
    // belongs to another keeper and is left alone.
    if (locked) {
        lab.removeAll();
        // The lock's file goes with the lab; a keeper already waiting holds the file open and goes on.
        ::unlink(lockPath.constData());
    }
    // Closing releases the lock, after the removal, so a waiting keeper starts on a host already
    // cleared of this lab.
    if (lock >= 0)
        ::close(lock);
    return 0;
}

} // namespace LabKeeper
