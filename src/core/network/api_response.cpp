/*
 * Turns raw HTTP bodies into JSON and picks the payload out of the decoded result. Decoding runs
 * once on the bytes; the accessors then step into the "data" member where there is one and narrow
 * it to an object or a list, so callers get an empty value rather than a wrong shape.
 */
#include "core/network/api_response.h"

std::optional<QString> ApiResponse::header(const QByteArray &name) const
{
    if (auto v = Headers::value(headers, name))
        return QString::fromUtf8(*v);
    return std::nullopt;
}

// The result refers into `body` and must not outlive it.
const Json &ApiResponse::data(const Json &body)
{
    if (body.is_object()) {
        auto it = body.find("data");
        if (it != body.end())
            return *it;
    }
    return body;
}

Json ApiResponse::object(const Json &body)
{
    const Json &payload = data(body);
    return payload.is_object() ? payload : Json::object();
}

QList<Json> ApiResponse::list(const Json &body)
{
    QList<Json> out;
    const Json &payload = data(body);
    if (!payload.is_array())
        return out;
    for (const Json &item : payload)
        if (item.is_object())
            out.append(item);
    return out;
}

Json ApiResponse::decodeBody(const QByteArray &bytes, const QByteArray &contentType)
{
    if (bytes.isEmpty())
        return nullptr;
    const QByteArray trimmed = bytes.trimmed();
    const bool saysJson = contentType.toLower().contains("json");
    const bool looksJson = trimmed.startsWith('{') || trimmed.startsWith('[');
    // The depth check comes before the parse, so an over-deep document is never built and comes
    // back as text.
    if ((saysJson || looksJson)
        && jsonNestingWithin(std::string_view(trimmed.constData(), size_t(trimmed.size())), MaxJsonDepth)) {
        // With exceptions off, malformed input yields a discarded value and falls through to the
        // text return.
        Json parsed = Json::parse(trimmed.cbegin(), trimmed.cend(), nullptr, /*allow_exceptions=*/false);
        if (!parsed.is_discarded())
            return parsed;
    }
    return std::string(bytes.constData(), size_t(bytes.size()));
}
