/*
 * Sends JSON requests and turns their outcome into a returned `ApiResponse` or a thrown failure.
 * The verb methods build an `ApiRequest` and hand it to `send`, which checks the address against
 * the transport policy, runs the request hooks, awaits the reply under a watchdog and classifies
 * the result. An accepted status runs the response hooks and is returned; anything else becomes an
 * `ApiError`, goes through the error hooks and is thrown as `transportErrorToFailure` converts it.
 * The interceptors form one list, walked in the same order in all three phases.
 */
#include "core/network/api_client.h"

#include "core/helpers/toast_notifications.h"
#include "core/network/auth_interceptor.h"
#include "core/network/logger_interceptor.h"
#include "core/network/reply_watchdog.h"
#include "core/network/request_id_interceptor.h"
#include "core/network/transport_policy.h"
#include "quorvel/settings.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

namespace {

// Filled from the settings on first use; `setDefaultBaseUrl` then overwrites it for whoever reads
// the default afterwards.
QString &defaultBaseUrlSlot()
{
    static QString url = QString::fromUtf8(Settings::panelUrl);
    return url;
}

// Deleter for the reply's `unique_ptr`. The coroutine may resume from the reply's own finished
// signal, where deleting the reply directly is not allowed.
struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

const QString TimeoutMessage = QStringLiteral("Request timeout, please try again.");
const QString ConnectionMessage =
    QStringLiteral("Something went wrong. Please check your internet connection.");
const QString CancelledMessage = QStringLiteral("Request was cancelled.");

/// A JSON value as text: a string as itself, anything else as JSON text.
QString textOf(const Json &value) { return value.is_string() ? jsonTextForm(value) : jsonText(value); }

ApiError::Type transportErrorType(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::OperationCanceledError:
        return ApiError::Type::Cancel;
    // A timeout reported by Qt itself; those of the watchdog are told apart in `send` and never
    // get here.
    case QNetworkReply::TimeoutError:
        return ApiError::Type::ReceiveTimeout;
    case QNetworkReply::SslHandshakeFailedError:
        return ApiError::Type::BadCertificate;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return ApiError::Type::ConnectionError;
    default:
        return ApiError::Type::Unknown;
    }
}

/// Connection-level failures: whatever status may have arrived, the answer is not complete.
bool isConnectionLevel(QNetworkReply::NetworkError error)
{
    // Qt numbers its network-layer errors below 100 and those derived from an HTTP status above
    // that: a closed connection (2) counts here, a 404 (203) does not.
    return error != QNetworkReply::NoError && int(error) < 100;
}

} // namespace

QString ApiError::typeName(Type type)
{
    // There is no `default`, so the compiler can warn when a new type has no name.
    switch (type) {
    case Type::ConnectionTimeout:
        return QStringLiteral("connectionTimeout");
    case Type::SendTimeout:
        return QStringLiteral("sendTimeout");
    case Type::ReceiveTimeout:
        return QStringLiteral("receiveTimeout");
    case Type::BadCertificate:
        return QStringLiteral("badCertificate");
    case Type::BadResponse:
        return QStringLiteral("badResponse");
    case Type::Cancel:
        return QStringLiteral("cancel");
    case Type::ConnectionError:
        return QStringLiteral("connectionError");
    case Type::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

QString ApiClient::defaultBaseUrl() { return defaultBaseUrlSlot(); }

void ApiClient::setDefaultBaseUrl(QString baseUrl) { defaultBaseUrlSlot() = std::move(baseUrl); }

ApiClient::ApiClient(QString baseUrl, std::chrono::milliseconds timeout)
    : m_baseUrl(std::move(baseUrl))
    , m_timeout(timeout)
    , m_network(std::make_unique<QNetworkAccessManager>())
{
    // The logger comes last so that it sees the request as the other two left it.
    m_interceptors.push_back(std::make_unique<RequestIdInterceptor>());
    m_interceptors.push_back(std::make_unique<AuthInterceptor>());
    auto logger = std::make_unique<LoggerInterceptor>();
    // A non-owning pointer; the list owns the logger, and moving the `unique_ptr` leaves the
    // object where it is.
    m_logger = logger.get();
    m_interceptors.push_back(std::move(logger));
}

ApiClient::~ApiClient() = default;

void ApiClient::retarget(QString baseUrl, std::chrono::milliseconds timeout)
{
    // Applies to requests built from now on; one already under way carries its own address and
    // timeout.
    m_baseUrl = std::move(baseUrl);
    m_timeout = timeout;
}

ApiOptions ApiClient::options(bool silent, std::optional<QString> etag, std::optional<QString> idempotencyKey)
{
    ApiOptions result;
    if (idempotencyKey)
        result.headers.append({"Idempotency-Key", idempotencyKey->toUtf8()});
    if (etag)
        result.headers.append({"If-None-Match", etag->toUtf8()});
    // `transportErrorToFailure` looks for this same key to hold back the error toast.
    if (silent)
        result.extra.insert(QStringLiteral("silentErrors"), true);
    return result;
}

ApiOptions ApiClient::silent() { return options(true); }

ApiOptions ApiClient::conditional(std::optional<QString> etag, bool silent)
{
    return options(silent, std::move(etag));
}

// Also silent: a failure reaches the caller without a toast.
ApiOptions ApiClient::idempotent(QString key) { return options(true, std::nullopt, std::move(key)); }

// Looks for `message` in an object, then takes a non-empty string body whole, then falls back to a
// fixed phrase. {"message": 42} gives "42", while {"message": null}, an array or no body give
// "Request failed".
QString ApiClient::extractMessage(const Json &body)
{
    if (body.is_object()) {
        auto it = body.find("message");
        if (it != body.end() && !it->is_null())
            return textOf(*it);
    }
    if (body.is_string() && !body.get_ref<const std::string &>().empty())
        return jsonTextForm(body);
    return QStringLiteral("Request failed");
}

QString ApiClient::extractCode(const Json &body)
{
    if (body.is_object()) {
        auto it = body.find("code");
        if (it != body.end() && !it->is_null())
            return textOf(*it);
    }
    return {};
}

FieldErrors ApiClient::extractErrors(const Json &body)
{
    FieldErrors result;
    if (!body.is_object())
        return result;
    auto errors = body.find("errors");
    if (errors == body.end() || !errors->is_object())
        return result;
    // A field may hold a list or a single value: {"email": ["a", "b"], "name": "c"} gives two
    // messages for `email` and one for `name`.
    for (auto it = errors->begin(); it != errors->end(); ++it) {
        QStringList messages;
        if (it->is_array()) {
            for (const Json &item : *it)
                messages << textOf(item);
        } else {
            messages << textOf(*it);
        }
        result.append({toQString(it.key()), messages});
    }
    return result;
}

Failure ApiClient::transportErrorToFailure(const ApiRequest &request, const ApiError &error)
{
    // Only a bad response leaves the switch; the other types return a fixed text at once and never
    // show a toast.
    switch (error.type) {
    case ApiError::Type::ConnectionTimeout:
    case ApiError::Type::SendTimeout:
    case ApiError::Type::ReceiveTimeout:
        return NetworkFailure(TimeoutMessage);
    case ApiError::Type::Cancel:
        return UnknownFailure(CancelledMessage);
    case ApiError::Type::BadCertificate:
    case ApiError::Type::ConnectionError:
    case ApiError::Type::Unknown:
        return UnknownFailure(ConnectionMessage);
    case ApiError::Type::BadResponse:
        break;
    }
    // 500 is used when the error has no response or its status is not positive.
    const int statusCode =
        error.response && error.response->statusCode > 0 ? error.response->statusCode : 500;
    const Json body = error.response ? error.response->body : Json();
    ApiFailure failure(statusCode, extractMessage(body), extractCode(body), extractErrors(body));
    if (error.response && (statusCode == 429 || statusCode == 503)) {
        // Only the seconds form: a date would need a clock we cannot trust to match the panel's.
        bool ok = false;
        const int seconds = error.response->header("Retry-After").value_or(QString()).trimmed().toInt(&ok);
        // "120" gives 120 seconds and "100000" is capped at 86400; a missing header or a date
        // fails to parse and sets nothing.
        if (ok)
            failure.setRetryAfterSeconds(std::min(seconds, 24 * 3600));
    }
    // The type is tested as well because `toBool` alone would also accept a number such as 1 or a
    // text such as "yes".
    const QVariant silent = request.extra.value(QStringLiteral("silentErrors"));
    const bool isSilent = silent.typeId() == QMetaType::Bool && silent.toBool();
    // Only the toast is skipped for a 401 or a silent request; the failure is returned either way.
    if (statusCode != 401 && !isSilent)
        ToastNotifications::showApiErrorToast(statusCode, failure.message());
    return failure;
}

ApiRequest ApiClient::buildRequest(QByteArray method, const QString &path, const QueryParams &query,
                                   std::optional<Json> body, const ApiOptions &options) const
{
    ApiRequest request;
    request.method = std::move(method);
    request.path = path;
    request.query = query;
    request.body = std::move(body);
    request.extra = options.extra;
    // A timeout given for this call wins over the client's own.
    request.timeout = options.timeout.value_or(m_timeout);
    // These defaults go in first; the caller's headers are applied after them.
    request.headers = {{"Accept", "application/json"}, {"Content-Type", "application/json; charset=UTF-8"}};
    for (const auto &[name, value] : options.headers)
        Headers::set(request.headers, name, value);

    QString address;
    // A path that starts with "http" is taken as a complete address, and the base address is not
    // used.
    if (path.startsWith(QLatin1String("http"))) {
        address = path;
    } else {
        address = m_baseUrl;
        // Avoids a double slash: a base ending in "api/" and the path "/me" join as "api/me". When
        // neither has a slash, none is added.
        if (address.endsWith(QLatin1Char('/')) && path.startsWith(QLatin1Char('/')))
            address.chop(1);
        address += path;
    }
    if (!query.isEmpty()) {
        QStringList pairs;
        // Key and value are encoded separately, so a value "a&b" becomes "a%26b" and cannot split
        // into a second pair.
        for (const auto &[key, value] : query)
            pairs << QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value));
        // A path with a query of its own is extended: "/x?a=1" with b = 2 becomes "/x?a=1&b=2".
        address += (address.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?'))
                   + pairs.join(QLatin1Char('&'));
    }
    request.url = QUrl(address);
    return request;
}

void ApiClient::runRequestHooks(ApiRequest &request)
{
    for (auto &interceptor : m_interceptors)
        interceptor->onRequest(request);
}

void ApiClient::runResponseHooks(const ApiRequest &request, const ApiResponse &response)
{
    for (auto &interceptor : m_interceptors)
        interceptor->onResponse(request, response);
}

void ApiClient::runErrorHooks(const ApiRequest &request, const ApiError &error)
{
    for (auto &interceptor : m_interceptors)
        interceptor->onError(request, error);
}

QCoro::Task<ApiResponse> ApiClient::get(QString path, QueryParams query, ApiOptions options)
{
    co_return co_await send(buildRequest("GET", path, query, std::nullopt, options));
}

QCoro::Task<ApiResponse> ApiClient::post(QString path, std::optional<Json> data, ApiOptions options)
{
    co_return co_await send(buildRequest("POST", path, {}, std::move(data), options));
}

QCoro::Task<ApiResponse> ApiClient::patch(QString path, Json data, ApiOptions options)
{
    co_return co_await send(buildRequest("PATCH", path, {}, std::move(data), options));
}

QCoro::Task<ApiResponse> ApiClient::del(QString path, ApiOptions options)
{
    co_return co_await send(buildRequest("DELETE", path, {}, std::nullopt, options));
}

QCoro::Task<ApiResponse> ApiClient::head(QString url, ApiOptions options)
{
    ApiRequest request = buildRequest("HEAD", url, {}, std::nullopt, options);
    // The caller gets the answer of the address it asked for, not that of a redirect's target.
    request.followRedirects = false;
    co_return co_await send(std::move(request));
}

// Takes the request by value so that the coroutine's frame owns it; it is read again after the
// wait, when a caller's object could be gone.
QCoro::Task<ApiResponse> ApiClient::send(ApiRequest request)
{
    // Plain HTTP only to loopback and the lab: nothing, the bearer token least of all, leaves in clear.
    if (!TransportPolicy::allows(request.url)) {
        // Nothing has been sent and no request hook has run at this point, but the error hooks
        // still see the refusal. Its type leads to the general connection message, without a
        // toast.
        ApiError refused;
        refused.type = ApiError::Type::BadCertificate;
        refused.message = TransportPolicy::refusal(request.url);
        runErrorHooks(request, refused);
        throw transportErrorToFailure(request, refused);
    }
    // Must come before the headers are copied below, or headers set by the hooks would not be
    // sent.
    runRequestHooks(request);

    QNetworkRequest outgoing(request.url);
    for (const auto &[name, value] : request.headers)
        outgoing.setRawHeader(name, value);
    // `NoLessSafeRedirectPolicy` follows redirects but refuses one from https to http; the manual
    // policy hands the redirect back as the answer.
    outgoing.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                          request.followRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                  : QNetworkRequest::ManualRedirectPolicy);
    const QByteArray payload = request.body ? jsonText(*request.body).toUtf8() : QByteArray();

    QNetworkReply *raw = nullptr;
    // The payload goes out with POST and with the custom branch, which PATCH takes; the first
    // three branches ignore it.
    if (request.method == "GET")
        raw = m_network->get(outgoing);
    else if (request.method == "HEAD")
        raw = m_network->head(outgoing);
    else if (request.method == "DELETE")
        raw = m_network->deleteResource(outgoing);
    else if (request.method == "POST")
        raw = m_network->post(outgoing, payload);
    else
        raw = m_network->sendCustomRequest(outgoing, request.method, payload);
    // Owns the reply from here, so returning and throwing both schedule its deletion.
    std::unique_ptr<QNetworkReply, DeleteLater> reply(raw);

    // Declared after `reply`, hence destroyed before the reply is handed to `deleteLater`.
    ReplyWatchdog watchdog(raw, request.timeout, request.body.has_value());
    co_await raw;
    watchdog.stop();

    const QNetworkReply::NetworkError networkError = raw->error();
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    ApiError error;
    // Asked first, so that a timeout keeps its own type whatever status or error the reply shows.
    if (watchdog.timedOut()) {
        // Something heard means a receive timeout; nothing heard after sending, a connection
        // timeout; not yet sent, a send timeout. All three become the same failure text, so the
        // distinction serves the error hooks.
        error.type = watchdog.heard() ? ApiError::Type::ReceiveTimeout
                                      : (watchdog.sent() ? ApiError::Type::ConnectionTimeout
                                                         : ApiError::Type::SendTimeout);
        error.message = QStringLiteral("No data moved for %1 ms").arg(request.timeout.count());
    } else if (status.isValid() && !isConnectionLevel(networkError)) {
        // A 404 arrives here although Qt also reports it as an error, so its body can be decoded.
        // A connection that broke after the status arrived goes to the last branch instead.
        ApiResponse response;
        response.statusCode = status.toInt();
        response.statusMessage = raw->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        response.headers = raw->rawHeaderPairs();
        response.body = ApiResponse::decodeBody(raw->readAll(), raw->rawHeader("Content-Type"));
        if (isAccepted(response.statusCode)) {
            runResponseHooks(request, response);
            co_return response;
        }
        error.type = ApiError::Type::BadResponse;
        error.message = QStringLiteral("The request returned a status of %1.").arg(response.statusCode);
        // The whole response goes along, because `transportErrorToFailure` takes the message,
        // code, field errors and retry delay from it. It is moved last, after the text above has
        // used its status.
        error.response = std::move(response);
    } else {
        error.type = transportErrorType(networkError);
        error.message = raw->errorString();
    }
    // The hooks run before the conversion, so they have handled the error by the time a toast can
    // appear.
    runErrorHooks(request, error);
    throw transportErrorToFailure(request, error);
}
