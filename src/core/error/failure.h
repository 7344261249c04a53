#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

/// Field name → messages, in the order the panel sent them.
using FieldErrors = QList<QPair<QString, QStringList>>;

/// A failure as the program passes it around: a plain value with value equality.
///
/// The family (`ApiFailure`, `NetworkFailure`, `UnknownFailure`, `LocalDatabaseFailure`) shares this one
/// layout, so a `Failure` can be copied, stored in a `Result` or thrown without slicing. The subclasses
/// only name the constructors; `kind()` tells them apart. Two failures are equal when they are of the
/// same kind and their fields are equal (an `ApiFailure` compares all four fields, the others only the
/// message).
class Failure
{
public:
    enum class Kind { Generic, Api, Network, Unknown, LocalDatabase };

    explicit Failure(QString message = {})
        : m_message(std::move(message))
    {
    }

    Kind kind() const { return m_kind; }
    const QString &message() const { return m_message; }
    /// HTTP status of an `ApiFailure`; 0 for every other kind.
    int statusCode() const { return m_statusCode; }
    /// The panel's machine code of an `ApiFailure` (empty when none was sent).
    const QString &code() const { return m_code; }
    /// Per-field messages of an `ApiFailure` (empty when none were sent).
    const FieldErrors &errors() const { return m_errors; }
    /// How many seconds a busy panel asked the client to wait before asking again ("Retry-After" in
    /// seconds on a 429 or 503); 0 when it did not say.
    int retryAfterSeconds() const { return m_retryAfterSeconds; }
    void setRetryAfterSeconds(int seconds) { m_retryAfterSeconds = seconds > 0 ? seconds : 0; }

    bool isApi() const { return m_kind == Kind::Api; }
    bool isNetwork() const { return m_kind == Kind::Network; }
    bool isUnknown() const { return m_kind == Kind::Unknown; }
    bool isLocalDatabase() const { return m_kind == Kind::LocalDatabase; }

    friend bool operator==(const Failure &a, const Failure &b)
    {
        if (a.m_kind != b.m_kind || a.m_message != b.m_message)
            return false;
        return a.m_kind != Kind::Api
               || (a.m_statusCode == b.m_statusCode && a.m_code == b.m_code && a.m_errors == b.m_errors);
    }

protected:
    Failure(Kind kind, QString message)
        : m_kind(kind)
        , m_message(std::move(message))
    {
    }

    Kind m_kind = Kind::Generic;
    QString m_message;
    int m_statusCode = 0;
    QString m_code;
    FieldErrors m_errors;
    int m_retryAfterSeconds = 0;
};

/// The panel answered with a status that is not accepted.
class ApiFailure : public Failure
{
public:
    ApiFailure(int statusCode, QString message, QString code = {}, FieldErrors errors = {})
        : Failure(Kind::Api, std::move(message))
    {
        m_statusCode = statusCode;
        m_code = std::move(code);
        m_errors = std::move(errors);
    }
};

/// A request timed out.
class NetworkFailure : public Failure
{
public:
    explicit NetworkFailure(QString message)
        : Failure(Kind::Network, std::move(message))
    {
    }
};

/// No connection, a rejected certificate, a cancellation, or any other data-source error.
class UnknownFailure : public Failure
{
public:
    explicit UnknownFailure(QString message)
        : Failure(Kind::Unknown, std::move(message))
    {
    }
};

/// A local store error met by a data source.
class LocalDatabaseFailure : public Failure
{
public:
    explicit LocalDatabaseFailure(QString message)
        : Failure(Kind::LocalDatabase, std::move(message))
    {
    }
};
