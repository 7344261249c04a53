/*
 * Reads the geolocation answer into a model, then gives it out either as JSON or as the smaller
 * entity. The member helpers do the type checks: null and absent are treated alike, while a wrong
 * type throws and abandons the whole answer.
 */
#include "features/network_info/data/models/network_info_model.h"

#include "core/network/api_response.h"

namespace {

const Json &memberOf(const Json &object, const char *key)
{
    // Static because the function returns a reference, which must stay valid after the call.
    static const Json null;
    auto it = object.find(key);
    return it == object.end() ? null : *it;
}

std::string typeName(const Json &value) { return value.type_name(); }

std::optional<QString> textMember(const Json &object, const char *key)
{
    const Json &value = memberOf(object, key);
    if (value.is_null())
        return std::nullopt;
    // An "ip" of 5 throws with the text: "ip" is a number, not text.
    if (!value.is_string())
        throw NetworkInfoFormatError(std::string("\"") + key + "\" is a " + typeName(value) + ", not text");
    return toQString(value.get<std::string>());
}

std::optional<double> numberMember(const Json &object, const char *key)
{
    const Json &value = memberOf(object, key);
    if (value.is_null())
        return std::nullopt;
    if (!value.is_number())
        throw NetworkInfoFormatError(std::string("\"") + key + "\" is a " + typeName(value)
                                     + ", not a number");
    return value.get<double>();
}

/// An absent or null section reads as an empty object.
Json sectionMember(const Json &object, const char *key)
{
    const Json &value = memberOf(object, key);
    if (value.is_null())
        return Json::object();
    if (!value.is_object())
        throw NetworkInfoFormatError(std::string("\"") + key + "\" is a " + typeName(value)
                                     + ", not an object");
    // Returned by value, since the empty object made above would not outlive a reference to it.
    return value;
}

Json orNull(const std::optional<QString> &value) { return value ? Json(toStdString(*value)) : Json(); }

Json orNull(const std::optional<double> &value) { return value ? Json(*value) : Json(); }

} // namespace

NetworkInfoModel NetworkInfoModel::fromJson(const Json &answer)
{
    if (!answer.is_object())
        throw NetworkInfoFormatError("the answer is a " + typeName(answer) + ", not an object");
    NetworkInfoModel model;
    const Json &success = memberOf(answer, "success");
    // Text such as "true" also gives "fail"; the remaining members are read either way.
    model.status =
        success.is_boolean() && success.get<bool>() ? QStringLiteral("success") : QStringLiteral("fail");
    model.query = textMember(answer, "ip");
    model.country = textMember(answer, "country");
    model.countryCode = textMember(answer, "country_code");
    // The names cross here: the answer's "region" fills `regionName`, and its "region_code" fills
    // `region`.
    model.regionName = textMember(answer, "region");
    model.region = textMember(answer, "region_code");
    model.city = textMember(answer, "city");
    model.zip = textMember(answer, "postal");
    model.lat = numberMember(answer, "latitude");
    model.lon = numberMember(answer, "longitude");
    model.timezone = textMember(sectionMember(answer, "timezone"), "id");

    // Kept in a local because `asn` below is a reference into it.
    const Json connection = sectionMember(answer, "connection");
    model.isp = textMember(connection, "isp");
    model.org = textMember(connection, "org");
    const Json &asn = memberOf(connection, "asn");
    if (!asn.is_null()) {
        if (!asn.is_number() && !asn.is_string())
            throw NetworkInfoFormatError("\"asn\" is a " + typeName(asn) + ", not a number or text");
        // `org` wins whenever it is present. An asn of 64500 with org "Example Net" gives "AS64500
        // Example Net"; with neither org nor isp, trimming drops the trailing space and leaves
        // "AS64500".
        const QString holder = model.org.value_or(model.isp.value_or(QString()));
        model.as = (QStringLiteral("AS") + jsonTextForm(asn) + QLatin1Char(' ') + holder).trimmed();
    }
    return model;
}

// The keys follow the model's fields, not the service's answer: "ip" comes out as "query" and
// "latitude" as "lat". The result is therefore not an input for `fromJson`.
Json NetworkInfoModel::toJson() const
{
    Json json = Json::object();
    json["status"] = toStdString(status);
    json["country"] = orNull(country);
    json["countryCode"] = orNull(countryCode);
    json["region"] = orNull(region);
    json["regionName"] = orNull(regionName);
    json["city"] = orNull(city);
    json["zip"] = orNull(zip);
    json["lat"] = orNull(lat);
    json["lon"] = orNull(lon);
    json["timezone"] = orNull(timezone);
    json["isp"] = orNull(isp);
    json["org"] = orNull(org);
    json["as"] = orNull(as);
    json["query"] = orNull(query);
    return json;
}

NetworkInfoEntity NetworkInfoModel::toEntity() const
{
    // The values are matched by position and all have the same type, so a changed order here or in
    // the entity would still compile but mix up the fields.
    return NetworkInfoEntity{country, countryCode, regionName, city, zip, timezone, isp, query};
}
