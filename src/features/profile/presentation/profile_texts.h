#pragma once

#include <QString>

#include <optional>

class UserRecord;

/// The account screens' texts that follow rules rather than being fixed.
namespace ProfileTexts {

/// The avatar's initials: the trimmed name, or the email when the name is empty, split at every run of
/// white space, at-signs, dots, underscores or hyphens; no piece gives "?", one piece its first
/// character, more the first characters of the first two; upper-cased. "ana maria" → "AM",
/// "x.y@z" → "XY".
QString initials(const QString &name, const QString &email);

/// The "My devices" tile's subtitle: "Up to 1 device on this plan", "Up to 5 devices on this plan", or
/// "Sign out devices you no longer use" without a device limit.
QString devicesSubtitle(std::optional<int> maxDevices);

/// Where a subscription was bought, as the plan card names it: "Google Play", "App Store",
/// "Quorvel (Stripe)", else "Quorvel".
QString billedVia(const QString &platform);

} // namespace ProfileTexts
