// Random tokens and the PKCE challenge.

#include "core/utils/crypto.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTest>

class TestCrypto : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tokensAreUnpaddedBase64Url_data()
    {
        // Base64 without padding turns n bytes into 4n / 3 characters, rounded up: 64 give 85.3,
        // so 86, and 5 give 6.7, so 7.
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("length");
        QTest::newRow("verifier") << 64 << 86;
        QTest::newRow("state") << 32 << 43;
        QTest::newRow("odd count") << 5 << 7;
    }

    void tokensAreUnpaddedBase64Url()
    {
        QFETCH(int, bytes);
        QFETCH(int, length);
        const QString a = Crypto::randomToken(bytes);
        QCOMPARE(a.size(), length);
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]+$")).match(a).hasMatch());
        // Decoding has to give back the byte count asked for, so that count measures the random
        // data and not the text.
        QCOMPARE(QByteArray::fromBase64(a.toLatin1(), QByteArray::Base64UrlEncoding).size(), bytes);
        QVERIFY(Crypto::randomToken(bytes) != a);
    }

    // S256 hashes the verifier's characters as they stand, without decoding them first.
    void challengeIsTheS256OfTheVerifier()
    {
        // RFC 7636, appendix B.
        QCOMPARE(Crypto::codeChallenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
                 QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    }
};

QTEST_GUILESS_MAIN(TestCrypto)
#include "tst_crypto.moc"
