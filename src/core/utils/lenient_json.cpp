/*
 * Reads loosely typed JSON without failing on a wrong type: each helper checks the kind first and
 * answers a default when it does not fit.
 */
#include "core/utils/lenient_json.h"

#include <cmath>
#include <limits>

namespace LenientJson {

Json asMap(const Json &value) { return value.is_object() ? value : Json::object(); }

const Json &member(const Json &object, const char *key)
{
    // Static because the function returns a reference, which a local null would leave dangling.
    static const Json null;
    if (!object.is_object())
        return null;
    auto it = object.find(key);
    return it == object.end() ? null : *it;
}

std::int64_t asInt(const Json &value, std::int64_t fallback)
{
    // Tested first because is_number_integer() is also true for unsigned values, and one above the
    // signed maximum would wrap to a negative number.
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        return v <= std::uint64_t(std::numeric_limits<std::int64_t>::max()) ? std::int64_t(v) : fallback;
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double v = std::trunc(value.get<double>());
        // 2^63 is exactly representable; anything at or beyond it (and NaN) has no 64-bit form.
        if (!(v > -9223372036854775808.0 && v < 9223372036854775808.0))
            return fallback;
        return std::int64_t(v);
    }
    // The string "12" gives 12; "2.5" and true do not parse as integers and give the fallback.
    const auto form = textForm(value);
    if (!form)
        return fallback;
    bool ok = false;
    const qlonglong parsed = form->toLongLong(&ok, 10);
    return ok ? parsed : fallback;
}

std::optional<QString> textForm(const Json &value)
{
    if (value.is_null() || value.is_discarded())
        return std::nullopt;
    return jsonTextForm(value);
}

QString text(const Json &value, const QString &fallback) { return textForm(value).value_or(fallback); }

} // namespace LenientJson
