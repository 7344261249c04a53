// quorvel-tunnel: the root helper that brings the client's WireGuard tunnel up and down.
//
// Run as root through pkexec, which names the invoking user in PKEXEC_UID:
//   quorvel-tunnel up     install that user's staged configuration, then `wg-quick up quorvel`; a link
//                         of that name that is already up (another location, an earlier run) is taken
//                         down first, so the new configuration is the one that runs
//   quorvel-tunnel down   `wg-quick down quorvel`, then remove the installed configuration
// A link whose configuration is gone (removed by hand, or purged while the link ran) is taken down all
// the same, through a stand-in configuration, both by "down" and before an "up".
// Exit status 0 on success; otherwise non-zero and one line of reason on standard error.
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

#include "core/services/vpn/wireguard_config_validator.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

    // Read one byte past the limit: the file may have grown since fstat.
    std::string text;
    char buffer[8192];
    while (text.size() <= WireGuardConfigValidator::MaxConfigBytes) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail("cannot read the staged configuration: " + errorText(errno));
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    if (text.size() > WireGuardConfigValidator::MaxConfigBytes)
        fail("the staged configuration is larger than 64 KiB");
    return text;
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

/// Runs `argv` (found on the fixed search path) with standard input from /dev/null, to its end.
RunResult runProgram(const std::vector<std::string> &argv)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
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
        const int devNull = open("/dev/null", O_RDONLY);
        if (devNull >= 0)
            dup2(devNull, STDIN_FILENO);
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(pipeFds[1], STDERR_FILENO);
        execvp(args.front(), args.data());
        std::fprintf(stderr, "cannot run %s: %s\n", args.front(), std::strerror(errno));
        _exit(127);
    }
    close(pipeFds[1]);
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

void up(uid_t uid)
{
    const std::string text = readStagedConfig(uid);
    const bool resolvconf = WireGuardConfigValidator::resolvconfInstalled();
    const bool resolvectl = !resolvconf && WireGuardConfigValidator::resolvectlInstalled();
    const auto verdict = WireGuardConfigValidator::validate(text, resolvconf || resolvectl);
    if (!verdict.valid)
        fail("refusing the configuration: " + verdict.reason);
    const bool dnsThroughResolved = verdict.usesDns && !resolvconf;
    const auto dns = dnsThroughResolved ? WireGuardConfigValidator::takeDns(text)
                                        : WireGuardConfigValidator::DnsSettings{};

    // A link already up goes down first, with the configuration it was brought up with.
    if (linkExists()) {
        const RunResult down = takeDown();
        if (!down.succeeded && linkExists())
            fail(reasonOf("taking down the running tunnel: wg-quick down", down));
    }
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

void down()
{
    const RunResult stopped = takeDown();
    if (!linkExists())
        removeConfig();
    if (!stopped.succeeded)
        fail(reasonOf("wg-quick down", stopped));
}

} // namespace

int main(int argc, char **argv)
{
    umask(077);
    if (argc != 2 || (std::strcmp(argv[1], "up") != 0 && std::strcmp(argv[1], "down") != 0))
        fail("usage: quorvel-tunnel up|down", ExitUsage);
    if (geteuid() != 0)
        fail("must run as root (through pkexec)");
    const std::string action = argv[1];

    // Nothing from the caller's environment reaches wg-quick but a fixed search path.
    const char *pkexecUid = std::getenv("PKEXEC_UID");
    const std::string uidText = pkexecUid ? pkexecUid : "";
    clearenv();
    setenv("PATH", WireGuardConfigValidator::SystemProgramPath, 1);
    setenv("LC_ALL", "C", 1);
    if (setgroups(0, nullptr) != 0 || setgid(0) != 0 || setuid(0) != 0)
        fail("cannot take full root rights");

    if (action == "up")
        up(invokingUser(uidText.empty() ? nullptr : uidText.c_str()));
    else
        down();
    return 0;
}
