/*
 * Builds readable log entries for requests, answers and failures, and hands them to a replaceable
 * sink. The request entry is written into the request's extra map on the way out and joined with
 * the outcome on the way back, so the logger itself holds no per-request state. Header and body
 * text pass through the masking helpers first, and bodies are masked on a copy.
 */
#include "core/network/logger_interceptor.h"

#include <QDateTime>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcRequests, "quorvel.network")

namespace {

const QString RequestLogKey = QStringLiteral("requestLog");
const QString StartTimeKey = QStringLiteral("startTime");

QString headersText(const HttpHeaders &headers)
{
    QStringList parts;
    for (const auto &[name, value] : headers) {
        const bool secret = name.compare("Authorization", Qt::CaseInsensitive) == 0;
        parts << QString::fromUtf8(name) + QStringLiteral(": ")
                     + (secret ? QString::fromLatin1(LoggerInterceptor::Mask) : QString::fromUtf8(value));
    }
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

// The match is exact and case-sensitive, unlike the header name check above.
bool isSecretMember(const std::string &name)
{
    return name == "password" || name == "token" || name == "idToken";
}

void maskInPlace(Json &value, int depth)
{
    if (depth > ApiResponse::MaxJsonDepth)
        return;
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            // The whole value is replaced, even an object or array, so there is no need to descend
            // into it.
            if (isSecretMember(it.key()))
                it.value() = LoggerInterceptor::Mask;
            else
                maskInPlace(it.value(), depth + 1);
        }
    } else if (value.is_array()) {
        for (Json &item : value)
            maskInPlace(item, depth + 1);
    }
}

} // namespace

LoggerInterceptor::LoggerInterceptor()
    : m_enabled(QUORVEL_DEV_LOGGING != 0)
    , m_sink([](QtMsgType type, const QString &text) {
        // Any type other than information is written as critical. `noquote` keeps line breaks and
        // quotes in the multi-line entry unescaped.
        if (type == QtInfoMsg)
            qCInfo(lcRequests).noquote() << text;
        else
            qCCritical(lcRequests).noquote() << text;
    })
{
}

// Takes its argument by value, so the body that is sent or handed to the caller keeps its real
// members.
Json LoggerInterceptor::maskSecrets(Json value)
{
    maskInPlace(value, 0);
    return value;
}

QString LoggerInterceptor::prettyJson(const Json &value)
{
    if (value.is_string()) {
        // A string may itself hold JSON text, so it is decoded to let masking reach its members.
        // "{\"token\":\"x\"}" prints as an object with "***", while "42" decodes to a number and
        // is printed as the plain text it was.
        const Json decoded = ApiResponse::decodeBody(
            QByteArray::fromStdString(value.get_ref<const std::string &>()), "application/json");
        if (decoded.is_object() || decoded.is_array())
            return jsonText(maskSecrets(decoded), 2);
        return jsonTextForm(value);
    }
    if (value.is_object() || value.is_array())
        return jsonText(maskSecrets(value), 2);
    return jsonTextForm(value);
}

QString LoggerInterceptor::requestEntry(const ApiRequest &request)
{
    QString entry;
    entry += QStringLiteral("➡️ ") + QString::fromLatin1(request.method) + QStringLiteral(" Request\n");
    entry += QStringLiteral("🔗 URI: ") + request.url.toString() + QLatin1Char('\n');
    entry += QStringLiteral("📍 Endpoint: ") + request.path + QLatin1Char('\n');
    entry += QStringLiteral("📦 Headers: ") + headersText(request.headers) + QLatin1Char('\n');
    if (!request.query.isEmpty()) {
        QStringList parts;
        for (const auto &[key, value] : request.query)
            parts << key + QStringLiteral(": ") + value;
        entry +=
            QStringLiteral("❓ Query Params: {") + parts.join(QStringLiteral(", ")) + QStringLiteral("}\n");
    }
    // Tests whether a body was given, not its value, so an explicit JSON null is still printed.
    if (request.body)
        entry += QStringLiteral("📝 Body: ") + prettyJson(*request.body) + QLatin1Char('\n');
    return entry;
}

QString LoggerInterceptor::responseEntry(const ApiResponse &response, qint64 elapsedMs)
{
    QString entry;
    entry += QStringLiteral("⬅️ Response\n");
    entry += QStringLiteral("STATUS: %1 %2  ⏱️ %3ms\n")
                 .arg(response.statusCode)
                 .arg(response.statusMessage)
                 .arg(elapsedMs);
    entry += QStringLiteral("HEADERS: ") + headersText(response.headers) + QLatin1Char('\n');
    entry += QStringLiteral("BODY:\n") + prettyJson(response.body) + QLatin1Char('\n');
    return entry;
}

QString LoggerInterceptor::errorEntry(const ApiError &error, qint64 elapsedMs)
{
    QString entry;
    entry += QStringLiteral("❌ ERROR  ⏱️ %1ms\n").arg(elapsedMs);
    entry += QStringLiteral("TYPE: ") + ApiError::typeName(error.type) + QLatin1Char('\n');
    entry += QStringLiteral("MESSAGE: ") + error.message + QLatin1Char('\n');
    // An empty answer decodes to null, and its BODY section is left out.
    if (error.response && !error.response->body.is_null())
        entry += QStringLiteral("BODY:\n") + prettyJson(error.response->body) + QLatin1Char('\n');
    return entry;
}

qint64 LoggerInterceptor::elapsedSince(const ApiRequest &request) const
{
    const QVariant start = request.extra.value(StartTimeKey);
    // No start time was stored if logging was switched on after the request had left; 0 is
    // reported instead of the time since the epoch.
    if (!start.isValid())
        return 0;
    return QDateTime::currentMSecsSinceEpoch() - start.toLongLong();
}

void LoggerInterceptor::onRequest(ApiRequest &request)
{
    if (!m_enabled)
        return;
    // The entry is a snapshot, so it shows only the headers set by the interceptors that ran
    // earlier. The clock is read after it is built, which keeps formatting time out of the
    // measured duration: a start of 1000 and an answer at 1250 print 250ms.
    request.extra.insert(RequestLogKey, requestEntry(request));
    request.extra.insert(StartTimeKey, QDateTime::currentMSecsSinceEpoch());
}

void LoggerInterceptor::onResponse(const ApiRequest &request, const ApiResponse &response)
{
    // `setSink` accepts an empty function, and calling one would throw, which interceptor hooks
    // must not do.
    if (!m_enabled || !m_sink)
        return;
    // Both entries go out in one call, so concurrent requests cannot separate a request from its
    // answer.
    m_sink(QtInfoMsg, request.extra.value(RequestLogKey).toString() + QLatin1Char('\n')
                          + responseEntry(response, elapsedSince(request)));
}

void LoggerInterceptor::onError(const ApiRequest &request, const ApiError &error)
{
    if (!m_enabled || !m_sink)
        return;
    m_sink(QtCriticalMsg, request.extra.value(RequestLogKey).toString() + QLatin1Char('\n')
                              + errorEntry(error, elapsedSince(request)));
}
