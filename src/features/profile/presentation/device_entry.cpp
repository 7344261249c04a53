/*
 * Turns one device record into ready-made display text and an icon name. Optional details are left
 * out when empty, the name has a fallback, and the platform is used in two forms: trimmed but
 * otherwise as sent for the name, upper-cased for the icon and the details.
 */
#include "features/profile/presentation/device_entry.h"

#include "core/helpers/date_format.h"
#include "core/services/auth/user_record.h"

#include <QStringList>

namespace {

// Matches exact upper-case names, so the caller must upper-case the platform first; an empty or
// unknown one gets the generic icon.
QString iconFor(const QString &platform)
{
    if (platform == QLatin1String("IOS") || platform == QLatin1String("ANDROID"))
        return QStringLiteral("smartphone");
    if (platform == QLatin1String("ANDROID_TV") || platform == QLatin1String("APPLE_TV"))
        return QStringLiteral("tv");
    if (platform == QLatin1String("WINDOWS") || platform == QLatin1String("MACOS")
        || platform == QLatin1String("LINUX"))
        return QStringLiteral("laptop");
    if (platform == QLatin1String("EXTENSION"))
        return QStringLiteral("extension");
    return QStringLiteral("devices");
}

} // namespace

DeviceEntry DeviceEntry::fromJson(const Json &record, const std::optional<QString> &thisDeviceId)
{
    DeviceEntry entry;
    entry.id = UserRecord::textOf(record, "id");
    const auto current = record.is_object() ? record.find("current") : record.end();
    // An empty stored id is ruled out, as it would otherwise match a record whose own id reads as
    // empty.
    entry.current = (record.is_object() && current != record.end() && *current == true)
                    || (thisDeviceId && !thisDeviceId->isEmpty() && *thisDeviceId == entry.id);

    const QString model = UserRecord::textOf(record, "model").trimmed();
    const QString platform = UserRecord::textOf(record, "platform").trimmed();
    entry.name = !model.isEmpty() ? model : !platform.isEmpty() ? platform : QStringLiteral("Unknown device");

    const QString upperPlatform = platform.toUpper();
    entry.icon = iconFor(upperPlatform);

    // A record with platform "android", `osVersion` "14" and an empty `appVersion` gives "ANDROID
    // · OS 14"; collecting the parts first keeps stray separators out.
    QStringList details;
    if (!upperPlatform.isEmpty())
        details << upperPlatform;
    if (const QString os = UserRecord::textOf(record, "osVersion"); !os.isEmpty())
        details << QStringLiteral("OS ") + os;
    if (const QString app = UserRecord::textOf(record, "appVersion"); !app.isEmpty())
        details << QStringLiteral("App ") + app;
    entry.details = details.join(QStringLiteral(" · "));

    if (const auto seen = Helpers::parseIsoDateTime(UserRecord::textOf(record, "lastSeenAt")))
        entry.lastActive = QStringLiteral("Last active ") + Helpers::shortDateTime(*seen);
    return entry;
}
