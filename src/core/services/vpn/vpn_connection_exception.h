#pragma once

#include <QString>

#include <stdexcept>

/// The only error `VpnService::connect` raises for a refused or failed attempt: a message for the user
/// and a code (the panel's error code, "FORBIDDEN", "PROVISIONING_FAILED", or empty).
class VpnConnectionException : public std::runtime_error
{
public:
    VpnConnectionException(QString message, QString code = {})
        : std::runtime_error(message.toStdString())
        , m_message(std::move(message))
        , m_code(std::move(code))
    {
    }

    const QString &message() const { return m_message; }
    const QString &code() const { return m_code; }

private:
    QString m_message;
    QString m_code;
};
