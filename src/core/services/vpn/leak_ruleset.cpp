#include "core/services/vpn/leak_ruleset.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

namespace {

// 128 bits hold every IPv6 address and the end of ::/0; IPv4 uses the same type for one merge routine.
using Address = unsigned __int128;

struct Range
{
    Address first = 0;
    Address last = 0;
};

constexpr std::string_view Whitespace = " \t\r";

std::string_view trimmed(std::string_view text)
{
    const std::size_t start = text.find_first_not_of(Whitespace);
    if (start == std::string_view::npos)
        return {};
    const std::size_t end = text.find_last_not_of(Whitespace);
    return text.substr(start, end - start + 1);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

/// Decimal digits only (no sign, no spaces), within `max`.
std::optional<unsigned> parseNumber(std::string_view text, unsigned max)
{
    if (text.empty() || text.size() > 5)
        return std::nullopt;
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > max)
        return std::nullopt;
    return value;
}

struct Binary
{
    bool v6 = false;
    std::array<unsigned char, 16> bytes{};
};

/// inet_pton on a strict form: no brackets, no zone, no spaces, no embedded NUL.
std::optional<Binary> toBinary(std::string_view text)
{
    if (text.empty() || text.size() > INET6_ADDRSTRLEN)
        return std::nullopt;
    const std::string copy(text);
    if (copy.find('\0') != std::string::npos)
        return std::nullopt;
    Binary binary;
    if (copy.find(':') == std::string::npos) {
        if (inet_pton(AF_INET, copy.c_str(), binary.bytes.data()) != 1)
            return std::nullopt;
        return binary;
    }
    binary.v6 = true;
    if (inet_pton(AF_INET6, copy.c_str(), binary.bytes.data()) != 1)
        return std::nullopt;
    return binary;
}

Address toNumber(const Binary &binary)
{
    Address value = 0;
    const std::size_t length = binary.v6 ? 16 : 4;
    for (std::size_t i = 0; i < length; ++i)
        value = (value << 8) | binary.bytes[i];
    return value;
}

/// One `AllowedIPs` entry (`address/prefix`, or a bare address for a single host) as a range.
std::optional<std::pair<bool, Range>> parseCidr(std::string_view text)
{
    const std::size_t slash = text.find('/');
    const auto binary = toBinary(text.substr(0, slash));
    if (!binary)
        return std::nullopt;
    const unsigned bits = binary->v6 ? 128 : 32;
    unsigned prefix = bits;
    if (slash != std::string_view::npos) {
        const auto parsed = parseNumber(text.substr(slash + 1), bits);
        if (!parsed)
            return std::nullopt;
        prefix = *parsed;
    }
    const Address all = binary->v6 ? ~Address{0} : Address{0xffffffffU};
    // Host bits below the prefix are ignored, as wg does.
    const Address hostMask =
        prefix == 0 ? all : (prefix == bits ? Address{0} : ((Address{1} << (bits - prefix)) - 1));
    const Address first = toNumber(*binary) & ~hostMask & all;
    return std::make_pair(binary->v6, Range{first, first | hostMask});
}

/// Whether the ranges together cover [0, last] without a gap.
bool covers(std::vector<Range> ranges, Address last)
{
    std::sort(ranges.begin(), ranges.end(), [](const Range &a, const Range &b) { return a.first < b.first; });
    Address next = 0; // the lowest address not yet covered
    for (const Range &range : ranges) {
        if (range.first > next)
            return false;
        if (range.last >= next) {
            if (range.last == last)
                return true;
            next = range.last + 1;
        }
    }
    return false;
}

/// `a.b.c.d:port` or `[v6]:port`; nullopt for a host name or anything else.
std::optional<LeakRuleset::Endpoint> parseEndpoint(std::string_view text)
{
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const std::string_view host = text.substr(0, colon);
    const auto port = parseNumber(text.substr(colon + 1), 65535);
    if (!port || *port == 0)
        return std::nullopt;
    // An IPv6 endpoint must be bracketed: without brackets its port cannot be told apart.
    const bool bracketed = host.size() > 2 && host.front() == '[' && host.back() == ']';
    if (!bracketed && host.find(':') != std::string_view::npos)
        return std::nullopt;
    LeakRuleset::Endpoint endpoint;
    if (!LeakRuleset::parseAddress(host, endpoint.address))
        return std::nullopt;
    endpoint.port = static_cast<std::uint16_t>(*port);
    return endpoint;
}

bool validInterfaceName(std::string_view name)
{
    if (name.empty() || name.size() > 15 || name == "." || name == "..")
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
               || c == '-' || c == '.';
    });
}

bool isIpv6(const std::string &canonical) { return canonical.find(':') != std::string::npos; }

} // namespace

bool LeakRuleset::parseAddress(std::string_view text, std::string &canonical)
{
    bool bracketed = false;
    if (!text.empty() && text.front() == '[') {
        if (text.size() < 3 || text.back() != ']')
            return false;
        text = text.substr(1, text.size() - 2);
        bracketed = true;
    }
    const auto binary = toBinary(text);
    if (!binary || (bracketed && !binary->v6))
        return false;
    char buffer[INET6_ADDRSTRLEN] = {};
    if (!inet_ntop(binary->v6 ? AF_INET6 : AF_INET, binary->bytes.data(), buffer, sizeof buffer))
        return false;
    canonical = buffer;
    return true;
}

LeakRuleset::Scope LeakRuleset::scopeOf(std::string_view config)
{
    Scope scope;
    std::vector<Range> v4;
    std::vector<Range> v6;
    // Each peer's endpoint text; nullopt while a peer has none.
    std::vector<std::optional<std::string>> peerEndpoints;
    bool inPeer = false;

    std::size_t position = 0;
    while (position <= config.size()) {
        const std::size_t end = std::min(config.find('\n', position), config.size());
        std::string_view line = config.substr(position, end - position);
        position = end + 1;
        line = trimmed(line.substr(0, line.find('#')));
        if (line.empty())
            continue;
        if (line.front() == '[') {
            inPeer = equalsIgnoringCase(line, "[Peer]");
            if (inPeer)
                peerEndpoints.emplace_back();
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!inPeer || equals == std::string_view::npos)
            continue;
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        if (equalsIgnoringCase(key, "AllowedIPs")) {
            std::size_t start = 0;
            while (start <= value.size()) {
                const std::size_t comma = std::min(value.find(',', start), value.size());
                const std::string_view entry = trimmed(value.substr(start, comma - start));
                start = comma + 1;
                if (entry.empty())
                    continue;
                const auto range = parseCidr(entry);
                if (!range) {
                    scope.reason = "an AllowedIPs entry is not an address range: " + std::string(entry);
                    return scope;
                }
                (range->first ? v6 : v4).push_back(range->second);
            }
        } else if (equalsIgnoringCase(key, "Endpoint")) {
            peerEndpoints.back() = std::string(value);
        }
    }

    scope.allIpv4 = covers(v4, Address{0xffffffffU});
    scope.allIpv6 = covers(v6, ~Address{0});
    for (const auto &text : peerEndpoints) {
        const auto endpoint = text ? parseEndpoint(*text) : std::nullopt;
        if (endpoint) {
            scope.endpoints.push_back(*endpoint);
        } else if (scope.carriesAllTraffic()) {
            // A host name would be resolved outside the block, and its address could not be pinned.
            scope.endpoints.clear();
            scope.reason = EndpointNotAnAddress;
            return scope;
        }
    }
    scope.valid = true;
    return scope;
}

std::string LeakRuleset::install(const Options &options)
{
    if (!validInterfaceName(options.interfaceName))
        return {};
    std::vector<std::string> rules;
    rules.emplace_back("oifname \"lo\" accept");
    rules.emplace_back("oifname \"" + options.interfaceName + "\" accept");
    // The endpoints come before the DNS drop: a peer may listen on port 53, and its exact address and
    // port carry only the tunnel's own packets.
    for (const Endpoint &endpoint : options.endpoints) {
        std::string address;
        if (endpoint.port == 0 || !parseAddress(endpoint.address, address))
            return {};
        rules.emplace_back(std::string(isIpv6(address) ? "ip6" : "ip") + " daddr " + address + " udp dport "
                           + std::to_string(endpoint.port) + " accept");
    }
    // Before anything of the local network is let through: a LAN resolver would see every lookup.
    rules.emplace_back("meta l4proto { udp, tcp } th dport { 53, 853 } drop");
    if (!options.panelAddresses.empty() && options.panelPort == 0)
        return {};
    for (const std::string &text : options.panelAddresses) {
        std::string address;
        if (!parseAddress(text, address))
            return {};
        rules.emplace_back(std::string(isIpv6(address) ? "ip6" : "ip") + " daddr " + address + " tcp dport "
                           + std::to_string(options.panelPort) + " accept");
    }
    rules.emplace_back("meta nfproto ipv4 udp sport 68 udp dport 67 accept");
    rules.emplace_back("meta nfproto ipv6 udp sport 546 udp dport 547 accept");
    // Neighbour discovery never leaves the link: its packets carry hop limit 255 (RFC 4861), and MLD
    // reports, which keep the solicited-node groups alive on snooping switches, go to ff02::/16.
    rules.emplace_back(
        "icmpv6 type { nd-neighbor-solicit, nd-neighbor-advert, nd-router-solicit } ip6 hoplimit 255 "
        "accept");
    rules.emplace_back(
        "ip6 daddr ff02::/16 icmpv6 type { mld-listener-report, mld2-listener-report } accept");
    if (options.allowLan) {
        rules.emplace_back(
            "ip daddr { 10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16, 169.254.0.0/16, 224.0.0.0/4, "
            "255.255.255.255 } accept");
        rules.emplace_back("ip6 daddr { fe80::/10, fc00::/7, ff02::/16 } accept");
    }

    // Declaring the table before deleting it makes the delete succeed when there was none; all three
    // statements are one transaction, so the old table's rules hold until the new ones do.
    std::string script = removal();
    script +=
        "table inet quorvel {\n\tchain output {\n\t\ttype filter hook output priority 0; policy drop;\n";
    for (const std::string &rule : rules)
        script += "\t\t" + rule + "\n";
    script += "\t}\n}\n";
    return script;
}

std::string LeakRuleset::removal() { return "table inet quorvel {}\ndelete table inet quorvel\n"; }
