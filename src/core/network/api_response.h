#pragma once

#include "core/network/http_headers.h"
#include "core/utils/json.h"

#include <QList>
#include <QString>

/// An answer with an accepted status (200–299 or 304), as the API client hands it to its callers.
struct ApiResponse
{
    int statusCode = 0;
    QString statusMessage;
    HttpHeaders headers;
    /// The decoded body: the JSON value when the body is JSON, otherwise the text as a JSON string;
    /// null when the body is empty.
    Json body;

    /// The first value of the header `name` (case-insensitive) as text, or nothing.
    std::optional<QString> header(const QByteArray &name) const;

    /// The payload: the "data" member when `body` is an object that has one (even a null one),
    /// otherwise `body` itself.
    static const Json &data(const Json &body);
    /// `data(body)` when it is an object (a fresh copy), otherwise an empty object. Never throws.
    static Json object(const Json &body);
    /// The members of `data(body)` that are objects, in order, when it is a list; otherwise empty.
    static QList<Json> list(const Json &body);

    Json object() const { return object(body); }
    QList<Json> list() const { return list(body); }

    /// Decodes a body: JSON when the content type says JSON or the text looks like a JSON object or
    /// array and parses (nesting deeper than `MaxJsonDepth` never counts as JSON); otherwise the text.
    static Json decodeBody(const QByteArray &bytes, const QByteArray &contentType);

    /// Nesting beyond this is refused: encoding and logging walk the document recursively.
    static constexpr int MaxJsonDepth = ::MaxJsonDepth;
};
