#pragma once

#include "core/utils/json.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <optional>

class ApiClient;
class DeviceInfoService;
class SessionStore;

/// This installation as a device of the signed-in account; the account's device list. Stateless.
class DeviceService
{
public:
    /// The process's service, over `sl<ApiClient>()`, the session record and this installation's
    /// identity; created on first use.
    static DeviceService &instance();

    /// Over the panel client, the session record (the signed-in state and the stored device id) and the
    /// installation it describes. None owned; each must outlive the service.
    DeviceService(ApiClient &api, SessionStore &session, DeviceInfoService &info);

    /// Registers this installation (POST the device description, silent) when signed in, stores the
    /// panel's device id and answers it. Answers nothing, sending nothing, while signed out; answers
    /// nothing and keeps any stored id when the answer has no "id". Never throws: every failure is
    /// logged "Devices: registration failed". (`register` is a keyword.)
    QCoro::Task<std::optional<QString>> registerDevice();
    /// The account's devices, each an object in the panel's order. Throws `Failure` (panel errors toast).
    QCoro::Task<QList<Json>> list();
    /// Removes one device of the account. Throws `Failure` (panel errors toast).
    QCoro::Task<> remove(QString id);

private:
    ApiClient &m_api;
    SessionStore &m_session;
    DeviceInfoService &m_info;
};
