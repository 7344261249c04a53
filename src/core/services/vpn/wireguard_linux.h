#pragma once

#include "core/services/vpn/leak_ruleset.h"
#include "core/services/vpn/process_runner.h"
#include "core/services/vpn/tunnel_backend.h"
#include "core/services/vpn/wireguard_config_validator.h"

#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

/// A tunnel start refused before any system program ran (no interface name, a configuration that may
/// not be handed to root).
class WireGuardError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// Where the tunnel backend looks on the system. The defaults are the real locations; tests point them
/// at scratch directories.
struct WireGuardLinuxPaths
{
    QString helperProgram = QStringLiteral("/usr/libexec/quorvel/quorvel-tunnel");
    /// The two ways to root, by absolute path: a directory early on the user's PATH must not be able
    /// to stand in for them.
    QString pkexecProgram = QStringLiteral("/usr/bin/pkexec");
    QString sudoProgram = QStringLiteral("/usr/bin/sudo");
    QString configDirectory = QStringLiteral("/etc/wireguard");
    QString runtimeRoot = QStringLiteral("/run/user");
    /// Where userspace WireGuard (wireguard-go) keeps its control sockets.
    QString userspaceSocketDirectory = QStringLiteral("/var/run/wireguard");
    /// Where root's tools (resolvconf, resolvectl) are looked for, as a PATH value.
    QString programPath = QString::fromLatin1(WireGuardConfigValidator::SystemProgramPath);
    /// Present while a leak block is installed, from just before it goes in (written by root).
    QString blockMarker = QString::fromLatin1(LeakRuleset::MarkerPath);
};

/// The Linux tunnel backend: hands the provisioned wg-quick configuration to the system's WireGuard tools
/// and asks the system whether the tunnel link exists.
///
/// Root rights come one of two ways, chosen on every start and stop by whether the tunnel helper is
/// installed:
/// - helper route: the configuration is staged in the user's runtime directory and the helper runs
///   through `pkexec` (the desktop's authorisation dialog). A refused authorisation (exit status 126)
///   is thrown as `TunnelAuthorisationRefused`;
/// - sudo route: `sudo -n` installs the configuration under /etc/wireguard and runs `wg-quick`, which
///   works only where passwordless sudo is set up for these commands (docs/PLATFORM_SETUP.md). Once
///   the link is down, the installed configuration (it holds the private key) is removed again.
///
/// Every configuration is checked by `WireGuardConfigValidator` before it is written on either route.
///
/// The leak block (`LeakRuleset`) goes the same two ways: the helper's "up --block", "block", "unblock"
/// and "down --unblock"; on the sudo route, the ruleset this backend builds through `sudo -n nft -f -`
/// and the marker file through `sudo -n install` / `rm`. On both, the marker is written before the
/// ruleset goes in (and removed again when that fails, unless it stood for an earlier block), so a
/// block never stands without it, and a split tunnel's start lifts a block only when the marker is
/// there. A full-tunnel configuration whose endpoint is a host name is refused before anything is
/// written.
///
/// A start while the link is up keeps it only when this backend brought it up from the very same
/// configuration; any other link of that name (another location, an earlier run) is replaced: the
/// helper takes it down itself before its "up", the sudo route runs "wg-quick down" first. So the helper
/// route asks the system whether the link is up only when the answer could keep it.
///
/// A link whose installed configuration is gone (removed by hand, or purged while the link ran) still
/// comes down on both routes, as completely as `wg-quick down` would take it: the link, its routing
/// rules, its nftables table and its DNS.
///
/// Stages (reported through `vpnStageSnapshot`, each report also when it repeats the previous stage):
/// - `noConnection`: created; or refreshed with no link and nothing installed in this run;
/// - `waitingConnection`: refreshed before `initialize` set a name;
/// - `preparing`: a start is under way, the configuration is not written yet (stays after a failed
///   write until the next stop or refresh);
/// - `connecting`: the configuration is written, the link is being brought up;
/// - `connected`: a start finished, the link already existed, or a refresh found the link;
/// - `disconnecting`: a stop began;
/// - `disconnected`: refreshed with no link after a successful install in this run.
/// Nothing polls the system: the stage changes only through these operations.
class WireGuardLinux : public TunnelBackend
{
    Q_OBJECT

public:
    using Paths = WireGuardLinuxPaths;

    explicit WireGuardLinux(std::shared_ptr<ProcessRunner> runner, Paths paths = {},
                            QObject *parent = nullptr);
    ~WireGuardLinux() override;

    /// The process's backend, over real child processes; created on first use.
    static WireGuardLinux &instance();

    /// Stores the interface name (spaces replaced by "_"), then refreshes the stage.
    QCoro::Task<> initialize(QString name) override;

    /// Brings the tunnel up from `config` (a whole wg-quick configuration). The server address and the
    /// provider bundle identifier are accepted and ignored on Linux. Completes when the link is up;
    /// throws `WireGuardError` or `ProcessError` from the step that failed.
    QCoro::Task<> startVpn(QString serverAddress, QString config, QString providerBundleIdentifier) override;

    /// Brings the tunnel down, then refreshes the stage from the system whether or not that worked;
    /// throws the error of the step that failed. With `LiftBlock` the block goes too.
    QCoro::Task<> stopVpn(TunnelStop how) override;
    QCoro::Task<> unblock() override;
    QCoro::Task<> reblock() override;
    bool blockInstalled() const override;

    /// The last stage reported; no system call.
    WireGuardStage stage() const override { return m_stage; }

    /// Whether the tunnel link exists: listed by `ip -br link show type wireguard`, or, for userspace
    /// WireGuard (whose TUN link that listing omits), a link of that name with a control socket.
    /// Throws `ProcessError` when `ip` cannot be started.
    QCoro::Task<bool> isConnected() override;

    /// Sets the stage from the system's answer (see the stage list above).
    QCoro::Task<> refreshStage();

    std::optional<QString> interfaceName() const { return m_interfaceName; }
    /// "/etc/wireguard/" + interface name + ".conf".
    QString configPath() const;
    bool installed() const { return m_installed; }

private:
    void report(WireGuardStage stage);
    /// Reports the stage that follows from whether the link is up (and forgets the link's
    /// configuration once it is gone).
    void reportLink(bool up);
    bool helperInstalled() const;
    bool linkListed(const QByteArray &ipOutput) const;
    void checkConfig(const QString &config, bool helper) const;
    QCoro::Task<QString> _stagingPath();
    QCoro::Task<> _stageConfig(QString config);
    QCoro::Task<> _installConfigWithSudo(QString config);
    QCoro::Task<> _removeConfigWithSudo();
    QCoro::Task<> _runWgQuickWithSudo(QString action);
    /// `wg-quick down`; when the installed configuration is gone but the link is up, the link comes down
    /// through a stand-in configuration, which is removed again. Answers whether that happened (the
    /// configuration path is then already clear).
    QCoro::Task<bool> _takeDownWithSudo();
    /// Runs the helper with `arguments` (its verb first) through pkexec.
    QCoro::Task<> _runHelper(QStringList arguments);
    /// The helper's block flags for the current settings.
    QStringList _blockFlags() const;
    /// Sudo route: installs the block for `config` (or removes an earlier one when it is split).
    QCoro::Task<> _blockWithSudo(QString config);
    QCoro::Task<> _unblockWithSudo();
    QCoro::Task<> _removeMarkerWithSudo();
    QCoro::Task<> _runSudo(QStringList arguments, QByteArray input, QString what);
    QCoro::Task<> _clearStagedConfig();

    std::shared_ptr<ProcessRunner> m_runner;
    Paths m_paths;
    std::optional<QString> m_interfaceName;
    bool m_installed = false;
    std::optional<QString> m_runtimeDirectory;
    WireGuardStage m_stage = WireGuardStage::noConnection;
    /// SHA-256 of the configuration this backend brought the link up with, while that link is up.
    std::optional<QByteArray> m_linkConfigDigest;
    /// The configuration last installed on the sudo route, for `reblock`.
    std::optional<QString> m_installedConfig;
};
