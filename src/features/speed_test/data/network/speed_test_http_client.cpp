/*
 * Sends the throughput requests and reports the bytes moved. `download` and `upload` each check
 * the transport policy, start a reply and hand it to `finish`, which owns it from then on, watches
 * its time-outs, relays progress and throws on failure. The client must outlive a request being
 * awaited, because the reply belongs to its network manager.
 */
#include "features/speed_test/data/network/speed_test_http_client.h"

#include "core/network/reply_watchdog.h"
#include "core/network/transport_policy.h"
#include "features/speed_test/data/network/zero_device.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace {

struct DeleteLater
{
    // The coroutine can resume from inside the reply's own `finished` signal, so deletion has to
    // wait for the event loop.
    void operator()(QObject *object) const { object->deleteLater(); }
};

} // namespace

SpeedTestHttpClient::SpeedTestHttpClient()
    : SpeedTestHttpClient(Timeouts())
{
}

SpeedTestHttpClient::SpeedTestHttpClient(Timeouts timeouts)
    : m_timeouts(timeouts)
{
    // Redirects are followed unless they lead from HTTPS down to HTTP.
    m_network.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

QCoro::Task<qint64> SpeedTestHttpClient::download(QUrl url, Progress onProgress)
{
    if (!TransportPolicy::allows(url))
        throw SpeedTestError(TransportPolicy::refusal(url).toStdString());
    QNetworkRequest request(url);
    QNetworkReply *reply = m_network.get(request);
    // Lives in the coroutine frame, so the lambda's reference holds while the download is
    // suspended.
    qint64 received = 0;
    // The body is counted, never kept: 20 MB need not sit in memory.
    QObject::connect(reply, &QNetworkReply::readyRead, reply,
                     [reply, &received] { received += reply->skip(reply->bytesAvailable()); });
    co_await finish(reply, false, std::move(onProgress));
    co_return received;
}

QCoro::Task<> SpeedTestHttpClient::upload(QUrl url, qint64 size, Progress onProgress)
{
    if (!TransportPolicy::allows(url))
        throw SpeedTestError(TransportPolicy::refusal(url).toStdString());
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
    request.setHeader(QNetworkRequest::ContentLengthHeader, size);
    auto body = std::make_unique<ZeroDevice>(size);
    body->open(QIODevice::ReadOnly);
    QNetworkReply *reply = m_network.post(request, body.get());
    // `post` does not take ownership of the device, which must last as long as the request; as the
    // reply's child it is deleted with it.
    body.release()->setParent(reply);
    co_await finish(reply, true, std::move(onProgress));
}

QCoro::Task<> SpeedTestHttpClient::finish(QNetworkReply *raw, bool uploading, Progress onProgress)
{
    std::unique_ptr<QNetworkReply, DeleteLater> reply(raw);

    const ReplyWatchdog::Timeouts timeouts{m_timeouts.connect, m_timeouts.send, m_timeouts.receive};
    ReplyWatchdog watchdog(raw, timeouts, uploading);
    // Ends with this request, so no report reaches a progress callback that is gone.
    QObject progress;
    if (onProgress && uploading) {
        QObject::connect(raw, &QNetworkReply::uploadProgress, &progress, [&onProgress](qint64 done, qint64) {
            if (done > 0)
                onProgress(done);
        });
    } else if (onProgress) {
        QObject::connect(raw, &QNetworkReply::downloadProgress, &progress,
                         [&onProgress](qint64 done, qint64) { onProgress(done); });
    }

    co_await raw;
    watchdog.stop();

    // The order decides which message wins. Qt also sets an error for an answer such as 404, so
    // the status is checked before the general error to keep its number in the text.
    if (watchdog.timedOut())
        throw SpeedTestError("the speed-test request timed out");
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() >= 400)
        throw SpeedTestError("the speed-test service answered " + std::to_string(status.toInt()));
    if (raw->error() != QNetworkReply::NoError)
        throw SpeedTestError(raw->errorString().toStdString());
}
