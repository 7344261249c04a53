/*
 * Performs a Diffie-Hellman key agreement with OpenSSL big numbers and uses the derived AES key to
 * encrypt and decrypt secrets. The constructor makes the key pair, `agree` combines the private
 * half with the peer's public value and leaves the result in `m_key`, and `seal` and `open` then
 * work from that key alone. Numbers are kept between calls as big-endian byte arrays and become
 * `BIGNUM`s only while a calculation runs.
 */
#include "core/services/security/secret_session_cipher.h"

#include <QMessageAuthenticationCode>

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace {

constexpr int PrimeBytes = 128;
constexpr int KeyBytes = 16;
constexpr int BlockBytes = 16;

// Wipes the number's memory before freeing it, because private and shared values pass through this
// type as well as public ones.
struct BnFree
{
    void operator()(BIGNUM *n) const { BN_clear_free(n); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

struct CtxFree
{
    void operator()(BN_CTX *c) const { BN_CTX_free(c); }
    void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};

// Passing null makes OpenSSL allocate a new number, which the returned pointer owns.
Bn prime() { return Bn(BN_get_rfc2409_prime_1024(nullptr)); }

Bn fromBytes(const QByteArray &bytes)
{
    return Bn(
        BN_bin2bn(reinterpret_cast<const unsigned char *>(bytes.constData()), int(bytes.size()), nullptr));
}

// Without `padTo` the leading zero bytes are dropped; with it the width is fixed. A value of 127
// significant bytes padded to 128 gets one zero byte in front.
QByteArray toBytes(const BIGNUM *n, int padTo = 0)
{
    QByteArray out(padTo > 0 ? padTo : BN_num_bytes(n), Qt::Uninitialized);
    auto *to = reinterpret_cast<unsigned char *>(out.data());
    if (padTo > 0)
        BN_bn2binpad(n, to, padTo);
    else
        BN_bn2bin(n, to);
    return out;
}

/// HKDF-SHA256 (RFC 5869) with an empty salt and empty info, as the transfer defines it.
QByteArray hkdfSha256(const QByteArray &inputKey, int length)
{
    const QByteArray salt(32, '\0');
    // `hash` takes the message first and the key second, so here the salt is the HMAC key and the
    // input key is the message.
    const QByteArray pseudoRandomKey =
        QMessageAuthenticationCode::hash(inputKey, salt, QCryptographicHash::Sha256);
    QByteArray out;
    QByteArray block;
    // Each block is the HMAC of the one before it and its counter (HKDF-Expand, no info).
    for (char counter = 1; out.size() < length; ++counter) {
        // `block` is empty in the first round, so only the counter byte 1 is hashed. A 16-byte key
        // needs one round, whose 32 bytes are cut to 16.
        block =
            QMessageAuthenticationCode::hash(block + counter, pseudoRandomKey, QCryptographicHash::Sha256);
        out += block;
    }
    return out.left(length);
}

} // namespace

SecretSessionCipher::SecretSessionCipher()
{
    const Bn p = prime();
    const std::unique_ptr<BN_CTX, CtxFree> ctx(BN_CTX_new());
    // A private value in [2, p - 2].
    Bn range(BN_dup(p.get()));
    // The random call returns 0 to p - 4 for a bound of p - 3; adding 2 afterwards shifts that to
    // 2 to p - 2.
    BN_sub_word(range.get(), 3);
    Bn privateKey(BN_new());
    BN_priv_rand_range(privateKey.get(), range.get());
    BN_add_word(privateKey.get(), 2);
    Bn publicKey(BN_new());
    Bn generator(BN_new());
    BN_set_word(generator.get(), 2);
    BN_mod_exp(publicKey.get(), generator.get(), privateKey.get(), p.get(), ctx.get());
    m_privateKey = toBytes(privateKey.get());
    m_publicKey = toBytes(publicKey.get());
}

SecretSessionCipher::~SecretSessionCipher()
{
    OPENSSL_cleanse(m_privateKey.data(), size_t(m_privateKey.size()));
    OPENSSL_cleanse(m_key.data(), size_t(m_key.size()));
}

bool SecretSessionCipher::agree(const QByteArray &peerPublicKey)
{
    const Bn p = prime();
    const Bn peer = fromBytes(peerPublicKey);
    Bn upper(BN_dup(p.get()));
    BN_sub_word(upper.get(), 1);
    // A rejected value returns before `m_key` is touched, so an earlier key stays in place.
    if (!peer || BN_cmp(peer.get(), BN_value_one()) <= 0 || BN_cmp(peer.get(), upper.get()) >= 0)
        return false;
    const std::unique_ptr<BN_CTX, CtxFree> ctx(BN_CTX_new());
    const Bn privateKey = fromBytes(m_privateKey);
    Bn shared(BN_new());
    BN_mod_exp(shared.get(), peer.get(), privateKey.get(), p.get(), ctx.get());
    // The padding matters because HKDF hashes bytes, not a number: a dropped leading zero would
    // give the two sides different keys.
    QByteArray input = toBytes(shared.get(), PrimeBytes);
    m_key = hkdfSha256(input, KeyBytes);
    OPENSSL_cleanse(input.data(), size_t(input.size()));
    return true;
}

SecretSessionCipher::Sealed SecretSessionCipher::seal(const QByteArray &plain) const
{
    Sealed sealed;
    sealed.iv = QByteArray(BlockBytes, Qt::Uninitialized);
    RAND_bytes(reinterpret_cast<unsigned char *>(sealed.iv.data()), BlockBytes);
    const std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    // Padding adds 1 to 16 bytes, so one extra block is always enough: 20 bytes become 32, and 16
    // also become 32.
    QByteArray out(plain.size() + BlockBytes, Qt::Uninitialized);
    int written = 0;
    int last = 0;
    EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr,
                       reinterpret_cast<const unsigned char *>(m_key.constData()),
                       reinterpret_cast<const unsigned char *>(sealed.iv.constData()));
    EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &written,
                      reinterpret_cast<const unsigned char *>(plain.constData()), int(plain.size()));
    EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(out.data()) + written, &last);
    out.truncate(written + last);
    sealed.ciphertext = out;
    return sealed;
}

std::optional<QByteArray> SecretSessionCipher::open(const QByteArray &iv, const QByteArray &ciphertext) const
{
    // Padding makes even an empty secret one full block, so a valid ciphertext is a non-empty
    // multiple of 16.
    if (m_key.isEmpty() || iv.size() != BlockBytes || ciphertext.isEmpty() || ciphertext.size() % BlockBytes)
        return std::nullopt;
    const std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    QByteArray out(ciphertext.size(), Qt::Uninitialized);
    int written = 0;
    int last = 0;
    const bool ok =
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr,
                           reinterpret_cast<const unsigned char *>(m_key.constData()),
                           reinterpret_cast<const unsigned char *>(iv.constData()))
            == 1
        && EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &written,
                             reinterpret_cast<const unsigned char *>(ciphertext.constData()),
                             int(ciphertext.size()))
               == 1
        // A wrong key or a damaged message shows as bad padding here.
        && EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(out.data()) + written, &last)
               == 1;
    if (!ok) {
        // Earlier blocks may already be decrypted into `out` when the padding check fails.
        OPENSSL_cleanse(out.data(), size_t(out.size()));
        return std::nullopt;
    }
    out.truncate(written + last);
    return out;
}
