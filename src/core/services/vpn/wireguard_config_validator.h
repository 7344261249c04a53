#pragma once

// Plain C++ with no Qt: the root tunnel helper compiles this same file, so the client and the helper
// refuse exactly the same configurations.

#include <string>
#include <string_view>
#include <vector>

/// The strict check of a wg-quick configuration before it is handed to root.
///
/// A configuration from the panel is run by `wg-quick` as root. wg-quick executes the values of
/// `PreUp`, `PostUp`, `PreDown` and `PostDown` as shell commands, writes files for `SaveConfig`, and
/// word-splits some values unquoted, so only what a tunnel needs is let through:
/// - the sections `[Interface]` (exactly one) and `[Peer]` (any number, each with a `PublicKey`);
/// - in `[Interface]`: `PrivateKey`, `ListenPort`, `FwMark`, `Address`, `DNS`, `MTU`, `Table`;
/// - in `[Peer]`: `PublicKey`, `PresharedKey`, `AllowedIPs`, `Endpoint`, `PersistentKeepalive`;
/// - every value in the shape its key takes (keys, addresses, ports, numbers); key names are matched
///   without regard to case, as wg-quick does;
/// - comments ("#" to the end of the line) and blank lines; no control characters.
class WireGuardConfigValidator
{
public:
    /// A configuration larger than this is refused.
    static constexpr std::size_t MaxConfigBytes = std::size_t{64} * 1024;

    struct Verdict
    {
        bool valid = false;
        /// One line saying why the configuration was refused; empty when valid.
        std::string reason;
        /// The configuration sets DNS servers, which wg-quick applies through `resolvconf`.
        bool usesDns = false;
    };

    /// Checks `text`. When `dnsAvailable` is false (nothing on the system can apply DNS), a
    /// configuration that sets DNS is refused up front: wg-quick would otherwise fail halfway, after
    /// creating the link.
    static Verdict validate(std::string_view text, bool dnsAvailable);

    /// The `DNS =` lines of a configuration that passed `validate`, taken out so that something other
    /// than wg-quick's `resolvconf` can apply them.
    struct DnsSettings
    {
        /// The configuration without its DNS lines (every other line as it was).
        std::string configWithoutDns;
        /// The name servers (IP addresses), in order.
        std::vector<std::string> servers;
        /// The search domains (the values that are not IP addresses), in order.
        std::vector<std::string> searchDomains;
    };
    static DnsSettings takeDns(std::string_view text);

    /// The system's program directories, in search order, as a PATH value.
    static constexpr const char *SystemProgramPath =
        "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

    /// Whether `name` is an executable in one of the directories of `path` (a PATH value).
    static bool programInstalled(std::string_view name, std::string_view path = SystemProgramPath);
    /// Whether `resolvconf` is an executable in one of the system's program directories.
    static bool resolvconfInstalled() { return programInstalled("resolvconf"); }
    /// Whether `resolvectl` (systemd-resolved's tool) is an executable in one of them.
    static bool resolvectlInstalled() { return programInstalled("resolvectl"); }
};
