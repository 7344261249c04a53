/*
 * Wraps libsodium and Qt's SHA-256 behind functions that take and return QString. initialize has
 * to succeed before the others are used. Passwords get a slow, salted hash because people choose
 * them, while digest is a plain fast hash that gives equal text equal output and so can serve as a
 * lookup key. Key text passes isWireGuardKey before it is decoded, so the curve code gets exactly
 * 32 bytes.
 */
#include "panel_crypto.h"

#include <QCryptographicHash>

#include <sodium.h>

namespace PanelCrypto {

bool initialize() { return sodium_init() >= 0; }

std::optional<QString> hashPassword(const QString &password)
{
    const QByteArray utf8 = password.toUtf8();
    char encoded[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(encoded, utf8.constData(), quint64(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        return std::nullopt;
    return QString::fromLatin1(encoded);
}

bool verifyPassword(const QString &password, const QString &encodedHash)
{
    const QByteArray utf8 = password.toUtf8();
    const QByteArray hash = encodedHash.toLatin1();
    // A valid encoded hash fits crypto_pwhash_STRBYTES including its ending zero; anything longer
    // or empty is refused before libsodium sees it.
    if (hash.isEmpty() || hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(), quint64(utf8.size())) == 0;
}

QString randomToken(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    randombytes_buf(raw.data(), size_t(raw.size()));
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString randomDigits(int digits)
{
    QString code;
    // randombytes_uniform avoids the bias of a plain remainder. Building text keeps leading zeros,
    // as in "004217".
    for (int i = 0; i < digits; ++i)
        code += QLatin1Char(char('0' + randombytes_uniform(10)));
    return code;
}

QString digest(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool equalDigests(const QString &a, const QString &b)
{
    const QByteArray left = a.toLatin1();
    const QByteArray right = b.toLatin1();
    // sodium_memcmp needs equal sizes, so the lengths are compared first and only they can affect
    // the timing.
    return left.size() == right.size()
           && sodium_memcmp(left.constData(), right.constData(), size_t(left.size())) == 0;
}

namespace {

QString keyText(const unsigned char *key)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(key), 32).toBase64());
}

} // namespace

KeyPair generateKeyPair()
{
    unsigned char secret[32];
    unsigned char pub[32];
    randombytes_buf(secret, sizeof secret);
    // Clamping makes the scalar a multiple of 8 and fixes its top bits: a last byte of 0xFF
    // becomes 0x7F, and 0x00 becomes 0x40.
    secret[0] &= 248;
    secret[31] &= 127;
    secret[31] |= 64;
    crypto_scalarmult_base(pub, secret);
    KeyPair pair{keyText(secret), keyText(pub)};
    sodium_memzero(secret, sizeof secret);
    return pair;
}

std::optional<QString> publicKeyOf(const QString &privateKey)
{
    if (!isWireGuardKey(privateKey))
        return std::nullopt;
    QByteArray secret = QByteArray::fromBase64(privateKey.toLatin1());
    unsigned char pub[32];
    const bool ok =
        crypto_scalarmult_base(pub, reinterpret_cast<const unsigned char *>(secret.constData())) == 0;
    sodium_memzero(secret.data(), size_t(secret.size()));
    if (!ok)
        return std::nullopt;
    return keyText(pub);
}

bool isWireGuardKey(const QString &key)
{
    if (key.size() != 44 || !key.endsWith(QLatin1Char('=')))
        return false;
    // 32 bytes encode to 43 symbols and one "=". isLetterOrNumber also accepts letters outside
    // ASCII, hence the test against 128.
    for (int i = 0; i < 43; ++i) {
        const QChar c = key.at(i);
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('+') && c != QLatin1Char('/'))
            return false;
    }
    return QByteArray::fromBase64(key.toLatin1(), QByteArray::AbortOnBase64DecodingErrors).size() == 32;
}

} // namespace PanelCrypto
