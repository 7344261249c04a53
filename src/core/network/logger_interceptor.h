#pragma once

#include "core/network/api_request.h"

#include <QtGlobal>

#include <functional>

/// The development trace of every exchange: on the way out it builds the request entry and keeps it,
/// with the start time, in the request's extra map ("requestLog", "startTime"); the answer prints the
/// request entry and the response entry at information level, a failure prints the request entry and
/// the error entry at error level. The "Authorization" value and body members named "password", "token"
/// or "idToken" (at any depth) are masked before an entry is built.
///
/// Writes only when enabled: on in development builds (`QUORVEL_DEV_LOGGING`), off in release builds,
/// where nothing is built or printed.
class LoggerInterceptor : public Interceptor
{
public:
    using Sink = std::function<void(QtMsgType type, const QString &text)>;

    static constexpr const char *Mask = "***";

    LoggerInterceptor();

    void onRequest(ApiRequest &request) override;
    void onResponse(const ApiRequest &request, const ApiResponse &response) override;
    void onError(const ApiRequest &request, const ApiError &error) override;

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    /// Where entries go; the default writes to the "quorvel.network" logging category.
    void setSink(Sink sink) { m_sink = std::move(sink); }

    /// JSON text (or a JSON value) re-encoded with an indent of two spaces, secrets masked; anything
    /// else in its plain text form.
    static QString prettyJson(const Json &value);
    /// `value` with every member named "password", "token" or "idToken" replaced by the mask.
    static Json maskSecrets(Json value);
    static QString requestEntry(const ApiRequest &request);
    static QString responseEntry(const ApiResponse &response, qint64 elapsedMs);
    static QString errorEntry(const ApiError &error, qint64 elapsedMs);

private:
    qint64 elapsedSince(const ApiRequest &request) const;

    bool m_enabled;
    Sink m_sink;
};
