#include "core/services/auth/user_record.h"

namespace UserRecord {

bool isPremium(const std::optional<Json> &user)
{
    if (!user || !user->is_object())
        return false;
    if (auto tier = user->find("tier"); tier != user->end() && tier->is_string() && *tier == "PREMIUM")
        return true;
    auto entitlements = user->find("entitlements");
    if (entitlements == user->end() || !entitlements->is_object())
        return false;
    auto premium = entitlements->find("premium");
    return premium != entitlements->end() && premium->is_boolean() && premium->get<bool>();
}

} // namespace UserRecord
