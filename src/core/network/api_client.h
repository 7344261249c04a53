#pragma once

#include "core/error/failure.h"
#include "core/network/api_request.h"
#include "core/network/api_response.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class LoggerInterceptor;

/// The one HTTP entry point of the program, registered eagerly in the service registry as
/// `sl<ApiClient>()` and handed to the services that call the panel when they are created.
///
/// Base options: relative paths ("/api/v1/me") are resolved against the base URL (the panel base URL
/// setting unless a test hands another one), absolute URLs (beginning with "http") are used as given;
/// 30 s connect, send and receive time-outs (the request fails when nothing moves for that long);
/// "Content-Type: application/json; charset=UTF-8" and "Accept: application/json"; bodies are decoded as
/// JSON when they are JSON, otherwise as text. The interceptors run in this fixed order, on the way out
/// and on the way back: request id, authorisation, logger.
///
/// Contract of the five calls: each is a coroutine. It completes with the `ApiResponse` when the status
/// is accepted (200–299 or 304; a 304 comes back like a 200, with whatever body it has), and otherwise
/// throws a `Failure` value (catch `const Failure &`):
/// - a time-out → `NetworkFailure` "Request timeout, please try again.";
/// - no connection, a rejected certificate, anything unknown → `UnknownFailure` "Something went wrong.
///   Please check your internet connection.";
/// - a cancelled request → `UnknownFailure` "Request was cancelled.";
/// - a status that is not accepted → `ApiFailure` with the status and the panel's error envelope
///   ("message", "code", "errors"); unless the status is 401 or the request is silent, the error toast
///   "Request failed (<status>)" is shown once, by the client itself.
/// Requests run concurrently; the client keeps no per-request state and retries nothing.
class ApiClient
{
public:
    static constexpr std::chrono::milliseconds DefaultTimeout{30000};

    /// The base URL a client gets when none is given: the panel base URL setting.
    static QString defaultBaseUrl();
    /// Replaces the default base URL for clients constructed afterwards. Only for tests that run the
    /// real start-up sequence against a loopback fake panel.
    static void setDefaultBaseUrl(QString baseUrl);

    explicit ApiClient(QString baseUrl = defaultBaseUrl(),
                       std::chrono::milliseconds timeout = DefaultTimeout);
    ~ApiClient();
    ApiClient(const ApiClient &) = delete;

    /// Points the client at another base URL and default time-out, for requests sent from now on. The
    /// services hold the client for the life of the process, so a test with a fake panel of its own
    /// re-points the one client rather than replacing it.
    void retarget(QString baseUrl, std::chrono::milliseconds timeout = DefaultTimeout);
    ApiClient &operator=(const ApiClient &) = delete;

    QCoro::Task<ApiResponse> get(QString path, QueryParams query = {}, ApiOptions options = {});
    /// `data` is sent as the JSON body.
    QCoro::Task<ApiResponse> post(QString path, std::optional<Json> data = std::nullopt,
                                  ApiOptions options = {});
    QCoro::Task<ApiResponse> patch(QString path, Json data, ApiOptions options = {});
    /// DELETE, without a body (`delete` is a keyword).
    QCoro::Task<ApiResponse> del(QString path, ApiOptions options = {});
    /// HEAD to an absolute URL; redirects are not followed (a 3xx answer is a bad response).
    QCoro::Task<ApiResponse> head(QString url, ApiOptions options = {});

    /// Adds "Idempotency-Key" when a key is given, then "If-None-Match" when a tag is given, and
    /// "silentErrors": true to the extra map only when `silent`.
    static ApiOptions options(bool silent = false, std::optional<QString> etag = std::nullopt,
                              std::optional<QString> idempotencyKey = std::nullopt);
    /// No error toast.
    static ApiOptions silent();
    /// "If-None-Match" only when a tag is present; silent only when asked.
    static ApiOptions conditional(std::optional<QString> etag, bool silent = false);
    /// "Idempotency-Key", silent.
    static ApiOptions idempotent(QString key);

    /// The `Failure` for a failed request (see the class contract), showing the error toast when due.
    static Failure transportErrorToFailure(const ApiRequest &request, const ApiError &error);
    /// The error envelope: "message" as text when present and not null; else the body when it is a
    /// non-empty text; else "Request failed".
    static QString extractMessage(const Json &body);
    /// "code" as text when present and not null; else empty.
    static QString extractCode(const Json &body);
    /// "errors" as field → messages in the panel's order (a single value becomes a one-item list).
    static FieldErrors extractErrors(const Json &body);
    /// 200–299 and 304.
    static bool isAccepted(int status) { return (status >= 200 && status <= 299) || status == 304; }

    /// The request as it leaves the client, before the interceptors: base options, URL, options.
    ApiRequest buildRequest(QByteArray method, const QString &path, const QueryParams &query,
                            std::optional<Json> body, const ApiOptions &options) const;
    /// The interceptor hooks, in chain order (exposed for benchmarks and tests).
    void runRequestHooks(ApiRequest &request);
    void runResponseHooks(const ApiRequest &request, const ApiResponse &response);
    void runErrorHooks(const ApiRequest &request, const ApiError &error);

    QString baseUrl() const { return m_baseUrl; }
    LoggerInterceptor &logger() { return *m_logger; }

private:
    QCoro::Task<ApiResponse> send(ApiRequest request);

    QString m_baseUrl;
    std::chrono::milliseconds m_timeout;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::vector<std::unique_ptr<Interceptor>> m_interceptors;
    LoggerInterceptor *m_logger = nullptr;
};
