#pragma once

#include "core/utils/json.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <optional>

class DeviceInfoService;

/// This installation as a device of the signed-in account; the account's device list. Stateless.
class DeviceService
{
public:
    static DeviceService &instance();

    /// `info` defaults to `DeviceInfoService::instance()`. The panel is reached through `sl<ApiClient>()`.
    explicit DeviceService(DeviceInfoService *info = nullptr);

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
    DeviceInfoService &info() const;

    DeviceInfoService *m_info;
};
