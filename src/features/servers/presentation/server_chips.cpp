/*
 * Gives QML one shared object that turns a server's load into a chip tone and a label.
 */
#include "features/servers/presentation/server_chips.h"

#include "widgets/brand_style.h"

#include <QJSEngine>
#include <QQmlEngine>

ServerChips *ServerChips::create(QQmlEngine *, QJSEngine *)
{
    static ServerChips chips;
    // The object is static, so the QML engine must not take ownership and delete it.
    QJSEngine::setObjectOwnership(&chips, QJSEngine::CppOwnership);
    return &chips;
}

int ServerChips::loadTone(qint64 loadPercent)
{
    // Bounds are exclusive: 59 is Accent, 60 and 84 are Warn, 85 is Danger. Nothing is clamped.
    if (loadPercent < 60)
        return ChipTone::Accent;
    if (loadPercent < 85)
        return ChipTone::Warn;
    return ChipTone::Danger;
}

QString ServerChips::loadLabel(qint64 loadPercent)
{
    return QString::number(loadPercent) + QStringLiteral("% load");
}
