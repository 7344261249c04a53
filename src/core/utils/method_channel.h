#pragma once

#include "core/utils/json.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <stdexcept>

/// Raised when a channel has no native side in this build (for example the mobile attestation channel
/// on Linux).
class MissingPluginError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// A named channel to platform code: the caller names a method and passes JSON arguments; the native
/// side registered for the channel answers with JSON. A channel without a native side fails every call
/// with `MissingPluginError`, so callers can treat "not on this platform" like any other failure.
class MethodChannel
{
public:
    using Handler = std::function<QCoro::Task<Json>(QString method, Json arguments)>;

    explicit MethodChannel(QString name)
        : m_name(std::move(name))
    {
    }

    /// Calls `method`; throws `MissingPluginError` when no native side is registered, or whatever the
    /// native side throws.
    QCoro::Task<Json> invokeMethod(QString method, Json arguments = Json::object()) const;

    /// Registers (or, with an empty handler, removes) the native side of `channel`.
    static void setHandler(const QString &channel, Handler handler);

    const QString &name() const { return m_name; }

private:
    QString m_name;
};
