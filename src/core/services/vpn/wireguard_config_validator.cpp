/*
 * Reads a wg-quick configuration line by line and decides whether it may be run. `validate` tracks
 * the current section and whether the open peer has a key, and stops at the first line it cannot
 * accept; a key is looked up in its section's table before its value goes to `isValidValue`.
 * `takeDns` walks the text again and reports no errors, so it relies on text that `validate`
 * accepted. `programInstalled` stands apart and asks the file system. No state is kept between
 * calls.
 */
#include "core/services/vpn/wireguard_config_validator.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

using Verdict = WireGuardConfigValidator::Verdict;

enum class Section { None, Interface, Peer };

// The sizes are compared first because `std::equal` with three iterators would otherwise read past
// the end of a shorter `b`. The casts keep `tolower` defined for bytes from 0x80 up.
bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x))
                      == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trim(std::string_view s)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

bool isDigits(std::string_view s)
{
    // With a 64-bit `unsigned long`, ten digits always fit (at most 9999999999), so the `stoul` in
    // `isNumberUpTo` cannot throw. Leading zeros count towards the ten.
    return !s.empty() && s.size() <= 10
           && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isNumberUpTo(std::string_view s, unsigned long max)
{
    return isDigits(s) && std::stoul(std::string(s)) <= max;
}

/// A WireGuard key: 32 bytes in standard Base64, 44 characters ending in "=".
bool isKey(std::string_view s)
{
    if (s.size() != 44 || s.back() != '=')
        return false;
    // The range stops before the final "=", which is already checked. An "=" any earlier fails
    // here, so the "==" ending of a 31-byte value is refused.
    return std::all_of(s.begin(), s.end() - 1, [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/';
    });
}

bool isIpAddress(std::string_view s, int *family = nullptr)
{
    // `inet_pton` needs text that ends in a NUL, which a view does not promise, hence the copy.
    // `family` is written only on success.
    const std::string text(s);
    unsigned char buffer[16];
    if (inet_pton(AF_INET, text.c_str(), buffer) == 1) {
        if (family)
            *family = AF_INET;
        return true;
    }
    if (inet_pton(AF_INET6, text.c_str(), buffer) == 1) {
        if (family)
            *family = AF_INET6;
        return true;
    }
    return false;
}

/// An address with an optional prefix length ("10.0.0.2/32", "fd00::2").
bool isAddressWithPrefix(std::string_view s)
{
    const auto slash = s.find('/');
    int family = 0;
    // Without a slash the length is `npos`, so `substr` yields the whole text.
    if (!isIpAddress(s.substr(0, slash), &family))
        return false;
    if (slash == std::string_view::npos)
        return true;
    return isNumberUpTo(s.substr(slash + 1), family == AF_INET ? 32 : 128);
}

bool isHostName(std::string_view s)
{
    return !s.empty() && s.size() <= 253 && s.front() != '-' && s.front() != '.'
           && std::all_of(s.begin(), s.end(), [](char c) {
                  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.';
              });
}

/// "host:port", "1.2.3.4:port" or "[v6]:port".
bool isEndpoint(std::string_view s)
{
    // The last colon starts the port, because an IPv6 address has colons of its own:
    // "[fd00::1]:51820" splits before 51820. An IPv6 address without brackets is refused, since
    // `isHostName` allows no colon.
    const auto colon = s.rfind(':');
    if (colon == std::string_view::npos || !isNumberUpTo(s.substr(colon + 1), 65535))
        return false;
    const std::string_view host = s.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        int family = 0;
        return isIpAddress(host.substr(1, host.size() - 2), &family) && family == AF_INET6;
    }
    return isHostName(host);
}

/// wg-quick splits list values on commas and white space.
std::vector<std::string_view> splitList(std::string_view s)
{
    std::vector<std::string_view> items;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == ',' || s[i] == ' ' || s[i] == '\t') {
            if (i > start)
                items.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    return items;
}

template<class Pred> bool isListOf(std::string_view s, Pred pred)
{
    // `all_of` is true for an empty list, so emptiness is tested separately; a value of only
    // commas and spaces is refused.
    const auto items = splitList(s);
    return !items.empty() && std::all_of(items.begin(), items.end(), pred);
}

// The key picks the shape its value must have. A key without a branch here falls through to false,
// so a new name in the tables below is refused until it gets one.
bool isValidValue(std::string_view key, std::string_view value)
{
    if (equalsIgnoreCase(key, "PrivateKey") || equalsIgnoreCase(key, "PublicKey")
        || equalsIgnoreCase(key, "PresharedKey"))
        return isKey(value);
    if (equalsIgnoreCase(key, "ListenPort"))
        return isNumberUpTo(value, 65535);
    if (equalsIgnoreCase(key, "FwMark")) {
        if (value == "off" || isNumberUpTo(value, 0xffffffffUL))
            return true;
        // The prefix and at most eight hexadecimal digits make ten characters, so the largest mark
        // is 0xffffffff, the same limit as in decimal.
        return value.size() > 2 && value.size() <= 10
               && (value.substr(0, 2) == "0x" || value.substr(0, 2) == "0X")
               && std::all_of(value.begin() + 2, value.end(),
                              [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    }
    if (equalsIgnoreCase(key, "MTU"))
        return isNumberUpTo(value, 65535);
    if (equalsIgnoreCase(key, "Table"))
        return value == "off" || value == "auto" || isNumberUpTo(value, 0xffffffffUL);
    if (equalsIgnoreCase(key, "Address") || equalsIgnoreCase(key, "AllowedIPs"))
        return isListOf(value, isAddressWithPrefix);
    if (equalsIgnoreCase(key, "DNS"))
        return isListOf(value, [](std::string_view item) { return isIpAddress(item) || isHostName(item); });
    if (equalsIgnoreCase(key, "Endpoint"))
        return isEndpoint(value);
    if (equalsIgnoreCase(key, "PersistentKeepalive"))
        return value == "off" || isNumberUpTo(value, 65535);
    return false;
}

constexpr std::string_view InterfaceKeys[] = {"PrivateKey", "ListenPort", "FwMark", "Address",
                                              "DNS",        "MTU",        "Table"};
constexpr std::string_view PeerKeys[] = {"PublicKey", "PresharedKey", "AllowedIPs", "Endpoint",
                                         "PersistentKeepalive"};
// These keys would be refused as unknown anyway; their own table gives them a reason that says
// why.
constexpr std::string_view CommandKeys[] = {"PreUp", "PostUp", "PreDown", "PostDown", "SaveConfig"};

// Answers a pointer to the table's own spelling, or null. Callers can then compare it exactly and
// print it, however the configuration wrote the key.
template<std::size_t N>
const std::string_view *findKey(const std::string_view (&keys)[N], std::string_view key)
{
    const auto it = std::find_if(std::begin(keys), std::end(keys),
                                 [key](std::string_view known) { return equalsIgnoreCase(known, key); });
    return it == std::end(keys) ? nullptr : it;
}

// Line number 0 means the reason concerns the whole configuration, so no line is named. `valid`
// keeps its default of false.
Verdict refuse(std::size_t lineNumber, const std::string &why)
{
    Verdict verdict;
    verdict.reason = lineNumber ? "line " + std::to_string(lineNumber) + ": " + why : why;
    return verdict;
}

} // namespace

WireGuardConfigValidator::Verdict WireGuardConfigValidator::validate(std::string_view text, bool dnsAvailable)
{
    if (text.size() > MaxConfigBytes)
        return refuse(0, "the configuration is larger than 64 KiB");

    Section section = Section::None;
    int interfaces = 0;
    // True while no peer is waiting for its key. A [Peer] header clears it, PublicKey sets it
    // again, and the next header or the end of the text checks it.
    bool peerHasKey = true;
    bool usesDns = false;
    std::size_t lineNumber = 0;
    std::size_t peerLine = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        // The "\r" of a CRLF line end goes first, or the control character check below would
        // refuse the line. One anywhere else is still refused.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Runs before the comment is cut off, so control characters are refused inside comments
        // too. Bytes from 0x80 up pass this check, so a comment may hold UTF-8 text.
        for (const char c : line) {
            const auto byte = static_cast<unsigned char>(c);
            if ((byte < 0x20 && c != '\t') || byte == 0x7f)
                return refuse(lineNumber, "control characters are not allowed");
        }
        const std::string_view content = trim(line.substr(0, line.find('#')));
        if (content.empty())
            continue;

        if (content.front() == '[') {
            if (!peerHasKey)
                return refuse(peerLine, "a [Peer] section has no PublicKey");
            if (equalsIgnoreCase(content, "[Interface]")) {
                if (++interfaces > 1)
                    return refuse(lineNumber, "more than one [Interface] section");
                section = Section::Interface;
            } else if (equalsIgnoreCase(content, "[Peer]")) {
                section = Section::Peer;
                peerHasKey = false;
                peerLine = lineNumber;
            } else {
                return refuse(lineNumber, "unknown section " + std::string(content));
            }
            continue;
        }

        // Only the first "=" separates key and value; the one that ends a Base64 key stays in the
        // value.
        const auto equals = content.find('=');
        if (equals == std::string_view::npos)
            return refuse(lineNumber, "expected \"Key = Value\"");
        const std::string_view key = trim(content.substr(0, equals));
        const std::string_view value = trim(content.substr(equals + 1));
        // Tested before the section, so a command key gets this reason wherever it stands.
        if (const auto *command = findKey(CommandKeys, key))
            return refuse(lineNumber,
                          std::string(*command) + " is not allowed: it would run commands as root");
        if (section == Section::None)
            return refuse(lineNumber, "a key outside of any section");
        const std::string_view *known =
            section == Section::Interface ? findKey(InterfaceKeys, key) : findKey(PeerKeys, key);
        if (!known) {
            return refuse(lineNumber, "unknown key \"" + std::string(key) + "\" in the ["
                                          + (section == Section::Interface ? "Interface" : "Peer")
                                          + "] section");
        }
        if (!isValidValue(*known, value))
            return refuse(lineNumber, "invalid value for " + std::string(*known));
        // An exact comparison is enough because `known` points at the table's spelling, even when
        // the line said "publickey".
        if (*known == "PublicKey")
            peerHasKey = true;
        if (*known == "DNS")
            usesDns = true;
    }
    // The last peer has no header after it to trigger the check in the loop.
    if (!peerHasKey)
        return refuse(peerLine, "a [Peer] section has no PublicKey");
    if (interfaces == 0)
        return refuse(0, "the configuration has no [Interface] section");
    if (usesDns && !dnsAvailable) {
        return refuse(0, "the configuration sets DNS, but this system has no resolvconf to apply it "
                         "(install openresolv, or systemd-resolved with the Quorvel tunnel helper)");
    }

    Verdict verdict;
    verdict.valid = true;
    verdict.usesDns = usesDns;
    return verdict;
}

WireGuardConfigValidator::DnsSettings WireGuardConfigValidator::takeDns(std::string_view text)
{
    DnsSettings settings;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // `end` includes the newline, so kept lines are copied byte for byte, comments and line
        // ends included.
        end = end == std::string_view::npos ? text.size() : end + 1;
        const std::string_view line = text.substr(start, end - start);
        start = end;
        const std::string_view content = trim(line.substr(0, line.find_first_of("#\r\n")));
        const auto equals = content.find('=');
        // The section is not tracked: `validate` accepts DNS only under [Interface], so a match
        // can only come from there.
        if (equals == std::string_view::npos || !equalsIgnoreCase(trim(content.substr(0, equals)), "DNS")) {
            settings.configWithoutDns.append(line);
            continue;
        }
        for (const std::string_view item : splitList(trim(content.substr(equals + 1)))) {
            (isIpAddress(item) ? settings.servers : settings.searchDomains).emplace_back(item);
        }
    }
    return settings;
}

bool WireGuardConfigValidator::programInstalled(std::string_view name, std::string_view path)
{
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(':', start);
        if (end == std::string_view::npos)
            end = path.size();
        // Empty entries are skipped. By PATH convention they mean the current directory, which
        // therefore is not searched.
        if (end > start) {
            const std::string candidate =
                std::string(path.substr(start, end - start)) + "/" + std::string(name);
            if (access(candidate.c_str(), X_OK) == 0)
                return true;
        }
        start = end + 1;
    }
    return false;
}
