#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

class UserRecord;

/// What the profile's plan card shows for a user record: the title row, the rows of label and value
/// that apply, and which button sits under them.
struct PlanCard
{
    struct Row
    {
        QString label;
        QString value;
        friend bool operator==(const Row &, const Row &) = default;
    };

    /// `entitlements.premium` is true, or the tier is "PREMIUM".
    bool premium = false;
    /// The subscription's plan name, or "Premium" / "Free".
    QString title;
    /// "Premium" / "Free".
    QString chip;
    /// In order, each only when it applies: "Ads", "Devices", "Protocols", "Renews"/"Expires",
    /// "Billed via".
    QList<Row> rows;
    /// A web subscription that renews: the cancel-renewal button.
    bool cancelRenewal = false;
    /// A free user while premium is sold: "Upgrade to Premium".
    bool upgrade = false;

    /// The card for `user`; `sellingPremium` is whether the monetization mode is "subscription".
    static PlanCard from(const UserRecord &user, bool sellingPremium);

    /// The rows as QML reads them: a list of { label, value }.
    QVariantList rowList() const;
};
