#include "core/services/vpn/wireguard_linux.h"

#include "core/services/vpn/system_process_runner.h"
#include "core/services/vpn/vpn_log.h"
#include "core/services/vpn/wireguard_config_validator.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

namespace {

const QString Ip = QStringLiteral("ip");

/// What wg-quick needs to take down a link whose configuration is gone. Its "down" reads the fwmark
/// and the allowed IPs from the running link (so the routing rules of a full tunnel go), removes its
/// nftables table by name, and clears resolvconf's entry for the link only when the file names a DNS
/// server; the address itself is never used.
const QByteArray StandInConfig = QByteArrayLiteral("[Interface]\nDNS = 127.0.0.1\n");

bool isSocket(const QString &path)
{
    struct stat info
    {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISSOCK(info.st_mode);
}

/// Writes `bytes` to `path`, created or truncated with mode 0600 from the start (the configuration
/// holds the private key), and flushed to disk. A symlink at `path` is refused.
void writePrivateFile(const QString &path, const QByteArray &bytes)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    const auto fail = [&path](int error) {
        throw WireGuardError(QStringLiteral("Could not write %1: %2")
                                 .arg(path, QString::fromLocal8Bit(std::strerror(error)))
                                 .toStdString());
    };
    if (fd < 0)
        fail(errno);
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            fail(error);
        }
        written += n;
    }
    if (::fchmod(fd, 0600) != 0 || ::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        fail(error);
    }
    ::close(fd);
}

LeakRuleset::Scope scopeOf(const QString &config)
{
    const QByteArray bytes = config.toUtf8();
    return LeakRuleset::scopeOf(std::string_view(bytes.constData(), size_t(bytes.size())));
}

/// The panel's addresses that are addresses, in canonical form: only those reach the helper or the ruleset.
std::vector<std::string> panelAddresses(const LeakBlockSettings &settings)
{
    std::vector<std::string> addresses;
    for (const QString &address : settings.panelAddresses) {
        std::string canonical;
        if (LeakRuleset::parseAddress(address.toStdString(), canonical))
            addresses.push_back(std::move(canonical));
    }
    return addresses;
}

/// What the marker file says; only its presence is read.
const QByteArray MarkerText = QByteArrayLiteral("blocked\n");

/// The message of a failed `sudo -n` run: the setup hint when sudo wanted a password.
QString sudoFailure(const QString &standardError, const QString &fallback)
{
    if (standardError.contains(QStringLiteral("password is required"))
        || standardError.contains(QStringLiteral("a terminal is required"))) {
        return QStringLiteral(
                   "No tunnel helper is installed and passwordless sudo is not configured. Install "
                   "the .deb, or add the developer sudoers rule from docs/PLATFORM_SETUP.md (sudo: ")
               + standardError + QLatin1Char(')');
    }
    return standardError.isEmpty() ? fallback : standardError;
}

} // namespace

WireGuardLinux::WireGuardLinux(std::shared_ptr<ProcessRunner> runner, Paths paths, QObject *parent)
    : TunnelBackend(parent)
    , m_runner(std::move(runner))
    , m_paths(std::move(paths))
{
}

WireGuardLinux::~WireGuardLinux() = default;

WireGuardLinux &WireGuardLinux::instance()
{
    static WireGuardLinux backend(std::make_shared<SystemProcessRunner>());
    return backend;
}

QString WireGuardLinux::configPath() const
{
    return m_paths.configDirectory + QLatin1Char('/') + m_interfaceName.value_or(QString())
           + QStringLiteral(".conf");
}

void WireGuardLinux::report(WireGuardStage stage)
{
    m_stage = stage;
    Q_EMIT vpnStageSnapshot(stage);
}

bool WireGuardLinux::helperInstalled() const { return QFile::exists(m_paths.helperProgram); }

bool WireGuardLinux::linkListed(const QByteArray &ipOutput) const
{
    if (!m_interfaceName)
        return false;
    const QString output = QString::fromUtf8(ipOutput);
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        qsizetype end = 0;
        while (end < line.size() && !line.at(end).isSpace() && line.at(end) != QLatin1Char('@'))
            ++end;
        if (end > 0 && QStringView(line).left(end) == *m_interfaceName)
            return true;
    }
    return false;
}

QCoro::Task<> WireGuardLinux::initialize(QString name)
{
    m_interfaceName = name.replace(QLatin1Char(' '), QLatin1Char('_'));
    // Says which route root rights will take, so an installation can be checked from its log.
    if (helperInstalled())
        qCDebug(lcVpn).noquote() << "VPN: tunnel helper found at" << m_paths.helperProgram;
    else
        qCDebug(lcVpn).noquote() << "VPN: no tunnel helper at" << m_paths.helperProgram << "- using sudo";
    co_await refreshStage();
}

QCoro::Task<bool> WireGuardLinux::isConnected()
{
    // (Argument lists are built before co_await: g++ 12 miscompiles braced lists inside it.)
    const QStringList listArguments =
        QStringList{QStringLiteral("-br"), QStringLiteral("link"), QStringLiteral("show"),
                    QStringLiteral("type"), QStringLiteral("wireguard")};
    const ProcessOutput listed = co_await m_runner->run(Ip, listArguments);
    if (listed.exitStatus != 0 || !m_interfaceName)
        co_return false;
    if (linkListed(listed.standardOutput))
        co_return true;
    // Userspace WireGuard (wireguard-go, where the kernel has no WireGuard) runs on a plain TUN link that
    // the listing above omits; its control socket tells it apart from any other link of that name.
    if (!isSocket(m_paths.userspaceSocketDirectory + QLatin1Char('/') + *m_interfaceName
                  + QStringLiteral(".sock")))
        co_return false;
    const QStringList devArguments =
        QStringList{QStringLiteral("-br"), QStringLiteral("link"), QStringLiteral("show"),
                    QStringLiteral("dev"), *m_interfaceName};
    const ProcessOutput link = co_await m_runner->run(Ip, devArguments);
    co_return link.exitStatus == 0 && linkListed(link.standardOutput);
}

QCoro::Task<> WireGuardLinux::refreshStage()
{
    // Awaited into a variable: g++ 12 miscompiles co_await inside a condition once the task suspends.
    const bool connected = co_await isConnected();
    reportLink(connected);
}

void WireGuardLinux::reportLink(bool up)
{
    if (up) {
        report(WireGuardStage::connected);
        return;
    }
    m_linkConfigDigest.reset();
    if (!m_interfaceName)
        report(WireGuardStage::waitingConnection);
    else if (m_installed)
        report(WireGuardStage::disconnected);
    else
        report(WireGuardStage::noConnection);
}

void WireGuardLinux::checkConfig(const QString &config, bool helper) const
{
    // Without resolvconf, only the helper can apply DNS (through systemd-resolved).
    const std::string path = m_paths.programPath.toStdString();
    const bool dnsAvailable = WireGuardConfigValidator::programInstalled("resolvconf", path)
                              || (helper && WireGuardConfigValidator::programInstalled("resolvectl", path));
    const QByteArray bytes = config.toUtf8();
    const auto verdict = WireGuardConfigValidator::validate(
        std::string_view(bytes.constData(), size_t(bytes.size())), dnsAvailable);
    if (!verdict.valid) {
        throw WireGuardError("The tunnel configuration was refused: " + verdict.reason);
    }
    // The block lets the endpoint through by its address; a name would have to be looked up outside
    // the tunnel, by whoever answers.
    const LeakRuleset::Scope scope = scopeOf(config);
    if (!scope.valid) {
        throw WireGuardError(scope.reason == LeakRuleset::EndpointNotAnAddress
                                 ? scope.reason
                                 : "The tunnel configuration was refused: " + scope.reason);
    }
}

QCoro::Task<> WireGuardLinux::startVpn(QString serverAddress, QString config,
                                       QString providerBundleIdentifier)
{
    Q_UNUSED(serverAddress);
    Q_UNUSED(providerBundleIdentifier);
    if (!m_interfaceName)
        throw WireGuardError("The tunnel backend has not been initialised");

    const QByteArray digest = QCryptographicHash::hash(config.toUtf8(), QCryptographicHash::Sha256);
    const bool sameConfig = m_linkConfigDigest == digest;
    const bool helper = helperInstalled();
    // Only a link this backend brought up from this very configuration counts as the requested tunnel.
    // Any other link is replaced: the sudo route has to know whether there is one to take down first,
    // the helper finds out for itself within its "up", so without a match it need not be asked here.
    bool alreadyUp = false;
    if (sameConfig || !helper)
        alreadyUp = co_await isConnected();
    if (alreadyUp && sameConfig) {
        qCDebug(lcVpn) << "Already connected";
        report(WireGuardStage::connected);
        co_return;
    }
    report(WireGuardStage::preparing);
    // The configuration comes from the panel and is run by root: it must pass the strict check first.
    checkConfig(config, helper);
    if (helper) {
        co_await _stageConfig(config);
    } else {
        if (alreadyUp) {
            // The running link goes down with the configuration it was brought up with.
            m_linkConfigDigest.reset();
            co_await _takeDownWithSudo();
        }
        co_await _installConfigWithSudo(config);
        m_installedConfig = config;
    }
    m_installed = true;
    report(WireGuardStage::connecting);
    m_linkConfigDigest.reset();
    if (helperInstalled()) {
        const QStringList up = QStringList{QStringLiteral("up"), QStringLiteral("--block")} + _blockFlags();
        co_await _runHelper(up);
    } else {
        // Before the link's first packet: nothing goes around it even while it comes up.
        co_await _blockWithSudo(config);
        co_await _runWgQuickWithSudo(QStringLiteral("up"));
    }
    m_linkConfigDigest = digest;
    report(WireGuardStage::connected);
}

QCoro::Task<> WireGuardLinux::stopVpn(TunnelStop how)
{
    report(WireGuardStage::disconnecting);
    const bool helper = helperInstalled();
    const bool lift = how == TunnelStop::LiftBlock;
    std::exception_ptr error;
    bool configRemoved = false;
    // (Argument lists are built before co_await: g++ 12 miscompiles braced lists inside it.)
    const QStringList down = lift ? QStringList{QStringLiteral("down"), QStringLiteral("--unblock")}
                                  : QStringList{QStringLiteral("down")};
    try {
        if (helper)
            co_await _runHelper(down);
        else if (m_interfaceName)
            configRemoved = co_await _takeDownWithSudo();
        else
            throw WireGuardError("The tunnel backend has not been initialised");
    } catch (...) {
        error = std::current_exception();
    }
    std::optional<bool> up;
    try {
        up = co_await isConnected();
        reportLink(*up);
    } catch (...) {
        if (!error)
            error = std::current_exception();
    }
    // The installed configuration holds the private key; the helper removes its own copy.
    if (!helper && m_interfaceName && up == false && !configRemoved)
        co_await _removeConfigWithSudo();
    if (up == false)
        m_installedConfig.reset();
    // With no link left (also when there was none to stop, so the stop itself failed), a block that is
    // still there goes as asked.
    if (lift && up == false && blockInstalled()) {
        try {
            co_await unblock();
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
    }
    if (error)
        std::rethrow_exception(error);
}

bool WireGuardLinux::blockInstalled() const { return QFileInfo::exists(m_paths.blockMarker); }

QCoro::Task<> WireGuardLinux::unblock()
{
    const QStringList arguments{QStringLiteral("unblock")};
    if (helperInstalled())
        co_await _runHelper(arguments);
    else
        co_await _unblockWithSudo();
}

QCoro::Task<> WireGuardLinux::reblock()
{
    if (!blockInstalled())
        co_return;
    const QStringList arguments = QStringList{QStringLiteral("block")} + _blockFlags();
    if (helperInstalled())
        co_await _runHelper(arguments);
    else if (m_installedConfig)
        co_await _blockWithSudo(*m_installedConfig);
}

QStringList WireGuardLinux::_blockFlags() const
{
    const LeakBlockSettings &settings = leakBlockSettings();
    QStringList flags;
    if (settings.allowLan)
        flags << QStringLiteral("--allow-lan");
    const std::vector<std::string> addresses = panelAddresses(settings);
    if (!addresses.empty() && settings.panelPort != 0) {
        for (const std::string &address : addresses)
            flags << QStringLiteral("--panel") << QString::fromStdString(address);
        flags << QStringLiteral("--panel-port") << QString::number(settings.panelPort);
    }
    return flags;
}

QCoro::Task<> WireGuardLinux::_blockWithSudo(QString config)
{
    const LeakRuleset::Scope scope = scopeOf(config);
    if (!scope.carriesAllTraffic()) {
        if (blockInstalled())
            co_await _unblockWithSudo();
        co_return;
    }
    const LeakBlockSettings &settings = leakBlockSettings();
    LeakRuleset::Options options;
    options.interfaceName = m_interfaceName.value_or(QString()).toStdString();
    options.endpoints = scope.endpoints;
    options.allowLan = settings.allowLan;
    options.panelAddresses = panelAddresses(settings);
    options.panelPort = options.panelAddresses.empty() ? 0 : settings.panelPort;
    const std::string ruleset = LeakRuleset::install(options);
    if (ruleset.empty())
        throw WireGuardError("The leak block could not be built for this tunnel");
    // The marker goes in before the table, so a table never stands without one: a split tunnel's start
    // lifts a block only when the marker says there is one. A failed transaction leaves whatever block
    // was there before, and with it its marker.
    const bool blockedBefore = blockInstalled();
    const QStringList mark{QStringLiteral("-n"), QStringLiteral("install"), QStringLiteral("-D"),
                           QStringLiteral("-m"), QStringLiteral("644"),     QStringLiteral("/dev/stdin"),
                           m_paths.blockMarker};
    co_await _runSudo(mark, MarkerText, QStringLiteral("Could not write ") + m_paths.blockMarker);
    const QStringList nft{QStringLiteral("-n"), QStringLiteral("nft"), QStringLiteral("-f"),
                          QStringLiteral("-")};
    std::exception_ptr failed;
    try {
        co_await _runSudo(nft, QByteArray::fromStdString(ruleset),
                          QStringLiteral("Could not install the leak block"));
    } catch (...) {
        failed = std::current_exception();
    }
    if (!failed)
        co_return;
    if (!blockedBefore) {
        try {
            co_await _removeMarkerWithSudo();
        } catch (const std::exception &e) {
            qCWarning(lcVpn).noquote() << "VPN: a leak block marker stands without its block:" << e.what();
        }
    }
    std::rethrow_exception(failed);
}

QCoro::Task<> WireGuardLinux::_unblockWithSudo()
{
    const QStringList nft{QStringLiteral("-n"), QStringLiteral("nft"), QStringLiteral("-f"),
                          QStringLiteral("-")};
    co_await _runSudo(nft, QByteArray::fromStdString(LeakRuleset::removal()),
                      QStringLiteral("Could not lift the leak block"));
    co_await _removeMarkerWithSudo();
}

QCoro::Task<> WireGuardLinux::_removeMarkerWithSudo()
{
    const QStringList remove{QStringLiteral("-n"), QStringLiteral("rm"), QStringLiteral("-f"),
                             m_paths.blockMarker};
    co_await _runSudo(remove, QByteArray(), QStringLiteral("Could not remove ") + m_paths.blockMarker);
}

QCoro::Task<> WireGuardLinux::_runSudo(QStringList arguments, QByteArray input, QString what)
{
    const ProcessOutput output = co_await m_runner->run(m_paths.sudoProgram, arguments, input);
    if (output.exitStatus != 0) {
        throw ProcessError(m_paths.sudoProgram, arguments,
                           sudoFailure(QString::fromUtf8(output.standardError).trimmed(), what),
                           output.exitStatus);
    }
}

QCoro::Task<> WireGuardLinux::_runWgQuickWithSudo(QString action)
{
    co_await m_runner->runCommandLine(m_paths.sudoProgram + QStringLiteral(" -n wg-quick ") + action
                                      + QLatin1Char(' ') + *m_interfaceName);
}

QCoro::Task<bool> WireGuardLinux::_takeDownWithSudo()
{
    std::exception_ptr missing;
    try {
        co_await _runWgQuickWithSudo(QStringLiteral("down"));
        co_return false;
    } catch (const ProcessError &e) {
        // wg-quick reads the file before it looks at the link, so without it nothing comes down. Its
        // words for that name the file it looked for; other failures are not about the file.
        if (!e.message().contains(QStringLiteral("/%1.conf' does not exist").arg(*m_interfaceName)))
            throw;
        missing = std::current_exception();
    }
    const bool up = co_await isConnected();
    if (!up)
        std::rethrow_exception(missing);
    qCWarning(lcVpn).noquote()
        << QStringLiteral("VPN: %1 is gone; taking the link down with a stand-in").arg(configPath());
    co_await _installConfigWithSudo(QString::fromLatin1(StandInConfig));
    std::exception_ptr error;
    try {
        co_await _runWgQuickWithSudo(QStringLiteral("down"));
    } catch (...) {
        error = std::current_exception();
    }
    // The stand-in is not a tunnel's configuration: it must not be taken for one later.
    co_await _removeConfigWithSudo();
    if (error)
        std::rethrow_exception(error);
    co_return true;
}

QCoro::Task<QString> WireGuardLinux::_stagingPath()
{
    if (!m_runtimeDirectory) {
        const QStringList idArguments{QStringLiteral("-u")};
        const ProcessOutput id = co_await m_runner->run(QStringLiteral("id"), idArguments);
        if (id.exitStatus != 0) {
            throw ProcessError(QStringLiteral("id"), {QStringLiteral("-u")},
                               QStringLiteral("Could not determine the user id"), 0);
        }
        m_runtimeDirectory =
            m_paths.runtimeRoot + QLatin1Char('/') + QString::fromUtf8(id.standardOutput).trimmed();
    }
    co_return *m_runtimeDirectory + QStringLiteral("/quorvel-staged.conf");
}

QCoro::Task<> WireGuardLinux::_stageConfig(QString config)
{
    const QString path = co_await _stagingPath();
    // Created 0600 and set so again before it is flushed: no `chmod` needs to follow.
    writePrivateFile(path, config.toUtf8());
}

QCoro::Task<> WireGuardLinux::_installConfigWithSudo(QString config)
{
    const QString &sudo = m_paths.sudoProgram;
    const QStringList arguments{QStringLiteral("-n"),  QStringLiteral("install"),    QStringLiteral("-m"),
                                QStringLiteral("600"), QStringLiteral("/dev/stdin"), configPath()};
    const ProcessOutput output = co_await m_runner->run(sudo, arguments, config.toUtf8());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString standardError = QString(decoder(output.standardError)).trimmed();
    if (decoder.hasError()) {
        throw ProcessError(sudo, arguments,
                           QStringLiteral("sudo wrote malformed UTF-8 to its standard error"),
                           output.exitStatus);
    }
    if (output.exitStatus == 0)
        co_return;

    throw ProcessError(sudo, arguments,
                       sudoFailure(standardError, QStringLiteral("Could not write ") + configPath()),
                       output.exitStatus);
}

QCoro::Task<> WireGuardLinux::_removeConfigWithSudo()
{
    const QStringList removeArguments{QStringLiteral("-n"), QStringLiteral("rm"), QStringLiteral("-f"),
                                      configPath()};
    QString why;
    try {
        const ProcessOutput removed = co_await m_runner->run(m_paths.sudoProgram, removeArguments);
        if (removed.exitStatus == 0)
            co_return;
        why = QString::fromUtf8(removed.standardError).trimmed();
    } catch (const std::exception &e) {
        why = QString::fromUtf8(e.what());
    }
    // A sudoers rule from before the removal still allows the install, which can at least empty the file.
    const QStringList emptyArguments{QStringLiteral("-n"),         QStringLiteral("install"),
                                     QStringLiteral("-m"),         QStringLiteral("600"),
                                     QStringLiteral("/dev/stdin"), configPath()};
    bool emptied = false;
    try {
        const ProcessOutput output =
            co_await m_runner->run(m_paths.sudoProgram, emptyArguments, QByteArray());
        emptied = output.exitStatus == 0;
    } catch (const std::exception &) {
    }
    qCWarning(lcVpn).noquote() << QStringLiteral("VPN: could not remove %1%2: %3")
                                      .arg(configPath(),
                                           emptied ? QStringLiteral(" (emptied it instead)") : QString(),
                                           why);
}

QCoro::Task<> WireGuardLinux::_runHelper(QStringList helperArguments)
{
    const QString &pkexec = m_paths.pkexecProgram;
    const QString action = helperArguments.value(0);
    const QStringList arguments = QStringList{m_paths.helperProgram} + helperArguments;
    std::exception_ptr error;
    try {
        const ProcessOutput output = co_await m_runner->run(pkexec, arguments);
        // pkexec's answer when the dialog was dismissed or polkit said no: the helper did not run.
        if (output.exitStatus == 126) {
            throw TunnelAuthorisationRefused(pkexec, arguments, QStringLiteral("Authorisation was declined."),
                                             output.exitStatus);
        }
        if (output.exitStatus != 0) {
            QString message;
            if (output.exitStatus == 127) {
                message = QStringLiteral("Could not start the authorisation dialog. Is polkit running?");
            } else {
                message = QString::fromUtf8(output.standardError).trimmed();
                if (message.isEmpty())
                    message = QStringLiteral("The tunnel helper failed.");
            }
            throw ProcessError(pkexec, arguments, message, output.exitStatus);
        }
    } catch (...) {
        error = std::current_exception();
    }
    // The staged copy holds the private key: it never outlives the helper's run.
    if (action == QLatin1String("up"))
        co_await _clearStagedConfig();
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<> WireGuardLinux::_clearStagedConfig()
{
    try {
        const QString path = co_await _stagingPath();
        QFile file(path);
        if (file.exists() && !file.remove())
            throw WireGuardError(QStringLiteral("%1: %2").arg(path, file.errorString()).toStdString());
    } catch (const std::exception &e) {
        qCDebug(lcVpn) << "Could not remove the staged profile:" << e.what();
    }
}
