#pragma once

#include <QByteArray>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>
#include <vector>

using Json = nlohmann::ordered_json;

/// How the panel speaks HTTP: successful answers carry their payload under "data"; errors are
/// {"message", "code", "errors"} with the field errors as field → list of messages.
namespace Http {

using Status = QHttpServerResponse::StatusCode;

/// A field error list in the order the fields are checked.
using FieldErrors = std::vector<std::pair<std::string, std::string>>;

/// {"data": payload} as JSON.
QHttpServerResponse data(const Json &payload, Status status = Status::Ok);
/// The error envelope; "errors" only when there are field errors.
QHttpServerResponse error(Status status, const QString &code, const QString &message,
                          const FieldErrors &errors = {});
/// 422 "VALIDATION_FAILED" with the field errors.
QHttpServerResponse validation(const FieldErrors &errors);
/// 429 "RATE_LIMITED" with "Retry-After".
QHttpServerResponse rateLimited(const QString &message, int retryAfterSeconds);
/// A body as-is with its content type.
QHttpServerResponse raw(const QByteArray &mimeType, const QByteArray &body, Status status = Status::Ok);

/// JSON as text; strings that are not valid UTF-8 are replaced rather than thrown on.
QByteArray dump(const Json &value);

/// How deep a body's arrays and objects may nest. Reading, copying and writing JSON recurse once per
/// level, so a body nested without bound would take the stack with it.
inline constexpr int MaxJsonDepth = 64;

/// Whether the arrays and objects of the JSON text `bytes` nest at most `maxDepth` deep, found without
/// parsing (strings and their escapes are skipped).
bool nestingWithin(const QByteArray &bytes, int maxDepth = MaxJsonDepth);
/// `bytes` as JSON; nothing when it is not JSON or nests deeper than `MaxJsonDepth`.
std::optional<Json> parse(const QByteArray &bytes);
/// What a 400 for a body that `body` refused says.
QString badBodyMessage();
/// The request body as JSON: an empty body is an empty object; anything that is not JSON, or nests
/// deeper than `MaxJsonDepth`, is nothing.
std::optional<Json> body(const QHttpServerRequest &request);
/// The first value of a header, compared without regard to case.
std::optional<QByteArray> header(const QHttpServerRequest &request, const QByteArray &name);
/// The token of "Authorization: Bearer <token>".
std::optional<QString> bearerToken(const QHttpServerRequest &request);
/// Whether the peer is on the loopback interface.
bool fromLoopback(const QHttpServerRequest &request);

/// A member as text: a string as itself; absent, null and other types as nothing.
std::optional<QString> text(const Json &object, const char *key);

/// A small HTML page in the panel's look; `bodyHtml` is trusted markup (escape what goes into it).
QHttpServerResponse page(const QString &title, const QString &bodyHtml, Status status = Status::Ok);
QString escape(const QString &text);
/// The fields of an "application/x-www-form-urlencoded" body.
QString formValue(const QByteArray &body, const QString &name);

} // namespace Http
