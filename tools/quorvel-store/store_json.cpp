/*
 * Converts between store values and JSON by recursion: each direction switches on the kind of the
 * value in hand and calls itself for nested items. The two are not exact inverses, because JSON
 * has fewer kinds. Bytes leave as an array of numbers and come back as a list, and a map key that
 * was not text comes back as text. Neither direction keeps state between calls.
 */
#include "store_json.h"

#include <cmath>

namespace {

// Used for single reals and for list items alike, so a list keeps its length and positions: 1.5,
// NaN becomes [1.5,null].
Json realToJson(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

// A key that is not text is named by its own compact JSON, so integer 7 gives "7" and a list of 1
// and 2 gives "[1,2]".
std::string keyText(const StoreValue &key)
{
    if (const QString *text = key.text())
        return text->toStdString();
    return storeValueToJson(key).dump();
}

} // namespace

Json storeValueToJson(const StoreValue &value)
{
    // Each case dereferences the accessor of its own kind, so the case and the accessor must stay
    // paired.
    switch (value.kind()) {
    case StoreValue::Kind::Null:
        return nullptr;
    case StoreValue::Kind::Integer:
        return *value.integer();
    case StoreValue::Kind::Real:
        return realToJson(*value.real());
    case StoreValue::Kind::Boolean:
        return *value.boolean();
    case StoreValue::Kind::Text:
        return value.text()->toStdString();
    case StoreValue::Kind::Bytes: {
        Json out = Json::array();
        // Going through unsigned char keeps bytes in 0 to 255; where char is signed, 0xFF would
        // otherwise come out as -1.
        for (char c : *value.bytes())
            out.push_back(int(static_cast<unsigned char>(c)));
        return out;
    }
    case StoreValue::Kind::IntegerList: {
        Json out = Json::array();
        for (auto v : *value.integerList())
            out.push_back(v);
        return out;
    }
    case StoreValue::Kind::RealList: {
        Json out = Json::array();
        for (double v : *value.realList())
            out.push_back(realToJson(v));
        return out;
    }
    case StoreValue::Kind::BooleanList: {
        Json out = Json::array();
        for (bool v : *value.booleanList())
            out.push_back(v);
        return out;
    }
    case StoreValue::Kind::TextList: {
        Json out = Json::array();
        for (const QString &v : *value.textList())
            out.push_back(v.toStdString());
        return out;
    }
    case StoreValue::Kind::List: {
        Json out = Json::array();
        for (const StoreValue &v : *value.list())
            out.push_back(storeValueToJson(v));
        return out;
    }
    case StoreValue::Kind::Map: {
        Json out = Json::object();
        for (const StoreMapEntry &e : *value.map())
            out[keyText(e.key)] = storeValueToJson(e.value);
        return out;
    }
    }
    // With no default in the switch, a compiler can warn about a kind that lacks a case.
    return nullptr;
}

StoreValue jsonToStoreValue(const Json &json)
{
    switch (json.type()) {
    case Json::value_t::object: {
        StoreValue::Map entries;
        entries.reserve(json.size());
        for (const auto &[key, item] : json.items())
            entries.push_back({StoreValue(QString::fromStdString(key)), jsonToStoreValue(item)});
        return StoreValue(std::move(entries));
    }
    case Json::value_t::array: {
        StoreValue::List items;
        items.reserve(json.size());
        for (const auto &item : json)
            items.push_back(jsonToStoreValue(item));
        // Items are converted first, since the list kind depends on what all of them turned out to
        // be.
        return StoreValue::fromItems(std::move(items));
    }
    case Json::value_t::number_integer:
        return StoreValue(json.get<std::int64_t>());
    // The parser reports integers without a minus sign as unsigned, so a plain 5 arrives here and
    // is stored as an integer. Above 9223372036854775807 the value no longer fits in 64 signed
    // bits and becomes a real, which may round it.
    case Json::value_t::number_unsigned: {
        const auto v = json.get<std::uint64_t>();
        if (v <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return StoreValue(std::int64_t(v));
        return StoreValue(double(v));
    }
    case Json::value_t::number_float:
        return StoreValue(json.get<double>());
    case Json::value_t::string:
        return StoreValue(QString::fromStdString(json.get<std::string>()));
    case Json::value_t::boolean:
        return StoreValue(json.get<bool>());
    default:
        return StoreValue();
    }
}
