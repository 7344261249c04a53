// The keyring's encrypted transfer: two ends agree on one key, each opens what the other sealed, and
// nothing opens what was damaged or sealed under another key. Keys outside the group are refused.

#include "core/services/security/secret_session_cipher.h"

#include <QTest>

namespace {

/// The 1024-bit MODP prime of RFC 2409, section 6.2, written out here rather than taken from the code.
QByteArray groupPrime()
{
    return QByteArray::fromHex(
        "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22"
        "514A08798E3404DDEF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6"
        "F44C42E9A637ED6B0BFF5CB6F406B7EDEE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381"
        "FFFFFFFFFFFFFFFF");
}

QByteArray minusOne(QByteArray big)
{
    // The prime ends in 0xFF, so no borrow.
    big[big.size() - 1] = char(0xFE);
    return big;
}

} // namespace

class TestSecretSessionCipher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bothEndsShareOneKey()
    {
        SecretSessionCipher ours;
        SecretSessionCipher theirs;
        QVERIFY(ours.publicKey().size() <= 128);
        QVERIFY(ours.publicKey() != theirs.publicKey());
        QVERIFY(ours.agree(theirs.publicKey()));
        QVERIFY(theirs.agree(ours.publicKey()));

        for (const QByteArray &plain :
             {QByteArray(), QByteArray("tok"), QByteArray(16, 'x'), QByteArray(300, 'y')}) {
            const SecretSessionCipher::Sealed sealed = ours.seal(plain);
            QCOMPARE(sealed.iv.size(), 16);
            // Always padded: a whole block more for a whole-block message.
            QCOMPARE(sealed.ciphertext.size(), (plain.size() / 16 + 1) * 16);
            QVERIFY(!sealed.ciphertext.contains(plain) || plain.isEmpty());
            QCOMPARE(theirs.open(sealed.iv, sealed.ciphertext), std::optional(plain));
        }
        // Every secret gets an IV of its own.
        QVERIFY(ours.seal("same").iv != ours.seal("same").iv);
    }

    void damagedOrForeignMessagesDoNotOpen()
    {
        SecretSessionCipher ours;
        SecretSessionCipher theirs;
        SecretSessionCipher stranger;
        QVERIFY(ours.agree(theirs.publicKey()));
        QVERIFY(theirs.agree(ours.publicKey()));
        QVERIFY(stranger.agree(ours.publicKey()));
        const SecretSessionCipher::Sealed sealed = ours.seal("tok-3f9a1c77e2b54d0c");

        QCOMPARE(stranger.open(sealed.iv, sealed.ciphertext), std::nullopt);
        QCOMPARE(theirs.open(sealed.iv.left(8), sealed.ciphertext), std::nullopt);
        QCOMPARE(theirs.open(sealed.iv, sealed.ciphertext.left(sealed.ciphertext.size() - 1)), std::nullopt);
        QCOMPARE(theirs.open(sealed.iv, QByteArray()), std::nullopt);
        QByteArray lastBlockFlipped = sealed.ciphertext;
        lastBlockFlipped[lastBlockFlipped.size() - 1] = char(lastBlockFlipped.back() ^ 0x5a);
        QCOMPARE(theirs.open(sealed.iv, lastBlockFlipped), std::nullopt);
        // Nothing opens before an agreement.
        SecretSessionCipher fresh;
        QCOMPARE(fresh.open(sealed.iv, sealed.ciphertext), std::nullopt);
    }

    void keysOutsideTheGroupAreRefused_data()
    {
        QTest::addColumn<QByteArray>("peer");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("zero") << QByteArray(1, '\0');
        QTest::newRow("one") << QByteArray(1, '\1');
        QTest::newRow("p - 1") << minusOne(groupPrime());
        QTest::newRow("p") << groupPrime();
        QTest::newRow("beyond p") << QByteArray(129, char(0xFF));
    }

    void keysOutsideTheGroupAreRefused()
    {
        QFETCH(QByteArray, peer);
        SecretSessionCipher ours;
        QVERIFY(!ours.agree(peer));
        QVERIFY(!ours.ready());
        // Just inside: two is the generator itself.
        QVERIFY(ours.agree(QByteArray(1, '\2')));
    }
};

QTEST_GUILESS_MAIN(TestSecretSessionCipher)
#include "tst_secret_session_cipher.moc"
