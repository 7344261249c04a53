// The configuration check in front of root: any text gets a verdict, and a refusal always says why.

#include "core/services/vpn/wireguard_config_validator.h"
#include "fuzz_check.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const auto withResolvconf = WireGuardConfigValidator::validate(text, true);
    const auto withoutResolvconf = WireGuardConfigValidator::validate(text, false);
    FUZZ_CHECK(withResolvconf.valid == withResolvconf.reason.empty());
    FUZZ_CHECK(withoutResolvconf.valid == withoutResolvconf.reason.empty());
    // Without resolvconf only a configuration that sets DNS is refused in addition.
    FUZZ_CHECK(withoutResolvconf.valid == (withResolvconf.valid && !withResolvconf.usesDns));
    return 0;
}
