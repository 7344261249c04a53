// quorvel-tunnel: the root helper that brings the client's WireGuard tunnel up and down, and holds the
// leak block (an nftables table of our own, `inet quorvel`) that keeps traffic inside a full tunnel.
//
// Run as root through pkexec, which names the invoking user in PKEXEC_UID (read by "up" only):
//   quorvel-tunnel up [--block [--allow-lan] [--panel ADDRESS]... [--panel-port PORT]]
//       install that user's staged configuration, then `wg-quick up quorvel`; a link of that name that
//       is already up (another location, an earlier run) is taken down first, so the new configuration
//       is the one that runs. With --block, a configuration that carries all traffic gets the block
//       before the link comes up (and is refused, before anything changes, when an endpoint is not an
//       address); a split one gets none and a block from before is lifted. Without --block a block that
//       is installed stays, so a change of location leaks nothing.
//   quorvel-tunnel down [--unblock]
//       `wg-quick down quorvel`, then remove the installed configuration; with --unblock also lift the
//       block once the link is gone. Without it the block stays.
//   quorvel-tunnel block [--allow-lan] [--panel ADDRESS]... [--panel-port PORT]
//       (re)install the block for the installed configuration, e.g. with the panel's current addresses
//   quorvel-tunnel unblock
//       remove the block; succeeds when there is none (the administrator's way out)
// While the block is installed, /run/quorvel/blocked exists (root, 0644) for the client to see.
// A link whose configuration is gone (removed by hand, or purged while the link ran) is taken down all
// the same, through a stand-in configuration, both by "down" and before an "up".
// Exit status 0 on success, 2 for a command line it does not accept; otherwise 1. Either way one line
// of reason on standard error.
//
// DNS: wg-quick applies a configuration's `DNS =` through `resolvconf`. Stock desktops run
// systemd-resolved, usually without a `resolvconf` program; there the helper hands wg-quick the
// configuration without its DNS lines and sets the name servers, with the `~.` routing domain, on the
// link with `resolvectl`. Those settings belong to the link and go with it when it goes down.
//
// Everything it reads comes from an unprivileged user, so it trusts nothing: the staged file must be a
// regular file (not a symlink) owned by that user, mode 0600, at most 64 KiB, inside the user's own
// runtime directory, and its contents must pass the same strict check as the client's (no command hooks,
// only WireGuard's known sections and keys). No Qt: only the C++ and POSIX libraries.

#include "core/services/vpn/leak_ruleset.h"
#include "core/services/vpn/wireguard_config_validator.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char *InterfaceName = "quorvel";
constexpr const char *ConfigDirectory = "/etc/wireguard";
constexpr const char *ConfigPath = "/etc/wireguard/quorvel.conf";
constexpr const char *StagedFileName = "quorvel-staged.conf";

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

/// Ends the helper with one line of reason.
[[noreturn]] void fail(const std::string &reason, int status = ExitFailure)
{
    std::fprintf(stderr, "quorvel-tunnel: %s\n", reason.c_str());
    std::exit(status);
}

std::string errorText(int error) { return std::strerror(error); }

/// The user id pkexec reports, parsed strictly.
uid_t invokingUser(const char *value)
{
    if (!value || !*value)
        fail("PKEXEC_UID is not set: run this helper through pkexec");
    const std::string_view text(value);
    if (text.size() > 10 || text.find_first_not_of("0123456789") != std::string_view::npos)
        fail("PKEXEC_UID is not a user id");
    const unsigned long long uid = std::strtoull(value, nullptr, 10);
    if (uid >= static_cast<unsigned long long>(static_cast<uid_t>(-1)))
        fail("PKEXEC_UID is not a user id");
    return static_cast<uid_t>(uid);
}

/// Reads a configuration from `fd` (then closed) to its end; `what` names it in the reasons. One byte past
/// the limit is read: the file may have grown since it was inspected.
std::string readConfigText(int fd, const std::string &what)
{
    std::string text;
    char buffer[8192];
    while (text.size() <= WireGuardConfigValidator::MaxConfigBytes) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail("cannot read " + what + ": " + errorText(errno));
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    if (text.size() > WireGuardConfigValidator::MaxConfigBytes)
        fail(what + " is larger than 64 KiB");
    return text;
}

/// Reads /run/user/<uid>/quorvel-staged.conf under the checks above.
std::string readStagedConfig(uid_t uid)
{
    const std::string directory = "/run/user/" + std::to_string(uid);
    const int dirFd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0)
        fail("cannot open the runtime directory " + directory + ": " + errorText(errno));
    struct stat dirInfo
    {};
    if (fstat(dirFd, &dirInfo) != 0 || dirInfo.st_uid != uid || (dirInfo.st_mode & 022) != 0)
        fail("the runtime directory " + directory + " is not private to the invoking user");

    const std::string path = directory + "/" + StagedFileName;
    const int fd = openat(dirFd, StagedFileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const int openError = errno;
    close(dirFd);
    if (fd < 0 && openError == ELOOP)
        fail("the staged configuration " + path + " is a symbolic link");
    if (fd < 0)
        fail("cannot open the staged configuration " + path + ": " + errorText(openError));

    struct stat info
    {};
    if (fstat(fd, &info) != 0)
        fail("cannot inspect the staged configuration: " + errorText(errno));
    if (!S_ISREG(info.st_mode))
        fail("the staged configuration is not a regular file");
    if (info.st_uid != uid)
        fail("the staged configuration is not owned by the invoking user");
    if ((info.st_mode & 07777) != 0600)
        fail("the staged configuration must have mode 0600");
    if (info.st_size > static_cast<off_t>(WireGuardConfigValidator::MaxConfigBytes))
        fail("the staged configuration is larger than 64 KiB");

    return readConfigText(fd, "the staged configuration");
}

/// Writes the configuration as /etc/wireguard/quorvel.conf (root, 0600), replacing any earlier one in
/// one step.
void installConfig(const std::string &text)
{
    if (mkdir(ConfigDirectory, 0700) != 0 && errno != EEXIST)
        fail(std::string("cannot create ") + ConfigDirectory + ": " + errorText(errno));
    std::string temporary = std::string(ConfigDirectory) + "/.quorvel.conf.XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        fail(std::string("cannot write in ") + ConfigDirectory + ": " + errorText(errno));
    const auto abandon = [&](const std::string &what) {
        const int error = errno;
        close(fd);
        unlink(temporary.c_str());
        fail(what + ": " + errorText(error));
    };
    if (fchown(fd, 0, 0) != 0 || fchmod(fd, 0600) != 0)
        abandon("cannot set the owner and mode of the configuration");
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            abandon("cannot write the configuration");
        written += static_cast<std::size_t>(n);
    }
    if (fsync(fd) != 0)
        abandon("cannot write the configuration");
    close(fd);
    if (rename(temporary.c_str(), ConfigPath) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        fail(std::string("cannot install ") + ConfigPath + ": " + errorText(error));
    }
}

/// The last non-empty line of `output`, without control characters.
std::string lastLine(const std::string &output)
{
    std::size_t end = output.find_last_not_of("\r\n \t");
    if (end == std::string::npos)
        return {};
    const std::size_t start = output.rfind('\n', end);
    std::string line = output.substr(start == std::string::npos ? 0 : start + 1,
                                     end - (start == std::string::npos ? 0 : start + 1) + 1);
    for (char &c : line) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    }
    return line;
}

/// How a program run by the helper ended.
struct RunResult
{
    bool succeeded = false;
    /// The last line it wrote (standard output and error together), for the reason.
    std::string lastLine;
};

/// Runs `argv` (found on the fixed search path) to its end, with `input` on its standard input (from
/// /dev/null when there is none).
RunResult runProgram(const std::vector<std::string> &argv, const std::string *input = nullptr)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        fail("cannot run " + argv.front() + ": " + errorText(errno));
    int inputFds[2] = {-1, -1};
    if (input && pipe2(inputFds, O_CLOEXEC) != 0)
        fail("cannot run " + argv.front() + ": " + errorText(errno));
    std::vector<char *> args;
    args.reserve(argv.size() + 1);
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        fail("cannot run " + argv.front() + ": " + errorText(errno));
    if (pid == 0) {
        const int in = input ? inputFds[0] : open("/dev/null", O_RDONLY);
        if (in >= 0)
            dup2(in, STDIN_FILENO);
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(pipeFds[1], STDERR_FILENO);
        execvp(args.front(), args.data());
        std::fprintf(stderr, "cannot run %s: %s\n", args.front(), std::strerror(errno));
        _exit(127);
    }
    close(pipeFds[1]);
    if (input) {
        // The inputs are a few KiB, within a pipe's buffer, and the programs read all of it before they
        // write much: writing it whole before reading their output cannot stall. A program that ends
        // early closes the pipe; SIGPIPE is ignored, so that shows as EPIPE and its status says why.
        close(inputFds[0]);
        std::size_t written = 0;
        while (written < input->size()) {
            const ssize_t n = write(inputFds[1], input->data() + written, input->size() - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            written += static_cast<std::size_t>(n);
        }
        close(inputFds[1]);
    }
    std::string output;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // Only the end matters for the reason; keep memory bounded.
        output.append(buffer, static_cast<std::size_t>(n));
        if (output.size() > std::size_t{64} * 1024)
            output.erase(0, output.size() - std::size_t{16} * 1024);
    }
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            fail("cannot wait for " + argv.front() + ": " + errorText(errno));
    }
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, lastLine(output)};
}

/// The reason for a failed run: what was run, and its last line.
std::string reasonOf(const std::string &what, const RunResult &result)
{
    return result.lastLine.empty() ? what + " failed" : what + " failed: " + result.lastLine;
}

RunResult wgQuick(const char *action) { return runProgram({"wg-quick", action, InterfaceName}); }

bool linkExists() { return access((std::string("/sys/class/net/") + InterfaceName).c_str(), F_OK) == 0; }

/// The installed configuration holds the private key: it does not outlive the link.
void removeConfig()
{
    if (unlink(ConfigPath) != 0 && errno != ENOENT)
        std::fprintf(stderr, "quorvel-tunnel: cannot remove %s: %s\n", ConfigPath, std::strerror(errno));
}

bool configMissing()
{
    struct stat info
    {};
    return stat(ConfigPath, &info) != 0 && errno == ENOENT;
}

/// `wg-quick down quorvel`, also for a link whose configuration is gone: wg-quick reads the file before
/// it looks at the link, and refuses without one. Its "down" needs nothing of the real configuration:
/// it reads the fwmark and the allowed IPs from the running link (so a full tunnel's routing rules go),
/// removes its nftables table by name, and clears resolvconf's entry for the link only when the file
/// names a DNS server (the address itself is never used). DNS set with resolvectl goes with the link.
RunResult takeDown()
{
    if (!configMissing() || !linkExists())
        return wgQuick("down");
    installConfig("[Interface]\nDNS = 127.0.0.1\n");
    RunResult stopped = wgQuick("down");
    // The stand-in is not a tunnel's configuration: it must not be taken for one later.
    removeConfig();
    return stopped;
}

/// Sets the tunnel's name servers and the `~.` routing domain (so every lookup goes through the tunnel,
/// as wg-quick's exclusive resolvconf entry does) on the link, with the search domains.
RunResult setResolvedDns(const WireGuardConfigValidator::DnsSettings &dns)
{
    std::vector<std::string> domains{"resolvectl", "domain", InterfaceName};
    if (!dns.servers.empty()) {
        std::vector<std::string> servers{"resolvectl", "dns", InterfaceName};
        servers.insert(servers.end(), dns.servers.begin(), dns.servers.end());
        RunResult set = runProgram(servers);
        if (!set.succeeded)
            return set;
        domains.emplace_back("~.");
    }
    domains.insert(domains.end(), dns.searchDomains.begin(), dns.searchDomains.end());
    return runProgram(domains);
}

// ---- The leak block -------------------------------------------------------------------------------

/// What the caller asked of a block: the local network, and the panel's addresses pinned on its port.
struct BlockRequest
{
    bool allowLan = false;
    std::vector<std::string> panelAddresses;
    std::uint16_t panelPort = 0;
};

/// Writes the marker that tells an unprivileged client a block is installed: /run/quorvel (root, 0755)
/// holds `blocked` (root, 0644), replaced in one step.
void writeMarker()
{
    if (mkdir(LeakRuleset::MarkerDirectory, 0755) != 0 && errno != EEXIST)
        fail(std::string("cannot create ") + LeakRuleset::MarkerDirectory + ": " + errorText(errno));
    const int dirFd = open(LeakRuleset::MarkerDirectory, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat dirInfo
    {};
    if (dirFd < 0 || fstat(dirFd, &dirInfo) != 0 || dirInfo.st_uid != 0)
        fail(std::string(LeakRuleset::MarkerDirectory) + " is not a directory of root's");
    // The helper's umask keeps everything private; the marker is for everyone to see.
    if (fchmod(dirFd, 0755) != 0)
        fail(std::string("cannot set the mode of ") + LeakRuleset::MarkerDirectory + ": " + errorText(errno));
    close(dirFd);

    std::string temporary = std::string(LeakRuleset::MarkerDirectory) + "/.blocked.XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        fail(std::string("cannot write in ") + LeakRuleset::MarkerDirectory + ": " + errorText(errno));
    constexpr std::string_view Text = "blocked\n";
    const bool written =
        fchmod(fd, 0644) == 0 && write(fd, Text.data(), Text.size()) == static_cast<ssize_t>(Text.size());
    const int error = errno;
    close(fd);
    if (!written || rename(temporary.c_str(), LeakRuleset::MarkerPath) != 0) {
        const int renameError = written ? errno : error;
        unlink(temporary.c_str());
        fail(std::string("cannot write ") + LeakRuleset::MarkerPath + ": " + errorText(renameError));
    }
}

bool markerPresent()
{
    struct stat info
    {};
    return lstat(LeakRuleset::MarkerPath, &info) == 0 || errno != ENOENT;
}

void removeMarker()
{
    if (unlink(LeakRuleset::MarkerPath) != 0 && errno != ENOENT)
        fail(std::string("cannot remove ") + LeakRuleset::MarkerPath + ": " + errorText(errno));
}

RunResult runNft(const std::string &script) { return runProgram({"nft", "-f", "-"}, &script); }

/// Installs (or replaces, in one transaction) the block for a configuration that carries all traffic.
void installBlock(const LeakRuleset::Scope &scope, const BlockRequest &request)
{
    LeakRuleset::Options options;
    options.interfaceName = InterfaceName;
    options.endpoints = scope.endpoints;
    options.allowLan = request.allowLan;
    options.panelAddresses = request.panelAddresses;
    options.panelPort = request.panelPort;
    const std::string script = LeakRuleset::install(options);
    if (script.empty())
        fail("the block's rules could not be made from the configuration's endpoints");
    // The marker goes in before the table, so a table never stands without one (see `up`). A failed
    // transaction leaves whatever block was there before, and with it its marker.
    const bool blockedBefore = markerPresent();
    writeMarker();
    const RunResult installed = runNft(script);
    if (!installed.succeeded) {
        if (!blockedBefore)
            unlink(LeakRuleset::MarkerPath);
        fail(reasonOf("installing the block: nft", installed));
    }
}

/// Removes the block and its marker; nothing to remove is success.
void liftBlock()
{
    const RunResult removed = runNft(LeakRuleset::removal());
    if (!removed.succeeded)
        fail(reasonOf("lifting the block: nft", removed));
    removeMarker();
}

/// The installed configuration, which the helper wrote itself (root, a regular file, at most 64 KiB).
std::string readInstalledConfig()
{
    const int fd = open(ConfigPath, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
        fail(std::string("no tunnel configuration is installed (") + ConfigPath
             + "): bring the tunnel up first");
    if (fd < 0)
        fail(std::string("cannot open ") + ConfigPath + ": " + errorText(errno));
    struct stat info
    {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != 0
        || info.st_size > static_cast<off_t>(WireGuardConfigValidator::MaxConfigBytes))
        fail(std::string(ConfigPath) + " is not a configuration this helper installed");
    return readConfigText(fd, ConfigPath);
}

// ---- The verbs ------------------------------------------------------------------------------------

/// `block`: re-pins the block to the installed configuration, with the panel's current addresses.
void block(const BlockRequest &request)
{
    const LeakRuleset::Scope scope = LeakRuleset::scopeOf(readInstalledConfig());
    if (!scope.valid)
        fail(scope.reason);
    if (!scope.carriesAllTraffic())
        fail("the installed configuration does not carry all traffic: no block applies to it");
    installBlock(scope, request);
}

void up(uid_t uid, const BlockRequest *blockRequest)
{
    const std::string text = readStagedConfig(uid);
    const bool resolvconf = WireGuardConfigValidator::resolvconfInstalled();
    const bool resolvectl = !resolvconf && WireGuardConfigValidator::resolvectlInstalled();
    const auto verdict = WireGuardConfigValidator::validate(text, resolvconf || resolvectl);
    if (!verdict.valid)
        fail("refusing the configuration: " + verdict.reason);
    const LeakRuleset::Scope scope = LeakRuleset::scopeOf(text);
    // Before anything changes: a host name's address could not be pinned in the block.
    if (blockRequest && !scope.valid)
        fail(scope.reason);
    const bool dnsThroughResolved = verdict.usesDns && !resolvconf;
    const auto dns = dnsThroughResolved ? WireGuardConfigValidator::takeDns(text)
                                        : WireGuardConfigValidator::DnsSettings{};

    // A link already up goes down first, with the configuration it was brought up with. A block stays
    // throughout, so a change of location leaks nothing.
    if (linkExists()) {
        const RunResult down = takeDown();
        if (!down.succeeded && linkExists())
            fail(reasonOf("taking down the running tunnel: wg-quick down", down));
    }
    // The block is in place before the tunnel's routes are, so nothing leaves between the two. A split
    // tunnel leaves other traffic outside by design: a block from before would only break it. Without a
    // marker there is none (the marker goes in first), and asking nft to remove nothing would still wait
    // for the kernel to commit that, longer than all the rest of the helper's work.
    if (blockRequest && scope.carriesAllTraffic())
        installBlock(scope, *blockRequest);
    else if (blockRequest && markerPresent())
        liftBlock();
    installConfig(dnsThroughResolved ? dns.configWithoutDns : text);
    const RunResult started = wgQuick("up");
    if (!started.succeeded) {
        if (!linkExists())
            removeConfig();
        fail(reasonOf("wg-quick up", started));
    }
    if (dnsThroughResolved) {
        const RunResult set = setResolvedDns(dns);
        if (!set.succeeded) {
            // A tunnel whose lookups would go around it is not the tunnel that was asked for.
            wgQuick("down");
            if (!linkExists())
                removeConfig();
            fail(reasonOf("setting the tunnel's DNS with resolvectl", set));
        }
    }
}

void down(bool unblock)
{
    const RunResult stopped = takeDown();
    if (!linkExists()) {
        removeConfig();
        // Only once the link is gone: until then its traffic must not find a way around it.
        if (unblock)
            liftBlock();
    }
    if (!stopped.succeeded)
        fail(reasonOf("wg-quick down", stopped));
}

// ---- The command line -----------------------------------------------------------------------------

/// A command line it does not accept: one line, as every other reason.
[[noreturn]] void usage(const std::string &reason)
{
    fail(reason
             + " (usage: quorvel-tunnel up [--block ...] | down [--unblock] | block ... | unblock; see "
               "quorvel-tunnel(8))",
         ExitUsage);
}

struct Command
{
    std::string verb;
    bool block = false;
    bool unblock = false;
    BlockRequest request;
};

/// More than a handful of panel addresses is not a panel; the limit keeps the ruleset small.
constexpr std::size_t MaxPanelAddresses = 16;

Command parseCommand(int argc, char **argv)
{
    if (argc < 2)
        usage("no verb given");
    Command command;
    command.verb = argv[1];
    const bool takesBlockFlags = command.verb == "up" || command.verb == "block";
    if (!takesBlockFlags && command.verb != "down" && command.verb != "unblock")
        usage("unknown verb: " + command.verb);
    bool seenAllowLan = false;
    bool seenPort = false;
    for (int i = 2; i < argc; ++i) {
        const std::string_view flag = argv[i];
        const auto value = [&]() -> std::string_view {
            if (i + 1 >= argc)
                usage(std::string(flag) + " needs a value");
            return argv[++i];
        };
        if (command.verb == "up" && flag == "--block" && !command.block) {
            command.block = true;
        } else if (command.verb == "down" && flag == "--unblock" && !command.unblock) {
            command.unblock = true;
        } else if (takesBlockFlags && flag == "--allow-lan" && !seenAllowLan) {
            seenAllowLan = true;
            command.request.allowLan = true;
        } else if (takesBlockFlags && flag == "--panel") {
            std::string address;
            const std::string_view text = value();
            if (!LeakRuleset::parseAddress(text, address))
                usage("--panel needs an IPv4 or IPv6 address, not \"" + lastLine(std::string(text)) + "\"");
            if (command.request.panelAddresses.size() == MaxPanelAddresses)
                usage("at most 16 panel addresses");
            command.request.panelAddresses.push_back(address);
        } else if (takesBlockFlags && flag == "--panel-port" && !seenPort) {
            seenPort = true;
            const std::string_view text = value();
            unsigned port = 0;
            const bool digits = !text.empty() && text.size() <= 5
                                && text.find_first_not_of("0123456789") == std::string_view::npos;
            if (digits)
                port = static_cast<unsigned>(std::stoul(std::string(text)));
            if (!digits || port == 0 || port > 65535)
                usage("--panel-port needs a port from 1 to 65535");
            command.request.panelPort = static_cast<std::uint16_t>(port);
        } else {
            usage("unexpected argument for " + command.verb + ": " + lastLine(std::string(flag)));
        }
    }
    if (command.verb == "up" && !command.block
        && (seenAllowLan || seenPort || !command.request.panelAddresses.empty()))
        usage("--allow-lan, --panel and --panel-port go with --block");
    if (!command.request.panelAddresses.empty() && !seenPort)
        usage("--panel needs --panel-port");
    return command;
}

} // namespace

int main(int argc, char **argv)
{
    umask(077);
    const Command command = parseCommand(argc, argv);
    if (geteuid() != 0)
        fail("must run as root (through pkexec)");

    // Nothing from the caller's environment reaches wg-quick but a fixed search path.
    const char *pkexecUid = std::getenv("PKEXEC_UID");
    const std::string uidText = pkexecUid ? pkexecUid : "";
    clearenv();
    setenv("PATH", WireGuardConfigValidator::SystemProgramPath, 1);
    setenv("LC_ALL", "C", 1);
    if (setgroups(0, nullptr) != 0 || setgid(0) != 0 || setuid(0) != 0)
        fail("cannot take full root rights");
    // A program that ends before reading its input must not end the helper halfway.
    std::signal(SIGPIPE, SIG_IGN);

    if (command.verb == "up")
        up(invokingUser(uidText.empty() ? nullptr : uidText.c_str()),
           command.block ? &command.request : nullptr);
    else if (command.verb == "down")
        down(command.unblock);
    else if (command.verb == "block")
        block(command.request);
    else
        liftBlock();
    return 0;
}
