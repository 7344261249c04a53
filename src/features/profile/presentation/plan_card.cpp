/*
 * Reduces a user record to plain card data in one pass: first the premium flag, then the texts,
 * rows and buttons that depend on it. Optional facts add a row only when present, so the list
 * varies in length but keeps its order.
 */
#include "features/profile/presentation/plan_card.h"

#include "core/helpers/date_format.h"
#include "core/services/auth/user_record.h"
#include "features/profile/presentation/profile_texts.h"

#include <QVariantMap>

PlanCard PlanCard::from(const UserRecord &user, bool sellingPremium)
{
    PlanCard card;
    card.premium = user.entitledPremium() || user.isPremiumTier();
    const QString plain = card.premium ? QStringLiteral("Premium") : QStringLiteral("Free");
    const QString planName = user.planName();
    // A free user whose plan name is "Basic" gets the title "Basic" with the chip "Free".
    card.title = planName.isEmpty() ? plain : planName;
    card.chip = plain;

    card.rows.append(
        {QStringLiteral("Ads"), user.noAds() ? QStringLiteral("Removed") : QStringLiteral("Shown")});
    if (const std::optional<int> devices = user.maxDevices())
        card.rows.append({QStringLiteral("Devices"), QString::number(*devices)});
    if (const QStringList protocols = user.protocols(); !protocols.isEmpty())
        card.rows.append({QStringLiteral("Protocols"), protocols.join(QStringLiteral(", "))});
    if (const std::optional<QDateTime> expires = user.expiresAt())
        card.rows.append({user.autoRenew() ? QStringLiteral("Renews") : QStringLiteral("Expires"),
                          Helpers::shortDate(*expires)});
    const std::optional<QString> platform = user.platform();
    if (card.premium && platform)
        card.rows.append({QStringLiteral("Billed via"), ProfileTexts::billedVia(*platform)});

    // An absent platform compares unequal, so no button appears for it. This flag needs premium
    // and `upgrade` needs its absence, so the two are never both true.
    card.cancelRenewal = card.premium && platform == QStringLiteral("STRIPE") && user.autoRenew();
    card.upgrade = !card.premium && sellingPremium;
    return card;
}

QVariantList PlanCard::rowList() const
{
    QVariantList list;
    for (const Row &row : rows)
        list.append(QVariantMap{{QStringLiteral("label"), row.label}, {QStringLiteral("value"), row.value}});
    return list;
}
