#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

/// The panel's cryptography, all from libsodium: password hashes (Argon2id with a salt of its own in
/// every hash), random tokens and codes, and WireGuard key pairs (Curve25519).
namespace PanelCrypto {

/// Initialises libsodium; answers false when it cannot be used (then the panel must not start).
bool initialize();

/// The encoded Argon2id hash of `password` (salt and parameters inside), or nothing when hashing failed
/// (out of memory).
std::optional<QString> hashPassword(const QString &password);
/// Whether `password` matches `encodedHash`.
bool verifyPassword(const QString &password, const QString &encodedHash);

/// `bytes` random bytes as URL-safe Base64 without padding.
QString randomToken(int bytes = 32);
/// A code of `digits` decimal digits, uniformly drawn.
QString randomDigits(int digits);
/// Hex of the SHA-256 of `text`: how tokens, codes and links are kept, so the database holds no usable
/// secret.
QString digest(const QString &text);
/// Compares in time independent of where the texts differ.
bool equalDigests(const QString &a, const QString &b);

struct KeyPair
{
    /// Both in WireGuard's form: standard Base64 of 32 bytes (44 characters).
    QString privateKey;
    QString publicKey;
};
/// A new Curve25519 key pair, the private key clamped as WireGuard does.
KeyPair generateKeyPair();
/// The public key of a private key in WireGuard's form; nothing when it is not one.
std::optional<QString> publicKeyOf(const QString &privateKey);
/// Whether `key` has WireGuard's key form.
bool isWireGuardKey(const QString &key);

} // namespace PanelCrypto
