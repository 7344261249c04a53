// The bootstrap answer: read leniently into the configuration in force, and cached as text that the next
// start reads back into the same configuration.

#include "core/services/bootstrap/bootstrap.h"
#include "core/utils/lenient_json.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const Json payload = ApiResponse::object(decodeAnswer(data, size));
    Bootstrap live;
    try {
        live = Bootstrap::fromJson(payload);
    } catch (const LenientJson::MalformedError &) {
        return 0; // the documented refusal: the configuration in force stays
    }
    FUZZ_CHECK(Bootstrap::fromJson(throughStore(payload)) == live);
    return 0;
}
