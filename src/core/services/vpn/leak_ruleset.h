#pragma once

// Plain C++ with no Qt: the root tunnel helper compiles this same file, so the helper route and the
// client's sudo route install exactly the same ruleset.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// The leak block: one nftables table of our own, `inet quorvel`, whose output chain drops every packet
/// that would leave this machine outside the tunnel while a full tunnel is meant to be up.
///
/// Let through: loopback; the tunnel's link; UDP to each peer's endpoint (address and port); DHCP and
/// IPv6 neighbour discovery / router solicitation; TCP to the panel's pinned addresses on its port; and,
/// only when allowed, the local network (RFC 1918, link-local, ULA, LAN multicast). DNS (port 53 and
/// 853, UDP and TCP) leaving on any link other than loopback and the tunnel is dropped before anything
/// else is let through, also to a LAN resolver; only the endpoints' exact address and UDP port come
/// first, since a peer may listen on port 53. IPv6 needs no rule of its own: a configuration that does not
/// route `::/0` sends IPv6 out of another link, where it is dropped.
///
/// Only this machine's own traffic (the output hook) is covered; forwarded traffic is not.
class LeakRuleset
{
public:
    /// The table's family and name: the only table the block ever creates, replaces or removes.
    static constexpr const char *TableFamily = "inet";
    static constexpr const char *TableName = "quorvel";
    /// Present (root-owned, world-readable) exactly while the block is installed, so that an
    /// unprivileged client can learn at start that a block outlived it.
    static constexpr const char *MarkerDirectory = "/run/quorvel";
    static constexpr const char *MarkerPath = "/run/quorvel/blocked";
    /// What the client says when a full-tunnel configuration names its endpoint by host name.
    static constexpr const char *EndpointNotAnAddress =
        "The tunnel configuration was refused: its endpoint must be an address.";

    struct Endpoint
    {
        /// An IPv4 or IPv6 address in canonical text form (no brackets).
        std::string address;
        std::uint16_t port = 0;
    };

    /// What a wg-quick configuration sends into the tunnel.
    struct Scope
    {
        /// False when the configuration cannot be read for a block; `reason` says why (one line).
        bool valid = false;
        std::string reason;
        /// The union of every peer's `AllowedIPs` covers all of IPv4 (e.g. `0.0.0.0/0`, or
        /// `0.0.0.0/1, 128.0.0.0/1`) / all of IPv6.
        bool allIpv4 = false;
        bool allIpv6 = false;
        /// Every peer's endpoint that is an address, in order: all of them when the configuration carries
        /// all traffic (a split configuration may name a peer by host name; it is left out).
        std::vector<Endpoint> endpoints;

        /// Whether the configuration carries all traffic, so that a block applies.
        bool carriesAllTraffic() const { return allIpv4 || allIpv6; }
    };

    /// Reads the peers' `AllowedIPs` and `Endpoint` of a configuration that passed
    /// `WireGuardConfigValidator`. A configuration that carries all traffic but names an endpoint by
    /// host name (or has none) is invalid with `EndpointNotAnAddress`; a split configuration is valid
    /// whatever its endpoints are, since no block applies to it.
    static Scope scopeOf(std::string_view config);

    struct Options
    {
        /// The tunnel's link, the one link besides loopback that may carry anything.
        std::string interfaceName = "quorvel";
        std::vector<Endpoint> endpoints;
        bool allowLan = false;
        /// The panel's addresses (canonical IPv4/IPv6 text), let through on `panelPort` over TCP only.
        std::vector<std::string> panelAddresses;
        std::uint16_t panelPort = 0;
    };

    /// The whole `nft -f` input that installs or replaces the table in one transaction (there is no
    /// moment without rules when one block replaces another). Only values that passed `parseAddress`
    /// and the interface name (letters, digits, `_`, `-`, `.`, at most 15) reach the text; anything
    /// else is left out and the result is empty.
    static std::string install(const Options &options);
    /// The `nft -f` input that removes the table, and succeeds when it was not there.
    static std::string removal();

    /// Parses an IPv4 or IPv6 address strictly (no host names, no prefixes, no zone, brackets allowed
    /// around IPv6) into canonical text. False when it is not one.
    static bool parseAddress(std::string_view text, std::string &canonical);
};
