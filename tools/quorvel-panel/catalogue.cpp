/*
 * Holds the locations, plans and coupon as constant tables and turns their entries into JSON. Each
 * table is a function-local static, built on first use and never changed, so the references and
 * pointers handed out stay valid for the rest of the run and callers must not free them. The
 * lookups scan in order and answer null when nothing matches.
 */
#include "catalogue.h"

namespace Catalogue {

const QList<Location> &locations()
{
    // Values are matched to the fields of Location by position, so a new or moved field means
    // editing every row. Neighbouring numbers swap without a compile error: 50, 10 for Frankfurt
    // is 50 Mbit/s and 10 ms.
    static const QList<Location> list = {
        {QStringLiteral("de-fra"), QStringLiteral("de"), 1, QStringLiteral("Frankfurt"),
         QStringLiteral("Frankfurt"), QStringLiteral("Hesse"), QStringLiteral("HE"), QStringLiteral("60311"),
         QStringLiteral("DE"), QStringLiteral("Germany"), QStringLiteral("🇩🇪"),
         QStringLiteral("Europe/Berlin"), 50.1109, 8.6821, false, 50, 10, 64601,
         QStringLiteral("Quorvel Lab Frankfurt")},
        {QStringLiteral("us-nyc"), QStringLiteral("us"), 2, QStringLiteral("New York"),
         QStringLiteral("New York"), QStringLiteral("New York"), QStringLiteral("NY"),
         QStringLiteral("10001"), QStringLiteral("US"), QStringLiteral("United States"), QStringLiteral("🇺🇸"),
         QStringLiteral("America/New_York"), 40.7128, -74.0060, false, 30, 45, 64602,
         QStringLiteral("Quorvel Lab New York")},
        {QStringLiteral("jp-tyo"), QStringLiteral("jp"), 3, QStringLiteral("Tokyo"), QStringLiteral("Tokyo"),
         QStringLiteral("Tokyo"), QStringLiteral("13"), QStringLiteral("100-0001"), QStringLiteral("JP"),
         QStringLiteral("Japan"), QStringLiteral("🇯🇵"), QStringLiteral("Asia/Tokyo"), 35.6762, 139.6503, true,
         100, 110, 64603, QStringLiteral("Quorvel Lab Tokyo")},
    };
    return list;
}

// The match is exact and case-sensitive, so DE-FRA finds nothing.
const Location *find(const QString &id)
{
    for (const Location &location : locations()) {
        if (location.id == id)
            return &location;
    }
    return nullptr;
}

// premium describes the location itself, while locked is the caller's view: Tokyo is premium for
// everyone but unlocked for a subscriber. The hostname is derived from the id, as in
// de-fra.lab.quorvel.
Json serverJson(const Location &location, bool locked, int loadPercent)
{
    return Json{
        {"id", location.id.toStdString()},
        {"name", location.name.toStdString()},
        {"hostname", (location.id + QStringLiteral(".lab.quorvel")).toStdString()},
        {"country",
         {{"code", location.countryCode.toStdString()},
          {"name", location.countryName.toStdString()},
          {"flag", location.flag.toStdString()}}},
        {"city", location.city.toStdString()},
        {"loadPercent", loadPercent},
        {"protocols", Json::array({"wireguard"})},
        {"premium", location.premium},
        {"locked", locked},
    };
}

Json lookupJson(const Location &location, const QString &publicAddress)
{
    return Json{
        {"ip", publicAddress.toStdString()},
        {"success", true},
        {"type", "IPv4"},
        {"country", location.countryName.toStdString()},
        {"country_code", location.countryCode.toStdString()},
        {"region", location.region.toStdString()},
        {"region_code", location.regionCode.toStdString()},
        {"city", location.city.toStdString()},
        {"latitude", location.latitude},
        {"longitude", location.longitude},
        {"postal", location.postal.toStdString()},
        {"connection",
         {{"asn", location.asn},
          {"org", location.provider.toStdString()},
          {"isp", location.provider.toStdString()}}},
        {"timezone", {{"id", location.timezone.toStdString()}}},
    };
}

const QList<Plan> &plans()
{
    // Amounts are in minor units, so 999 is $9.99, and months is the time that a payment adds.
    // Orders store the code and look it up again when paid, so renaming or removing one leaves its
    // pending orders unpayable.
    static const QList<Plan> list = {
        {QStringLiteral("monthly"),
         QStringLiteral("Premium Monthly"),
         QStringLiteral("month"),
         1,
         999,
         QStringLiteral("USD"),
         {QStringLiteral("Every location"), QStringLiteral("Up to 5 devices")}},
        {QStringLiteral("yearly"),
         QStringLiteral("Premium Yearly"),
         QStringLiteral("year"),
         12,
         5999,
         QStringLiteral("USD"),
         {QStringLiteral("Every location"), QStringLiteral("Up to 5 devices"),
          QStringLiteral("Two months free")}},
    };
    return list;
}

const Plan *findPlan(const QString &code)
{
    for (const Plan &plan : plans()) {
        if (plan.code == code)
            return &plan;
    }
    return nullptr;
}

const Coupon *findCoupon(const QString &code)
{
    static const Coupon demo{QStringLiteral("DEMO50"), 50};
    // Surrounding spaces and case are ignored, so " demo50 " matches; an empty code does not.
    return code.trimmed().compare(demo.code, Qt::CaseInsensitive) == 0 ? &demo : nullptr;
}

Json planJson(const Plan &plan)
{
    // Starting from an explicit array makes a plan without highlights give [] instead of null.
    Json highlights = Json::array();
    for (const QString &line : plan.highlights)
        highlights.push_back(line.toStdString());
    // The limit of 5 devices is fixed here for every plan and is separate from the highlight text
    // that also states it, so change both together.
    return Json{
        {"code", plan.code.toStdString()},
        {"name", plan.name.toStdString()},
        {"interval", plan.interval.toStdString()},
        {"description", (plan.name + QStringLiteral(": every location of the lab")).toStdString()},
        {"price", {{"amountMinor", plan.amountMinor}, {"currency", plan.currency.toStdString()}}},
        {"highlights", highlights},
        {"limits", {{"maxDevices", 5}}},
        {"protocols", Json::array({"wireguard"})},
    };
}

} // namespace Catalogue
