#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace Helpers {

/// An ISO-8601 date-time as the panel writes it ("2025-03-05T16:07:00Z", with or without
/// milliseconds or an offset); none when `text` is empty or does not parse.
std::optional<QDateTime> parseIsoDateTime(const QString &text);

// The screens' dates, in the English (United States) locale's month names and order. Each formats the
// moment in the local time zone.

/// Abbreviated month and year: "Mar 2024".
QString monthYear(const QDateTime &when);
/// Abbreviated date: "Mar 5, 2025".
QString shortDate(const QDateTime &when);
/// Abbreviated date with the time of day: "Mar 5, 2025 4:07 PM".
QString shortDateTime(const QDateTime &when);

} // namespace Helpers
