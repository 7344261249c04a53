#pragma once

#include "core/utils/json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

/// Read access to the user record the panel returns and the session record keeps (with the
/// entitlements the client adds under "entitlements"). Every key may be missing or of another type;
/// each reader then answers its empty form, so a screen can show a record of any shape, or none.
class UserRecord
{
public:
    /// An absent record, or one that is not an object, reads as empty.
    explicit UserRecord(std::optional<Json> record = std::nullopt);

    bool isPresent() const { return m_present; }

    /// The premium rule: "tier" is the text "PREMIUM", or "entitlements"."premium" is the boolean true.
    /// Anything else, including no record or a record that is not an object, is the free tier.
    static bool isPremium(const std::optional<Json> &user);

    /// Trimmed texts; "" when missing or not text.
    QString name() const;
    QString email() const;
    QString country() const;
    QString avatarUrl() const;
    /// "tier"; "FREE" when missing.
    QString tier() const;
    bool isPremiumTier() const { return tier() == QLatin1String("PREMIUM"); }
    /// A missing "emailVerified" (or record) counts as verified; only a value other than true does not.
    bool emailVerified() const;
    /// "emailVerified" is exactly true (the verified icon); a missing key shows the warning icon.
    bool emailVerifiedExactly() const;
    std::optional<QDateTime> createdAt() const;

    /// "entitlements" when it is an object, else an empty object.
    const Json &entitlements() const;
    bool entitledPremium() const;
    std::optional<int> maxDevices() const;
    /// "protocols" as texts, when it is a list.
    QStringList protocols() const;
    bool noAds() const;
    /// "entitlements"."subscription" when it is an object, else an empty object.
    const Json &subscription() const;
    QString planName() const;
    std::optional<QDateTime> expiresAt() const;
    bool autoRenew() const;
    /// "subscription"."platform" as text; none when missing.
    std::optional<QString> platform() const;

    /// A member of `object` as text: strings as themselves, numbers and booleans in their JSON form,
    /// anything else (missing, null, lists, objects) as "".
    static QString textOf(const Json &object, const char *key);

private:
    Json m_record;
    bool m_present = false;
};
