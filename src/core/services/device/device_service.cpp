/*
 * Registers, lists and removes the account's devices through the panel client. registerDevice()
 * turns its failures into an empty answer and a log line, whereas list() and remove() let them
 * reach the caller.
 */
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
    static DeviceService service(sl<ApiClient>(), SessionStore::instance(), DeviceInfoService::instance());
    return service;
}

DeviceService::DeviceService(ApiClient &api, SessionStore &session, DeviceInfoService &info)
    : m_api(api)
    , m_session(session)
    , m_info(info)
{
}

QCoro::Task<std::optional<QString>> DeviceService::registerDevice()
{
    // Checked before the payload is built, so nothing is sent while signed out.
    if (!m_session.isLoggedIn())
        co_return std::nullopt;
    std::optional<QString> deviceId;
    try {
        const ApiResponse response = co_await m_api.post(QString::fromLatin1(ApiUrls::Devices),
                                                         m_info.devicePayload(), ApiClient::silent());
        const Json payload = response.object();
        const auto id = payload.find("id");
        // A missing or null id leaves deviceId empty, which skips the save and keeps the stored
        // one.
        if (id != payload.end() && !id->is_null())
            deviceId = jsonTextForm(*id);
        // Saving happens inside the try block, so a failed save also counts as a failed
        // registration.
        if (deviceId)
            co_await m_session.saveDeviceId(*deviceId);
    } catch (const Failure &failure) {
        qCWarning(lcDevices).noquote() << "Devices: registration failed:" << failure.message();
        // deviceId may already be set if the save threw, so it is cleared to avoid answering an id
        // that was not stored.
        deviceId.reset();
    } catch (const std::exception &error) {
        qCWarning(lcDevices).noquote() << "Devices: registration failed:" << error.what();
        deviceId.reset();
    }
    co_return deviceId;
}

QCoro::Task<QList<Json>> DeviceService::list()
{
    const ApiResponse response = co_await m_api.get(QString::fromLatin1(ApiUrls::Devices));
    co_return response.list();
}

QCoro::Task<> DeviceService::remove(QString id) { co_await m_api.del(ApiUrls::device(id)); }
