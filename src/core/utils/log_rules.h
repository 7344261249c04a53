#pragma once

#include <QLoggingCategory>

/// Which of the client's log lines a build writes. Development builds write every area's lines.
/// Release builds write warnings and errors only, to standard error (which the desktop session hands
/// to the journal): each failure that reaches the user, a failed connect above all, leaves its reason
/// there, and nothing else is written.
inline void applyLogRules(bool development)
{
    if (!development)
        QLoggingCategory::setFilterRules(QStringLiteral("quorvel.*.debug=false\nquorvel.*.info=false"));
}
