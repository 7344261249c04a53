// The plan list answer: every object of the "data" list read as a plan, leniently.

#include "core/services/bootstrap/bootstrap.h"
#include "core/utils/lenient_json.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const Json body = decodeAnswer(data, size);
    try {
        for (const Json &record : ApiResponse::list(body))
            [[maybe_unused]] const PlanConfig plan = PlanConfig::fromJson(record);
    } catch (const LenientJson::MalformedError &) {
        // the documented refusal of a plan whose lists are not lists
    }
    return 0;
}
