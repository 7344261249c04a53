#pragma once

#include <QDateTime>

/// Time as the panel stores and sends it: UTC, ISO 8601 with milliseconds and a trailing "Z".
namespace PanelClock {

inline QDateTime now() { return QDateTime::currentDateTimeUtc(); }

inline QString text(const QDateTime &moment) { return moment.toUTC().toString(Qt::ISODateWithMs); }

inline QString nowText() { return text(now()); }

/// A stored time back; an invalid value when the text is not one.
inline QDateTime parse(const QString &text)
{
    QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!moment.isValid())
        moment = QDateTime::fromString(text, Qt::ISODate);
    return moment.toUTC();
}

} // namespace PanelClock
