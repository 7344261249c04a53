#pragma once

#include "core/utils/json.h"

#include <optional>

/// The signed-in user's record as the panel describes it ("authUser" in the store): the profile object
/// with its "entitlements" object.
namespace UserRecord {

/// The premium rule: "tier" is the text "PREMIUM", or "entitlements"."premium" is the boolean true.
/// Anything else, including no record or a record that is not an object, is the free tier.
bool isPremium(const std::optional<Json> &user);

} // namespace UserRecord
