#pragma once

#include "core/utils/json.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>

/// Lenient reading of JSON from the panel and the store: missing or wrongly typed members fall back to
/// defaults. The one home of the member and text helpers every reader of such documents uses.
namespace LenientJson {

/// Raised when a document breaks a rule that makes it malformed as a whole.
class MalformedError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// `value` when it is an object; otherwise an empty object.
Json asMap(const Json &value);
/// The member `key` of `object` when `object` is an object and has it; otherwise null (a reference to a
/// null that lives as long as the program).
const Json &member(const Json &object, const char *key);
/// An integer as is; another number truncated towards zero; otherwise the text form parsed as a
/// decimal integer; `fallback` when that fails, for a missing value, and for numbers beyond 64 bits.
std::int64_t asInt(const Json &value, std::int64_t fallback = 0);
/// The text form: a string as itself, any other value as its JSON text (2 → "2"); nothing for null.
/// `jsonTextForm` is the same with an empty text for null.
std::optional<QString> textForm(const Json &value);
/// The text form, or `fallback` for null / missing.
QString text(const Json &value, const QString &fallback);
/// True only for the JSON boolean true ("true" as text is false).
inline bool isTrue(const Json &value) { return value.is_boolean() && value.get<bool>(); }

} // namespace LenientJson
