#pragma once

#include <QByteArray>

#include <optional>

/// The Secret Service's encrypted transfer, "dh-ietf1024-sha256-aes128-cbc-pkcs7": a Diffie-Hellman
/// agreement in the 1024-bit MODP group of RFC 2409 (generator 2), its shared value (left-padded to the
/// prime's 128 bytes) stretched by HKDF-SHA256 with no salt and no info into an AES-128 key, and each
/// secret sent AES-128-CBC encrypted with PKCS#7 padding under an IV of its own. This is what GNOME
/// Keyring, KWallet and KeePassXC speak, so a secret never crosses the session bus readable by anyone
/// who records the bus.
class SecretSessionCipher
{
public:
    /// A fresh key pair; `publicKey()` is what goes to the service's `OpenSession`.
    SecretSessionCipher();
    ~SecretSessionCipher();
    SecretSessionCipher(const SecretSessionCipher &) = delete;
    SecretSessionCipher &operator=(const SecretSessionCipher &) = delete;

    /// Our public value, big-endian without leading zero bytes.
    QByteArray publicKey() const { return m_publicKey; }

    /// Derives the session key from the service's public value. False when that value is not one of the
    /// group's (0, 1, p - 1 or beyond p), which would leave the key guessable.
    bool agree(const QByteArray &peerPublicKey);
    bool ready() const { return !m_key.isEmpty(); }

    struct Sealed
    {
        QByteArray iv;
        QByteArray ciphertext;
    };
    /// Encrypts `plain` under a new random IV. Needs `agree` first.
    Sealed seal(const QByteArray &plain) const;
    /// The plain bytes, or nothing when the IV, the length or the padding is wrong.
    std::optional<QByteArray> open(const QByteArray &iv, const QByteArray &ciphertext) const;

private:
    QByteArray m_privateKey;
    QByteArray m_publicKey;
    QByteArray m_key;
};
