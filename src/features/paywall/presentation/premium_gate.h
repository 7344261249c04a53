#pragma once

#include <QString>

/// Where the paywall was opened from: the `source` query value it is opened with (and reports with its
/// telemetry).
namespace PaywallSource {
inline const QString ServerLock = QStringLiteral("server_lock");
inline const QString ConnectDenied = QStringLiteral("connect_denied");
inline const QString PostConnect = QStringLiteral("post_connect");
inline const QString Profile = QStringLiteral("profile");
inline const QString SpeedTest = QStringLiteral("speed_test");
} // namespace PaywallSource

/// The answer to a premium-only location. Only in the "subscription" monetization mode does the client
/// sell premium; in any other mode the gate only explains.
namespace PremiumGate {

/// Whether the remote configuration in force sells premium (monetization mode "subscription").
bool sellsPremium();

/// Stacks the paywall (route "paywall") with `source` as its query.
void openPaywall(const QString &source);

/// In subscription mode opens the paywall with `source`; otherwise shows the error toast "Premium
/// server" / "Subscribe to premium to use this server.".
void show(const QString &source);

} // namespace PremiumGate
