#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

/// HTTP headers in the order they were set or received. Names compare case-insensitively.
using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

namespace Headers {

/// The first value of `name`, or nothing when absent.
inline std::optional<QByteArray> value(const HttpHeaders &headers, const QByteArray &name)
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

inline bool contains(const HttpHeaders &headers, const QByteArray &name)
{
    return value(headers, name).has_value();
}

/// Sets `name` to `value`, replacing every earlier value of it.
inline void set(HttpHeaders &headers, const QByteArray &name, const QByteArray &value)
{
    headers.removeIf([&](const auto &pair) { return pair.first.compare(name, Qt::CaseInsensitive) == 0; });
    headers.append({name, value});
}

} // namespace Headers
