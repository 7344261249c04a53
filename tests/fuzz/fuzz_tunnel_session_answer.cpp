// The tunnel answers: the provisioned session and the heartbeat's traffic figures.

#include "core/services/vpn/tunnel_session.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const Json answer = ApiResponse::object(decodeAnswer(data, size));
    try {
        const TunnelSession session = TunnelSession::fromJson(answer);
        [[maybe_unused]] const bool usable = session.isUsable();
        [[maybe_unused]] const QString where = session.server().location();
    } catch (const VpnServerFormatError &) {
        // the documented refusal of a session whose server cannot be read
    }

    // The heartbeat reads "transfer" from the same kind of envelope.
    const auto transfer = answer.find("transfer");
    [[maybe_unused]] const TunnelTransfer figures = TunnelTransfer::fromJson(
        transfer != answer.end() && transfer->is_object() ? *transfer : Json::object());
    return 0;
}
