#pragma once

#include "core/network/api_response.h"
#include "core/network/http_headers.h"
#include "core/utils/json.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <optional>

/// Query parameters in the order given.
using QueryParams = QList<QPair<QString, QString>>;

/// Per-request options: extra headers, and an "extra" map that travels with the request and is read by
/// the interceptors and the failure mapping ("silentErrors": true suppresses the error toast).
struct ApiOptions
{
    HttpHeaders headers;
    QVariantMap extra;
    /// Overrides the client's connect/send/receive time-out for this request.
    std::optional<std::chrono::milliseconds> timeout;

    /// Whether the extra map holds "silentErrors" equal to true.
    bool isSilent() const
    {
        const QVariant v = extra.value(QStringLiteral("silentErrors"));
        return v.typeId() == QMetaType::Bool && v.toBool();
    }
};

/// One request on its way through the interceptors.
struct ApiRequest
{
    QByteArray method;
    /// The path as the caller gave it (before the base URL is applied).
    QString path;
    /// The full request URI, query included.
    QUrl url;
    QueryParams query;
    HttpHeaders headers;
    /// Sent as the JSON body when present.
    std::optional<Json> body;
    QVariantMap extra;
    std::chrono::milliseconds timeout{30000};
    bool followRedirects = true;
};

/// A request that did not end with an accepted status.
struct ApiError
{
    enum class Type {
        ConnectionTimeout,
        SendTimeout,
        ReceiveTimeout,
        BadCertificate,
        BadResponse,
        Cancel,
        ConnectionError,
        Unknown,
    };

    Type type = Type::Unknown;
    QString message;
    /// The answer, when one arrived (always for `BadResponse`).
    std::optional<ApiResponse> response;

    bool isTimeout() const
    {
        return type == Type::ConnectionTimeout || type == Type::SendTimeout || type == Type::ReceiveTimeout;
    }
    /// "connectionTimeout", "badResponse", ...
    static QString typeName(Type type);
};

/// One link of the client's interceptor chain. Every hook sees the item and passes it on; none changes
/// a request's outcome and none throws. Hooks run on the UI thread, interleaved between requests.
class Interceptor
{
public:
    virtual ~Interceptor() = default;
    /// The request is about to leave; may add headers or extra entries.
    virtual void onRequest(ApiRequest &request) { Q_UNUSED(request) }
    /// An accepted answer arrived.
    virtual void onResponse(const ApiRequest &request, const ApiResponse &response)
    {
        Q_UNUSED(request)
        Q_UNUSED(response)
    }
    /// The request failed (transport error or status not accepted).
    virtual void onError(const ApiRequest &request, const ApiError &error)
    {
        Q_UNUSED(request)
        Q_UNUSED(error)
    }
};
