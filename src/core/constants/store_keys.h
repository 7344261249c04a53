/*
 * Gives each store entry a named constant, so that readers and writers of an entry share one
 * spelling. The string is what identifies the saved entry: changing it leaves a value saved under
 * the old string unfound, while renaming the constant alone does no harm.
 */
#pragma once

/// Every key of the local store. No other key is read or written.
namespace StoreKeys {
inline constexpr const char *ApiToken = "apiToken";
inline constexpr const char *TokenExpiresAt = "tokenExpiresAt";
inline constexpr const char *AuthUser = "authUser";
inline constexpr const char *DeviceId = "deviceId";
inline constexpr const char *InstallationId = "installationId";
inline constexpr const char *Bootstrap = "bootstrap";
// Kept as an entry of its own beside `Bootstrap`, as `ServersEtag` is beside `Servers`.
inline constexpr const char *BootstrapEtag = "bootstrapEtag";
inline constexpr const char *Servers = "servers";
inline constexpr const char *ServersEtag = "serversEtag";
// One letter apart from `Servers`, so a slip between the two still compiles.
inline constexpr const char *Server = "server";
inline constexpr const char *Onboard = "onboard";
inline constexpr const char *ThemeMode = "themeMode";
inline constexpr const char *FreeConnectCount = "freeConnectCount";
inline constexpr const char *VpnDisclosureAccepted = "vpnDisclosureAccepted";
inline constexpr const char *PendingWebOrder = "pendingWebOrder";
inline constexpr const char *TelemetryQueue = "telemetryQueue";
inline constexpr const char *AllowLocalNetwork = "allowLocalNetwork";
inline constexpr const char *BlockOnDrop = "blockOnDrop";
inline constexpr const char *ConnectOnLaunch = "connectOnLaunch";
inline constexpr const char *ConnectionNotifications = "connectionNotifications";
} // namespace StoreKeys
