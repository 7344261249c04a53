// The public IP-geolocation answer: read strictly by type into what the screens show.

#include "features/network_info/data/models/network_info_model.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    try {
        const NetworkInfoModel model = NetworkInfoModel::fromJson(decodeAnswer(data, size));
        [[maybe_unused]] const NetworkInfoEntity shown = model.toEntity();
        [[maybe_unused]] const QString written = jsonText(model.toJson());
    } catch (const NetworkInfoFormatError &) {
        // the documented refusal of an answer of the wrong shape
    }
    return 0;
}
