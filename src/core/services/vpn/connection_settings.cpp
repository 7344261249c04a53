/*
 * Keeps the connection switches in memory, loads them from the store on construction and hands
 * them to the VPN service and the notices. The setters of stored switches share update, which
 * changes the member, applies it, signals and then starts the save. Launch at login has no member
 * here: Autostart is asked each time.
 */
#include "core/services/vpn/connection_settings.h"

#include "core/constants/store_keys.h"
#include "core/helpers/toast_notifications.h"
#include "core/services/desktop/autostart.h"
#include "core/services/vpn/connection_notices.h"
#include "core/services/vpn/vpn_log.h"
#include "core/services/vpn/vpn_service.h"
#include "core/store/store.h"

#include <QCoro/QCoroTask>
#include <QQmlEngine>

namespace {

QCoro::Task<> persist(const char *key, bool value)
{
    // The caller drops this task without awaiting it, so a failure has to be caught here or nobody
    // would see it.
    try {
        co_await Store::box().put(QString::fromLatin1(key), value);
    } catch (const std::exception &error) {
        qCWarning(lcVpn) << "VPN: saving a connection setting failed:" << error.what();
    }
}

void read(const char *key, bool &value)
{
    // With nothing stored under the key the variable is left untouched, so m_blockOnDrop keeps its
    // initial true.
    const StoreValue *stored = Store::box().get(QString::fromLatin1(key));
    if (const bool *flag = stored ? stored->boolean() : nullptr)
        value = *flag;
}

} // namespace

ConnectionSettings &ConnectionSettings::instance()
{
    static ConnectionSettings settings(VpnService::instance(), ConnectionNotices::instance(), nullptr);
    return settings;
}

ConnectionSettings *ConnectionSettings::create(QQmlEngine *, QJSEngine *)
{
    // Without this the QML engine would take ownership of the static object and delete it.
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

ConnectionSettings::ConnectionSettings(VpnService &vpn, ConnectionNotices &notices, QObject *parent)
    : QObject(parent)
    , m_vpn(vpn)
    , m_notices(notices)
{
    if (Store::isOpen()) {
        read(StoreKeys::AllowLocalNetwork, m_allowLan);
        read(StoreKeys::BlockOnDrop, m_blockOnDrop);
        read(StoreKeys::ConnectOnLaunch, m_connectOnLaunch);
        read(StoreKeys::ConnectionNotifications, m_notifications);
    }
    // Runs with a closed store too, so both services receive the defaults.
    apply();
}

bool ConnectionSettings::launchAtLogin() const { return Autostart::enabled(); }

void ConnectionSettings::setLaunchAtLogin(bool launch)
{
    if (launch == launchAtLogin())
        return;
    const QString failure = Autostart::setEnabled(launch);
    if (!failure.isEmpty()) {
        qCWarning(lcVpn).noquote() << "VPN: launch at login:" << failure;
        ToastNotifications::showErrorToast(failure, QStringLiteral("Launch at login"));
    }
    // Also after a failure: the switch the user moved goes back to what the file says.
    Q_EMIT changed();
}

void ConnectionSettings::setConnectOnLaunch(bool connect)
{
    update(m_connectOnLaunch, connect, StoreKeys::ConnectOnLaunch);
}

void ConnectionSettings::setNotifications(bool show)
{
    update(m_notifications, show, StoreKeys::ConnectionNotifications);
}

void ConnectionSettings::setAllowLan(bool allow) { update(m_allowLan, allow, StoreKeys::AllowLocalNetwork); }

void ConnectionSettings::setBlockOnDrop(bool keep) { update(m_blockOnDrop, keep, StoreKeys::BlockOnDrop); }

void ConnectionSettings::update(bool &setting, bool value, const char *key)
{
    // An unchanged value ends here, with no signal and no write.
    if (value == setting)
        return;
    setting = value;
    apply();
    Q_EMIT changed();
    if (Store::isOpen()) {
        // The task starts at once and runs on after its handle goes out of scope.
        [[maybe_unused]] auto save = persist(key, value);
    }
}

void ConnectionSettings::apply()
{
    m_vpn.setAllowLan(m_allowLan);
    m_vpn.setBlockOnDrop(m_blockOnDrop);
    m_notices.setEnabled(m_notifications);
}
