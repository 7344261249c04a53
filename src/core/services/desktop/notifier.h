#pragma once

#include <QString>

/// Shows desktop notifications. A notification replaces the one this notifier showed before, so a
/// string of changes leaves one notification on screen rather than a stack. Never fails: where the
/// desktop shows no notifications nothing happens.
class Notifier
{
public:
    virtual ~Notifier() = default;
    /// `summary` is the one line most desktops show; `body` may be empty.
    virtual void show(const QString &summary, const QString &body) = 0;
};
