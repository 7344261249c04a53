/*
 * Builds the panel's HTTP answers and reads values out of its requests. The JSON answers go from
 * data() or error() through dump() and raw(), with validation() and rateLimited() layered on
 * error(), while page() makes HTML. On the way in, body() checks nesting before it parses, and the
 * small readers answer nothing for input that is missing or malformed instead of throwing. The
 * functions keep no state between calls.
 */
#include "http_util.h"

#include <QUrlQuery>

namespace Http {

QByteArray dump(const Json &value)
{
    // An indent of -1 writes everything on one line.
    return QByteArray::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QHttpServerResponse raw(const QByteArray &mimeType, const QByteArray &body, Status status)
{
    return QHttpServerResponse(mimeType, body, status);
}

QHttpServerResponse data(const Json &payload, Status status)
{
    return raw("application/json", dump(Json{{"data", payload}}), status);
}

QHttpServerResponse error(Status status, const QString &code, const QString &message,
                          const FieldErrors &errors)
{
    Json body = {{"message", message.toStdString()}, {"code", code.toStdString()}};
    if (!errors.empty()) {
        Json fields = Json::object();
        // The first message for a field turns its null entry into a list and later ones join it:
        // two pairs for "email" give {"email": [first, second]}.
        for (const auto &[field, text] : errors)
            fields[field].push_back(text);
        body["errors"] = fields;
    }
    return raw("application/json", dump(body), status);
}

QHttpServerResponse validation(const FieldErrors &errors)
{
    return error(Status::UnprocessableEntity, QStringLiteral("VALIDATION_FAILED"),
                 QStringLiteral("Some of the details need another look."), errors);
}

QHttpServerResponse rateLimited(const QString &message, int retryAfterSeconds)
{
    QHttpServerResponse response = error(Status::TooManyRequests, QStringLiteral("RATE_LIMITED"), message);
    // Zero or a negative wait is sent as 1, so a client is not told to retry at once.
    response.setHeader("Retry-After", QByteArray::number(qMax(1, retryAfterSeconds)));
    return response;
}

// Counts openings minus closings outside strings and stops at the first level too many: "[[1]]"
// with a limit of 1 fails at the second bracket. It does not check that brackets match; that is
// left to the parser.
bool nestingWithin(const QByteArray &bytes, int maxDepth)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : bytes) {
        if (inString) {
            // An escape covers exactly one character, so in "a\"[" the quote after the backslash
            // does not end the string and the bracket is not counted.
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

std::optional<Json> parse(const QByteArray &bytes)
{
    // Has to come before the parse, since the limit is there to keep deep input from being built
    // at all.
    if (!nestingWithin(bytes))
        return std::nullopt;
    // With exceptions off, the parser reports bad input as a discarded value, which is turned into
    // nothing here.
    Json parsed = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (parsed.is_discarded())
        return std::nullopt;
    return parsed;
}

QString badBodyMessage()
{
    return QStringLiteral("The request body must be a JSON object, nested at most %1 levels deep.")
        .arg(MaxJsonDepth);
}

// A body of white space alone counts as empty. Any JSON value is passed on, arrays and numbers
// included; text() answers nothing for those.
std::optional<Json> body(const QHttpServerRequest &request)
{
    const QByteArray bytes = request.body();
    if (bytes.trimmed().isEmpty())
        return Json::object();
    return parse(bytes);
}

std::optional<QByteArray> header(const QHttpServerRequest &request, const QByteArray &name)
{
    for (const auto &[key, value] : request.headers()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

std::optional<QString> bearerToken(const QHttpServerRequest &request)
{
    const auto value = header(request, "Authorization");
    if (!value)
        return std::nullopt;
    const QByteArray trimmed = value->trimmed();
    if (!trimmed.startsWith("Bearer ") && !trimmed.startsWith("bearer "))
        return std::nullopt;
    // Seven is the length of the scheme with its space. The scheme is taken in two spellings,
    // "Bearer" and "bearer"; a token that is empty or longer than 512 characters counts as none.
    const QString token = QString::fromLatin1(trimmed.mid(7)).trimmed();
    if (token.isEmpty() || token.size() > 512)
        return std::nullopt;
    return token;
}

bool fromLoopback(const QHttpServerRequest &request) { return request.remoteAddress().isLoopback(); }

// An empty string is still text, so a caller that needs content must test for it.
std::optional<QString> text(const Json &object, const char *key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

QString escape(const QString &text) { return text.toHtmlEscaped(); }

QHttpServerResponse page(const QString &title, const QString &bodyHtml, Status status)
{
    // Both values go in through one arg() call, which fills the places in a single pass. With two
    // chained calls, a "%2" inside the title would be taken for the body's place.
    const QString html =
        QStringLiteral(
            "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>%1</title><style>"
            "body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;"
            "font-family:system-ui,sans-serif;background:#f4f6f0;color:#1d2a16}"
            "main{background:#fff;border-radius:16px;padding:32px 40px;box-shadow:0 12px 30px "
            "rgba(0,0,0,.08);"
            "max-width:440px}h1{color:#2F7A1E;margin:0 0 12px;font-size:24px}p{color:#555;line-height:1.45}"
            "form{display:inline-block;margin:8px 8px 0 0}button{font:inherit;border:0;border-radius:10px;"
            "padding:10px 22px;cursor:pointer}.pay{background:#2F7A1E;color:#fff}.cancel{background:#e7e9e3}"
            "input{font:inherit;padding:8px;border:1px solid "
            "#ccd;border-radius:8px;width:100%;box-sizing:border-box}"
            "code{background:#eef0ea;padding:2px 6px;border-radius:6px}"
            "</style></head><body><main><h1>%1</h1>%2</main></body></html>")
            .arg(escape(title), bodyHtml);
    QHttpServerResponse response("text/html; charset=utf-8", html.toUtf8(), status);
    // The pages hold order numbers and reset links: no caching, no framing by other sites.
    response.setHeader("Cache-Control", "no-store");
    response.setHeader("X-Frame-Options", "DENY");
    return response;
}

// A missing field and an empty one both come back as an empty string; of a repeated field the
// first value is taken.
QString formValue(const QByteArray &body, const QString &name)
{
    QString form = QString::fromUtf8(body);
    // Plus signs become spaces before percent-decoding, so "a+b%2Bc" reads as "a b+c". Afterwards
    // a real plus could no longer be told from a space.
    form.replace(QLatin1Char('+'), QLatin1Char(' '));
    const QUrlQuery query(form);
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

} // namespace Http
