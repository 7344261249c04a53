// The server catalogue and the recommended server: each object read as a location, and its written form
// (the local copy) read back into the same fields.

#include "core/models/vpn_server_entity.h"
#include "fuzz_support.h"

namespace {

void readLocation(const Json &object)
{
    try {
        const VpnServerEntity server = VpnServerEntity::fromJson(object);
        const Json written = server.toJson();
        FUZZ_CHECK(VpnServerEntity::fromJson(throughStore(written)).toJson() == written);
        [[maybe_unused]] const QString shown = server.location() + server.flagAsset();
    } catch (const VpnServerFormatError &) {
        // the documented refusal of an unreadable record
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const Json body = decodeAnswer(data, size);
    for (const Json &object : ApiResponse::list(body))
        readLocation(object);
    if (const Json recommended = ApiResponse::object(body); !recommended.empty())
        readLocation(recommended);
    return 0;
}
