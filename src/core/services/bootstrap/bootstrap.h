#pragma once

#include "core/utils/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

/// One plan as the panel describes it (the bootstrap's "subscription"."plans" and the plan list share
/// the shape). Absent or mistyped members take their defaults.
struct PlanConfig
{
    QString code;
    QString name;
    QString interval = QStringLiteral("month");
    std::optional<QString> description;
    /// "price"."amountMinor": minor units; a fraction is truncated, numeric text parsed, else 0.
    std::int64_t amountMinor = 0;
    /// "price"."currency", ISO 4217.
    QString currency = QStringLiteral("USD");
    QStringList highlights;

    /// Parses one plan (a non-object reads as all defaults). Throws `LenientJson::MalformedError` when
    /// "highlights" or "protocols" is present but not a list.
    static PlanConfig fromJson(const Json &value);
    friend bool operator==(const PlanConfig &, const PlanConfig &) = default;
};

struct MonetizationConfig
{
    /// Lower-cased on reading.
    QString mode = QStringLiteral("free");
    bool isSubscriptionMode() const { return mode == QLatin1String("subscription"); }
    friend bool operator==(const MonetizationConfig &, const MonetizationConfig &) = default;
};

struct SubscriptionConfig
{
    QList<PlanConfig> plans;
    friend bool operator==(const SubscriptionConfig &, const SubscriptionConfig &) = default;
};

struct UpdateConfig
{
    /// The panel decides for the build the client reported; the client compares no build numbers.
    bool required = false;
    std::optional<QString> storeUrl;
    std::optional<QString> message;
    friend bool operator==(const UpdateConfig &, const UpdateConfig &) = default;
};

struct MaintenanceConfig
{
    bool enabled = false;
    std::optional<QString> message;
    friend bool operator==(const MaintenanceConfig &, const MaintenanceConfig &) = default;
};

struct LegalConfig
{
    /// Default: the built-in privacy page address.
    QString privacyUrl;
    /// Default: the built-in terms page address.
    QString termsUrl;
    friend bool operator==(const LegalConfig &, const LegalConfig &) = default;
};

struct SecurityConfig
{
    bool attestationRequired = false;
    std::optional<QString> method;
    std::optional<QString> turnstileSiteKey;
    std::optional<QString> challengeUrl;
    friend bool operator==(const SecurityConfig &, const SecurityConfig &) = default;
};

/// The remote configuration: maintenance and update gates, monetisation and plans, legal addresses,
/// attestation rules.
struct Bootstrap
{
    MonetizationConfig monetization;
    SubscriptionConfig subscription;
    UpdateConfig update;
    MaintenanceConfig maintenance;
    LegalConfig legal;
    SecurityConfig security;
    std::optional<QDateTime> updatedAt;

    /// The built-in default: mode "free", no plans, no update or maintenance, the built-in legal
    /// addresses, attestation not required.
    static Bootstrap defaults();
    /// Parses a bootstrap payload leniently: a missing or malformed section yields its defaults. Throws
    /// `LenientJson::MalformedError` when "subscription"."plans", or a plan's "highlights" or
    /// "protocols", is present but not a list.
    static Bootstrap fromJson(const Json &payload);
    friend bool operator==(const Bootstrap &, const Bootstrap &) = default;
};
