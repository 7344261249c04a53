#include "core/services/device/device_service.h"

#include "core/constants/api_urls.h"
#include "core/network/api_client.h"
#include "core/registry/service_locator.h"
#include "core/services/device/device_info_service.h"
#include "core/store/session_store.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDevices, "quorvel.devices")

DeviceService &DeviceService::instance()
{
    static DeviceService service;
    return service;
}

DeviceService::DeviceService(DeviceInfoService *info)
    : m_info(info)
{
}

DeviceInfoService &DeviceService::info() const { return m_info ? *m_info : DeviceInfoService::instance(); }

QCoro::Task<std::optional<QString>> DeviceService::registerDevice()
{
    if (!SessionStore::instance().isLoggedIn())
        co_return std::nullopt;
    std::optional<QString> deviceId;
    try {
        const ApiResponse response = co_await sl<ApiClient>().post(
            QString::fromLatin1(ApiUrls::Devices), info().devicePayload(), ApiClient::silent());
        const Json payload = response.object();
        const auto id = payload.find("id");
        if (id != payload.end() && !id->is_null())
            deviceId = jsonTextForm(*id);
        if (deviceId)
            co_await SessionStore::instance().saveDeviceId(*deviceId);
    } catch (const Failure &failure) {
        qCWarning(lcDevices).noquote() << "Devices: registration failed:" << failure.message();
        deviceId.reset();
    } catch (const std::exception &error) {
        qCWarning(lcDevices).noquote() << "Devices: registration failed:" << error.what();
        deviceId.reset();
    }
    co_return deviceId;
}

QCoro::Task<QList<Json>> DeviceService::list()
{
    const ApiResponse response = co_await sl<ApiClient>().get(QString::fromLatin1(ApiUrls::Devices));
    co_return response.list();
}

QCoro::Task<> DeviceService::remove(QString id) { co_await sl<ApiClient>().del(ApiUrls::device(id)); }
