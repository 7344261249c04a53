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
