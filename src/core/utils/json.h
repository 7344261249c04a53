#pragma once

#include <QString>

#include <nlohmann/json.hpp>

/// JSON as the whole program handles it: members keep their document order, which the panel's error
/// order, request bodies and stored records rely on.
using Json = nlohmann::ordered_json;

inline QString toQString(const std::string &s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

inline std::string toStdString(const QString &s) { return s.toStdString(); }

/// Parses `text`; answers a discarded value (`is_discarded()`) instead of throwing on malformed input.
inline Json parseJson(const QString &text)
{
    return Json::parse(text.toStdString(), nullptr, /*allow_exceptions=*/false);
}

/// `value` as JSON text (`indent` < 0: compact); invalid UTF-8 in strings is replaced, never thrown.
inline QString jsonText(const Json &value, int indent = -1)
{
    return toQString(value.dump(indent, ' ', false, Json::error_handler_t::replace));
}

/// A JSON value in its text form: a string as itself, null as nothing, anything else as JSON text
/// (the number 2 becomes "2").
inline QString jsonTextForm(const Json &value)
{
    if (value.is_string())
        return toQString(value.get_ref<const std::string &>());
    if (value.is_null())
        return {};
    return jsonText(value);
}
