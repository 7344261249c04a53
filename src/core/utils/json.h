#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <string_view>

/// JSON as the whole program handles it: members keep their document order, which the panel's error
/// order, request bodies and stored records rely on.
using Json = nlohmann::ordered_json;

inline QString toQString(const std::string &s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

inline std::string toStdString(const QString &s) { return s.toStdString(); }

/// How deep arrays and objects may nest in JSON the program reads. Copying, comparing and writing a
/// value recurse once per level, so a document nested without bound (from the panel, a cache or the
/// store) would take the stack with it; nothing the program reads needs more than a handful.
inline constexpr int MaxJsonDepth = 64;

/// Whether the arrays and objects of the JSON text `text` nest at most `maxDepth` deep, found in one
/// pass without parsing (strings and their escapes are skipped).
inline bool jsonNestingWithin(std::string_view text, int maxDepth = MaxJsonDepth)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > maxDepth)
                return false;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return true;
}

/// Parses `text`; answers a discarded value (`is_discarded()`) instead of throwing on malformed input,
/// and for a document nested deeper than `MaxJsonDepth`, refused before it is parsed. `problem`, when
/// given, receives which of the two it was (empty on success).
inline Json parseJson(const QString &text, QString *problem = nullptr)
{
    const std::string utf8 = text.toStdString();
    if (!jsonNestingWithin(utf8)) {
        if (problem)
            *problem = QStringLiteral("JSON nested deeper than %1 levels").arg(MaxJsonDepth);
        return Json(Json::value_t::discarded);
    }
    Json parsed = Json::parse(utf8, nullptr, /*allow_exceptions=*/false);
    if (problem)
        *problem = parsed.is_discarded() ? QStringLiteral("not valid JSON") : QString();
    return parsed;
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
