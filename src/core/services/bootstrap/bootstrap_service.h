#pragma once

#include "core/services/bootstrap/bootstrap.h"

#include <QCoro/QCoroTask>
#include <QObject>

class ApiClient;
class DeviceInfoService;

/// Keeps the remote configuration in force (`current`, never empty) and notifies (`changed`) when a
/// new one arrives from the panel.
///
/// States of `current`: the built-in default at construction; the cached document after
/// `loadFromCache` when it parses; the panel's document after a full (200) refresh, which is also
/// cached with its entity tag. Only a 200 answer changes it; sign-out never clears it.
class BootstrapService : public QObject
{
    Q_OBJECT

public:
    /// The process's service, over `sl<ApiClient>()` and this installation's identity; created on first
    /// use.
    static BootstrapService &instance();

    /// Over the panel client and the installation whose build number the request names; neither owned,
    /// both must outlive the service.
    BootstrapService(ApiClient &api, DeviceInfoService &info, QObject *parent = nullptr);

    const Bootstrap &current() const { return m_current; }

    /// `loadFromCache()`, then awaits `refresh()`. Start-up awaits it, so the first screen already
    /// honours maintenance and update.
    QCoro::Task<> initialize();
    /// Parses the cached "bootstrap" into `current`; a bad cache is logged "Bootstrap: bad cache, using
    /// defaults" and changes nothing. Never notifies.
    void loadFromCache();
    /// GET the bootstrap for this platform and build, silent and conditional on the stored tag. 304 or
    /// an empty payload: `current` unchanged, nothing written. 200: the parsed document becomes
    /// `current`, the payload and the tag (null when absent) are stored, listeners are notified. Any
    /// failure is logged "Bootstrap: refresh failed, keeping current config". Never throws; answers
    /// `current`.
    QCoro::Task<Bootstrap> refresh();

Q_SIGNALS:
    void changed();

private:
    Bootstrap currentCopy() const;

    ApiClient &m_api;
    DeviceInfoService &m_info;
    Bootstrap m_current;
};
