/*
 * Supplies the installation's id, version and system description, and assembles them into the
 * payload for the panel. The id is read from the store on each call, while the package information
 * is held in memory from initialize() on.
 */
#include "core/services/device/device_info_service.h"

#include "core/constants/store_keys.h"
#include "core/store/store.h"
#include "quorvel/settings.h"

#include <QRandomGenerator>

#include <sys/utsname.h>

DeviceInfoService &DeviceInfoService::instance()
{
    static DeviceInfoService service;
    return service;
}

DeviceInfoService::DeviceInfoService(PackageInfoSource packageInfo, TextSource osDescription)
    : m_packageInfoSource(std::move(packageInfo))
    , m_osDescription(std::move(osDescription))
{
}

PackageInfo DeviceInfoService::builtInPackageInfo()
{
    return {QString::fromUtf8(Settings::appVersion), QString::fromUtf8(Settings::buildNumber)};
}

QString DeviceInfoService::kernelDescription()
{
    struct utsname names
    {};
    // If uname fails, the bare system name keeps the description from being empty.
    if (uname(&names) != 0)
        return QStringLiteral("Linux");
    return QString::fromLocal8Bit(names.sysname) + QLatin1Char(' ') + QString::fromLocal8Bit(names.release)
           + QLatin1Char(' ') + QString::fromLocal8Bit(names.version);
}

QCoro::Task<> DeviceInfoService::initialize()
{
    // Loaded before the early return, so that an installation which already has an id gets its
    // version and build too.
    m_package = m_packageInfoSource();
    if (!installationId().isEmpty())
        co_return;
    const QString id = generateUuid();
    co_await Store::box().put(QString::fromLatin1(StoreKeys::InstallationId), id);
}

QString DeviceInfoService::installationId() const
{
    // An absent entry and one that holds no text both read as empty, and initialize() then creates
    // a new id.
    const StoreValue *value = Store::box().get(QString::fromLatin1(StoreKeys::InstallationId));
    return value && value->text() ? *value->text() : QString();
}

int DeviceInfoService::appBuild() const
{
    if (!m_package)
        return 1;
    bool ok = false;
    const int build = m_package->buildNumber.toInt(&ok, 10);
    // The whole text must be a number: "42" gives 42, while "42a" gives 1.
    return ok ? build : 1;
}

QString DeviceInfoService::appVersion() const
{
    return m_package ? m_package->version : QStringLiteral("0.0.0");
}

QString DeviceInfoService::osVersion() const
{
    return cutOsVersion(m_osDescription ? m_osDescription() : QString());
}

Json DeviceInfoService::devicePayload() const
{
    Json payload = Json::object();
    payload["installationId"] = installationId().toStdString();
    payload["platform"] = "DESKTOP";
    payload["model"] = "linux";
    payload["osVersion"] = osVersion().toStdString();
    payload["appVersion"] = appVersion().toStdString();
    payload["appBuild"] = appBuild();
    return payload;
}

QString DeviceInfoService::generateUuid()
{
    static constexpr char digits[] = "0123456789abcdef";
    QRandomGenerator *random = QRandomGenerator::system();
    QString id;
    id.reserve(36);
    for (int i = 0; i < 32; ++i) {
        // i counts digits, not characters: 32 digits and 4 hyphens make the 36 reserved. Digit 12
        // opens the third group and is the fixed "4".
        if (i == 8 || i == 12 || i == 16 || i == 20)
            id += QLatin1Char('-');
        id += i == 12 ? QLatin1Char('4') : QLatin1Char(digits[random->bounded(16)]);
    }
    return id;
}

QString DeviceInfoService::cutOsVersion(const QString &description)
{
    QString text = description.trimmed();
    // "Linux 6.1.0-13-amd64 #1 SMP" becomes "Linux 6.1.0-13-amd64". Without a mark, indexOf gives
    // -1 and the text stays whole.
    const qsizetype mark = text.indexOf(QLatin1String(" #"));
    if (mark > 0)
        text.truncate(mark);
    if (text.size() <= 64)
        return text;
    // The cut can fall just after a space, hence the second trim.
    return text.left(64).trimmed();
}
