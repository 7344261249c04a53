/*
 * Drives the device list through coroutines that are started and then left to run on their own.
 * Loading fills the model or sets the error text; removal asks, takes the tunnel down if the
 * device is this one, calls the service and then updates the list or ends the session. Both
 * coroutines hold a `QPointer` to the screen, because it may be destroyed while they wait. The
 * screen's own state is announced through the single `changed` signal.
 */
#include "features/profile/presentation/devices_screen.h"

#include "core/error/failure.h"
#include "core/helpers/toast_notifications.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route_paths.h"
#include "core/services/device/device_service.h"
#include "core/store/session_end.h"
#include "core/store/session_store.h"
#include "widgets/confirmation.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcDevicesScreen, "quorvel.devices.screen")

DevicesScreen::DevicesScreen(QObject *parent)
    : QObject(parent)
    , m_devices(new DeviceListModel(this))
    , m_confirmation(new Confirmation(this))
{
    // `empty` depends on the row count, so a change in the model must also announce the screen's
    // properties.
    connect(m_devices, &DeviceListModel::countChanged, this, &DevicesScreen::changed);
    [[maybe_unused]] auto task = load();
}

QCoro::Task<> DevicesScreen::load()
{
    QPointer<DevicesScreen> self(this);
    m_error.clear();
    Q_EMIT changed();
    // Stays unset on failure, which keeps a failed request apart from an account with no devices.
    std::optional<QList<Json>> listed;
    try {
        listed = co_await DeviceService::instance().list();
    } catch (const Failure &failure) {
        qCWarning(lcDevicesScreen).noquote() << "Devices: listing failed:" << failure.message();
    } catch (const std::exception &error) {
        qCWarning(lcDevicesScreen) << "Devices: listing failed:" << error.what();
    }
    if (!self)
        co_return;
    if (listed) {
        const std::optional<QString> thisDevice = SessionStore::instance().deviceId();
        QList<DeviceEntry> entries;
        for (const Json &record : *listed)
            entries.append(DeviceEntry::fromJson(record, thisDevice));
        m_devices->setEntries(std::move(entries));
    } else {
        m_error = QStringLiteral("Couldn't load your devices.");
    }
    // Both are cleared whichever way the load went and whoever started it; otherwise a spinner
    // would stay on, or `refresh` would ignore further pulls.
    m_loading = false;
    m_refreshing = false;
    Q_EMIT changed();
}

void DevicesScreen::retry()
{
    m_loading = true;
    Q_EMIT changed();
    [[maybe_unused]] auto task = load();
}

void DevicesScreen::refresh()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    Q_EMIT changed();
    [[maybe_unused]] auto task = load();
}

void DevicesScreen::remove(const QString &id)
{
    if (m_removingId)
        return;
    [[maybe_unused]] auto task = runRemove(id);
}

// `id` is taken by value so that the coroutine owns its copy; a reference could dangle after the
// first wait.
QCoro::Task<> DevicesScreen::runRemove(QString id)
{
    // This is a copy, so the name and the `current` flag stay usable even if a refresh replaces
    // the list or the screen goes away.
    const std::optional<DeviceEntry> entry = m_devices->find(id);
    if (!entry)
        co_return;
    QPointer<DevicesScreen> self(this);
    const bool confirmed = co_await m_confirmation->ask(
        QStringLiteral("Remove ") + entry->name + QLatin1Char('?'),
        entry->current ? QStringLiteral(
            "This is the device you're using. Removing it disconnects the VPN and signs you out here.")
                       : QStringLiteral("That device is signed out and disconnected immediately."),
        QStringLiteral("Remove"));
    // One removal at a time: a second one may have started while this dialog was open.
    if (!self || !confirmed || m_removingId)
        co_return;
    m_removingId = id;
    m_devices->setRemoving(id);
    Q_EMIT changed();

    if (entry->current) {
        // The tunnel goes first: once the device is gone the panel can no longer release it for us, and a
        // full-tunnel link would keep the default route with nowhere to go.
        SessionEnd end;
        co_await end.takeDownTunnel();
    }
    bool removed = false;
    try {
        co_await DeviceService::instance().remove(id);
        removed = true;
    } catch (const Failure &failure) {
        // The API client has shown its toast already.
        qCWarning(lcDevicesScreen).noquote() << "Devices: removal failed:" << failure.message();
    } catch (const std::exception &error) {
        qCWarning(lcDevicesScreen) << "Devices: removal failed:" << error.what();
    }

    if (removed && entry->current) {
        // A session that fails to clear is only logged and does not stop the move to the login
        // page, since the device is already removed.
        try {
            co_await SessionStore::instance().clear();
        } catch (const std::exception &error) {
            qCWarning(lcDevicesScreen) << "Devices: clearing the session failed:" << error.what();
        }
        if (self)
            rootNavigator().go(RoutePaths::Login);
    } else if (removed) {
        if (self)
            m_devices->remove(id);
        // Needs no screen, so the user is told even after leaving the page.
        ToastNotifications::showSuccessToast(entry->name + QStringLiteral(" removed."));
    }
    if (!self)
        co_return;
    // The two ids are reset together: `m_removingId` keeps a second removal out and the model's
    // copy drives the cards. A logged failure ends here too, which lets the user try again.
    m_removingId.reset();
    m_devices->setRemoving(std::nullopt);
    Q_EMIT changed();
}

void DevicesScreen::back() { rootNavigator().pop(); }
