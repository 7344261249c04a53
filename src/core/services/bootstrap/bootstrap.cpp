/*
 * Turns a JSON payload into a Bootstrap value. Bootstrap::fromJson hands one named section to each
 * parse function, and those read members through the LenientJson helpers with a fallback for what
 * is absent or unusable. A list member of the wrong shape is the exception: it throws, and since
 * fromJson returns by value, the caller gets either a complete configuration or none at all.
 * Nothing here keeps state between calls.
 */
#include "core/services/bootstrap/bootstrap.h"

#include "core/utils/lenient_json.h"
#include "quorvel/settings.h"

using namespace LenientJson;

namespace {

/// Present (and not null) but not a list.
bool isNonList(const Json &value) { return !value.is_null() && !value.is_array(); }

MonetizationConfig parseMonetization(const Json &section)
{
    MonetizationConfig config;
    // Lower-casing matters because isSubscriptionMode() compares case-sensitively: "Subscription"
    // is stored as "subscription" and matches.
    config.mode = text(member(section, "mode"), config.mode).toLower();
    return config;
}

SubscriptionConfig parseSubscription(const Json &section)
{
    SubscriptionConfig config;
    const Json &plans = member(section, "plans");
    // Null passes this check and the next one, so it yields an empty plan list, while a value such
    // as {} or "x" throws.
    if (isNonList(plans))
        throw MalformedError("subscription.plans is not a list");
    if (plans.is_array())
        for (const Json &plan : plans)
            config.plans.append(PlanConfig::fromJson(plan));
    return config;
}

UpdateConfig parseUpdate(const Json &section)
{
    UpdateConfig config;
    config.required = isTrue(member(section, "required"));
    config.storeUrl = textForm(member(section, "storeUrl"));
    config.message = textForm(member(section, "message"));
    return config;
}

MaintenanceConfig parseMaintenance(const Json &section)
{
    MaintenanceConfig config;
    config.enabled = isTrue(member(section, "enabled"));
    config.message = textForm(member(section, "message"));
    return config;
}

LegalConfig parseLegal(const Json &section)
{
    // Starts from the built-in addresses, because a plain LegalConfig holds empty strings and each
    // fallback below is the field's current value.
    LegalConfig config = Bootstrap::defaults().legal;
    config.privacyUrl = text(member(section, "privacyUrl"), config.privacyUrl);
    config.termsUrl = text(member(section, "termsUrl"), config.termsUrl);
    return config;
}

SecurityConfig parseSecurity(const Json &section)
{
    // The fields sit one level down, under "attestation", so a section without that object reads
    // as attestation not required.
    const Json attestation = asMap(member(section, "attestation"));
    SecurityConfig config;
    config.attestationRequired = isTrue(member(attestation, "required"));
    config.method = textForm(member(attestation, "method"));
    config.turnstileSiteKey = textForm(member(attestation, "turnstileSiteKey"));
    config.challengeUrl = textForm(member(attestation, "challengeUrl"));
    return config;
}

} // namespace

PlanConfig PlanConfig::fromJson(const Json &value)
{
    const Json plan = asMap(value);
    const Json &highlights = member(plan, "highlights");
    if (isNonList(highlights))
        throw MalformedError("plan highlights is not a list");
    // The shape of "protocols" is enforced although PlanConfig has no field for it, so a bad value
    // rejects the plan.
    if (isNonList(member(plan, "protocols")))
        throw MalformedError("plan protocols is not a list");

    PlanConfig config;
    config.code = text(member(plan, "code"), {});
    config.name = text(member(plan, "name"), {});
    config.interval = text(member(plan, "interval"), config.interval);
    config.description = textForm(member(plan, "description"));
    // A price that is not an object reads like an empty one, giving 0 and "USD".
    const Json price = asMap(member(plan, "price"));
    config.amountMinor = asInt(member(price, "amountMinor"), 0);
    config.currency = text(member(price, "currency"), config.currency);
    // An unusable item becomes the word "null" instead of being dropped, so highlights keeps the
    // length and order of the payload's list.
    if (highlights.is_array())
        for (const Json &item : highlights)
            config.highlights << text(item, QStringLiteral("null"));
    return config;
}

Bootstrap Bootstrap::defaults()
{
    Bootstrap config;
    config.legal.privacyUrl = QString::fromUtf8(Settings::privacyUrl);
    config.legal.termsUrl = QString::fromUtf8(Settings::termsUrl);
    return config;
}

Bootstrap Bootstrap::fromJson(const Json &payload)
{
    const Json document = asMap(payload);
    // Each section is replaced below, while updatedAt stays empty unless a valid time is found.
    Bootstrap config = defaults();
    config.monetization = parseMonetization(asMap(member(document, "monetization")));
    config.subscription = parseSubscription(asMap(member(document, "subscription")));
    config.update = parseUpdate(asMap(member(document, "update")));
    config.maintenance = parseMaintenance(asMap(member(document, "maintenance")));
    config.legal = parseLegal(asMap(member(document, "legal")));
    config.security = parseSecurity(asMap(member(document, "security")));
    // This tests whether a text is present, not whether it is non-empty; an empty or unparsable
    // one gives an invalid QDateTime, which is dropped without failing the document.
    if (const auto when = textForm(member(document, "updatedAt"))) {
        const QDateTime parsed = QDateTime::fromString(*when, Qt::ISODateWithMs);
        if (parsed.isValid())
            config.updatedAt = parsed;
    }
    return config;
}
