#pragma once

#include <QString>
#include <QUrl>

/// The panel's paths, relative to the panel base URL. Everything that talks to the panel names its path
/// here, so the public-path rule of the authorisation interceptor and the callers agree.
namespace ApiUrls {
inline constexpr const char *Bootstrap = "/api/v1/bootstrap";
inline constexpr const char *Plans = "/api/v1/plans";

inline constexpr const char *AuthRegister = "/api/v1/auth/register";
inline constexpr const char *AuthLogin = "/api/v1/auth/login";
inline constexpr const char *AuthSocial = "/api/v1/auth/social";
inline constexpr const char *AuthAttestNonce = "/api/v1/auth/attest/nonce";
inline constexpr const char *AuthPasswordForgot = "/api/v1/auth/password/forgot";
inline constexpr const char *AuthPasswordReset = "/api/v1/auth/password/reset";
inline constexpr const char *AuthEmailResend = "/api/v1/auth/email/resend";
inline constexpr const char *AuthEmailVerify = "/api/v1/auth/email/verify";
inline constexpr const char *AuthSession = "/api/v1/auth/session";
inline constexpr const char *AuthSessions = "/api/v1/auth/sessions";

inline constexpr const char *Me = "/api/v1/me";
inline constexpr const char *MeEntitlements = "/api/v1/me/entitlements";

inline constexpr const char *Devices = "/api/v1/devices";

inline constexpr const char *Servers = "/api/v1/servers";
inline constexpr const char *ServersRecommended = "/api/v1/servers/recommended";

inline constexpr const char *VpnTunnel = "/api/v1/vpn/tunnel";
inline constexpr const char *VpnTunnelHeartbeat = "/api/v1/vpn/tunnel/heartbeat";

inline constexpr const char *BillingQuote = "/api/v1/billing/quote";
inline constexpr const char *BillingCheckout = "/api/v1/billing/checkout";
inline constexpr const char *BillingOrders = "/api/v1/billing/orders";
inline constexpr const char *SubscriptionCancel = "/api/v1/subscription/cancel";

inline constexpr const char *TelemetryEvents = "/api/v1/telemetry/events";

/// `base` + "/" + `segment`, the segment percent-encoded: an id from the panel or the store always names
/// one path segment and can never climb out of it ("../", "?", "#").
inline QString withSegment(const char *base, const QString &segment)
{
    return QString::fromLatin1(base) + QLatin1Char('/')
           + QString::fromLatin1(QUrl::toPercentEncoding(segment));
}

/// One device of the account: "/api/v1/devices/<id>".
inline QString device(const QString &id) { return withSegment(Devices, id); }

/// One checkout order: "/api/v1/billing/orders/<number>".
inline QString billingOrder(const QString &number) { return withSegment(BillingOrders, number); }
} // namespace ApiUrls
