/*
 * Parses the panel's date-times and prints dates for the screens, all through one fixed locale so
 * that month names do not follow the system language.
 */
#include "core/helpers/date_format.h"

#include <QLocale>

namespace Helpers {

namespace {

const QLocale &english()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

} // namespace

std::optional<QDateTime> parseIsoDateTime(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Accepts text with or without milliseconds; bad text gives an invalid date-time, caught
    // below.
    const QDateTime parsed = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

QString monthYear(const QDateTime &when)
{
    // Converted first, so a moment near midnight UTC may fall in the neighbouring month.
    return english().toString(when.toLocalTime(), QStringLiteral("MMM yyyy"));
}

QString shortDate(const QDateTime &when)
{
    return english().toString(when.toLocalTime(), QStringLiteral("MMM d, yyyy"));
}

QString shortDateTime(const QDateTime &when)
{
    return english().toString(when.toLocalTime(), QStringLiteral("MMM d, yyyy h:mm AP"));
}

} // namespace Helpers
