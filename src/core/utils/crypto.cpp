#include "core/utils/crypto.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>

namespace {

QString base64Url(const QByteArray &bytes)
{
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

namespace Crypto {

QString randomToken(int byteCount)
{
    QByteArray bytes(byteCount, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), byteCount / 4);
    // fillRange works in 32-bit words; a count that is not a multiple of four gets its tail here.
    for (int i = byteCount - byteCount % 4; i < byteCount; ++i)
        bytes[i] = char(QRandomGenerator::system()->bounded(256));
    return base64Url(bytes);
}

QString codeChallenge(const QString &verifier)
{
    return base64Url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256));
}

} // namespace Crypto
