#pragma once

// Plain C++ with no Qt: the root tunnel helper compiles this same file, so the client and the helper
// refuse exactly the same configurations.

#include <string>
#include <string_view>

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
    static constexpr std::size_t MaxConfigBytes = 64 * 1024;

    struct Verdict
    {
        bool valid = false;
        /// One line saying why the configuration was refused; empty when valid.
        std::string reason;
        /// The configuration sets DNS servers, which wg-quick applies through `resolvconf`.
        bool usesDns = false;
    };

    /// Checks `text`. When `resolvconfAvailable` is false, a configuration that sets DNS is refused
    /// up front: wg-quick would otherwise fail halfway, after creating the link.
    static Verdict validate(std::string_view text, bool resolvconfAvailable);

    /// Whether `resolvconf` is an executable in one of the system's program directories.
    static bool resolvconfInstalled();
};
