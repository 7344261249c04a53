#pragma once

#include "core/utils/json.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

/// The application's package information: version and build number texts.
struct PackageInfo
{
    QString version;
    QString buildNumber;
};

/// This installation's identity and its short description for the panel.
///
/// Before `initialize()` nothing is loaded: `appBuild` is 1 and the description's "appVersion" is
/// "0.0.0". `initialize()` (start-up, before any request that sends the build or the description) loads
/// the package information and creates the installation id when the store has none (or an empty one).
/// The id never changes afterwards; sign-out and account deletion keep it.
class DeviceInfoService
{
public:
    using PackageInfoSource = std::function<PackageInfo()>;
    using TextSource = std::function<QString()>;

    static DeviceInfoService &instance();

    /// The client uses `instance()`, which reads the built-in version and build number and the kernel's
    /// description; tests hand their own sources.
    explicit DeviceInfoService(PackageInfoSource packageInfo = builtInPackageInfo,
                               TextSource osDescription = kernelDescription);

    /// Loads the package information, then stores a new installation id when none is stored. Store
    /// errors propagate.
    QCoro::Task<> initialize();

    /// The stored "installationId"; empty when absent.
    QString installationId() const;
    /// The build number as a decimal integer; 1 before `initialize()` or when it does not parse.
    int appBuild() const;
    /// The version text; "0.0.0" before `initialize()`.
    QString appVersion() const;
    /// The system's version description, cut (see `cutOsVersion`).
    QString osVersion() const;
    /// {"installationId", "platform": "DESKTOP", "model": "linux", "osVersion", "appVersion",
    /// "appBuild"}, in this order: the body of device registration and the "device" of sign-in.
    Json devicePayload() const;

    /// A new installation id: 8-4-4-4-12 lowercase hexadecimal digits from the secure random source,
    /// the third group always beginning with "4".
    static QString generateUuid();
    /// Trimmed; cut just before a " #" found after the first character; at most 64 characters,
    /// trimmed again when cut.
    static QString cutOsVersion(const QString &description);

    /// The CMake project version and the build number setting.
    static PackageInfo builtInPackageInfo();
    /// The kernel's name, release and version as uname reports them ("Linux 6.1.0-13-amd64 #1 SMP ...").
    static QString kernelDescription();

private:
    PackageInfoSource m_packageInfoSource;
    TextSource m_osDescription;
    std::optional<PackageInfo> m_package;
};
