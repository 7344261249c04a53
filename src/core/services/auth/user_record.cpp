/*
 * Reads a JSON user record through a chain of fallbacks. The constructor makes sure m_record is an
 * object, entitlements and subscription narrow it to a nested object or a shared empty one, and
 * the other readers convert a single member from there, so a missing parent reads just like a
 * missing member. The two object readers return references that may point into the record, so they
 * must not outlive the UserRecord.
 */
#include "core/services/auth/user_record.h"

#include "core/helpers/date_format.h"
#include "core/utils/lenient_json.h"

#include <cmath>

namespace {

const Json &emptyObject()
{
    // Static because callers hand out references to it; a local object would be gone on return.
    static const Json empty = Json::object();
    return empty;
}

using LenientJson::isTrue;
using LenientJson::member;

} // namespace

UserRecord::UserRecord(std::optional<Json> record)
{
    if (record && record->is_object()) {
        m_record = std::move(*record);
        m_present = true;
    } else {
        // m_present stays false here, which tells an absent record from one that is an empty
        // object.
        m_record = Json::object();
    }
}

bool UserRecord::isPremium(const std::optional<Json> &user)
{
    if (!user || !user->is_object())
        return false;
    const Json &tier = member(*user, "tier");
    // Either condition is enough: tier "FREE" with a true entitlement is premium. The comparison
    // is case-sensitive, so "premium" does not match.
    return (tier.is_string() && tier == "PREMIUM")
           || isTrue(member(member(*user, "entitlements"), "premium"));
}

QString UserRecord::textOf(const Json &object, const char *key)
{
    const Json &value = member(object, key);
    // A list or an object in a text's place is no text at all.
    return value.is_structured() ? QString() : jsonTextForm(value);
}

QString UserRecord::name() const { return textOf(m_record, "name").trimmed(); }

QString UserRecord::email() const { return textOf(m_record, "email").trimmed(); }

QString UserRecord::country() const { return textOf(m_record, "country").trimmed(); }

QString UserRecord::avatarUrl() const { return textOf(m_record, "avatarUrl").trimmed(); }

QString UserRecord::tier() const
{
    const Json &value = member(m_record, "tier");
    // The default covers only a missing or null tier; a list or an object in its place reads as
    // "".
    return value.is_null() ? QStringLiteral("FREE") : textOf(m_record, "tier");
}

bool UserRecord::emailVerified() const
{
    // Differs from emailVerifiedExactly only for a missing or null value, which is true here and
    // false there.
    const Json &value = member(m_record, "emailVerified");
    return value.is_null() || isTrue(value);
}

bool UserRecord::emailVerifiedExactly() const { return isTrue(member(m_record, "emailVerified")); }

std::optional<QDateTime> UserRecord::createdAt() const
{
    return Helpers::parseIsoDateTime(textOf(m_record, "createdAt"));
}

const Json &UserRecord::entitlements() const
{
    const Json &value = member(m_record, "entitlements");
    return value.is_object() ? value : emptyObject();
}

bool UserRecord::entitledPremium() const { return isTrue(member(entitlements(), "premium")); }

std::optional<int> UserRecord::maxDevices() const
{
    // The number may come in several forms: 5, 5.9 and the text " 5 " all give 5, while the text
    // "5.9" gives none because toInt rejects it.
    const Json &value = member(entitlements(), "maxDevices");
    if (value.is_number_integer())
        return int(value.get<std::int64_t>());
    if (value.is_number_float() && std::isfinite(value.get<double>()))
        return int(std::trunc(value.get<double>()));
    if (value.is_string()) {
        bool ok = false;
        const int parsed = toQString(value.get_ref<const std::string &>()).trimmed().toInt(&ok);
        if (ok)
            return parsed;
    }
    return std::nullopt;
}

QStringList UserRecord::protocols() const
{
    const Json &value = member(entitlements(), "protocols");
    QStringList list;
    if (!value.is_array())
        return list;
    for (const Json &item : value) {
        // Nulls are dropped and other non-texts kept in their JSON form, so ["a", null, 7] gives
        // "a" and "7".
        if (item.is_string())
            list << toQString(item.get_ref<const std::string &>());
        else if (!item.is_null())
            list << toQString(item.dump());
    }
    return list;
}

bool UserRecord::noAds() const { return isTrue(member(entitlements(), "noAds")); }

const Json &UserRecord::subscription() const
{
    const Json &value = member(entitlements(), "subscription");
    return value.is_object() ? value : emptyObject();
}

QString UserRecord::planName() const { return textOf(subscription(), "planName").trimmed(); }

std::optional<QDateTime> UserRecord::expiresAt() const
{
    return Helpers::parseIsoDateTime(textOf(subscription(), "expiresAt"));
}

bool UserRecord::autoRenew() const { return isTrue(member(subscription(), "autoRenew")); }

std::optional<QString> UserRecord::platform() const
{
    const Json &value = member(subscription(), "platform");
    // None means missing or null; a platform that is present but empty is returned as "".
    if (value.is_null())
        return std::nullopt;
    return textOf(subscription(), "platform");
}
