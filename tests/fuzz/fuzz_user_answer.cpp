// The signed-in user's answers: the profile ("/api/v1/me") and its entitlements ("/api/v1/me/entitlements"),
// merged into the user record as the profile sync does, stored as text and read back by a later start.
// The input holds both answers, split at the first NUL byte.

#include "core/services/auth/user_record.h"
#include "fuzz_support.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto *split = static_cast<const std::uint8_t *>(std::memchr(data, 0, size));
    const std::size_t profileSize = split ? std::size_t(split - data) : size;
    Json profile = ApiResponse::object(decodeAnswer(data, profileSize));
    if (profile.empty())
        return 0; // the sync keeps the stored record
    if (split)
        profile["entitlements"] = ApiResponse::object(decodeAnswer(split + 1, size - profileSize - 1));

    const Json stored = throughStore(profile);
    FUZZ_CHECK(stored.is_object());
    FUZZ_CHECK(stored == profile);
    FUZZ_CHECK(UserRecord::isPremium(stored) == UserRecord::isPremium(profile));
    return 0;
}
