#pragma once

#include <QString>

/// Random tokens and PKCE values for the browser sign-in and challenge flows.
namespace Crypto {

/// `byteCount` bytes from the system's secure random source, base64url-encoded without "=" padding
/// (64 bytes → 86 characters, 32 bytes → 43).
QString randomToken(int byteCount);

/// The PKCE "S256" challenge of `verifier`: base64url SHA-256 of its ASCII bytes, without padding.
QString codeChallenge(const QString &verifier);

} // namespace Crypto
