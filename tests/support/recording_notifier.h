#pragma once

#include "core/services/desktop/notifier.h"

#include <QStringList>

/// Writes down every notification as "summary" or "summary | body".
class RecordingNotifier : public Notifier
{
public:
    void show(const QString &summary, const QString &body) override
    {
        shown.append(body.isEmpty() ? summary : summary + QStringLiteral(" | ") + body);
    }

    QStringList shown;
};
