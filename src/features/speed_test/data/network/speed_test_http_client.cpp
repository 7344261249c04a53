#include "features/speed_test/data/network/speed_test_http_client.h"

#include "core/network/transport_policy.h"
#include "features/speed_test/data/network/zero_device.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace {

struct DeleteLater
{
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
    m_network.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

QCoro::Task<qint64> SpeedTestHttpClient::download(QUrl url, Progress onProgress)
{
    if (!TransportPolicy::allows(url))
        throw SpeedTestError(TransportPolicy::refusal(url).toStdString());
    QNetworkRequest request(url);
    QNetworkReply *reply = m_network.get(request);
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
    body.release()->setParent(reply);
    co_await finish(reply, true, std::move(onProgress));
}

QCoro::Task<> SpeedTestHttpClient::finish(QNetworkReply *raw, bool uploading, Progress onProgress)
{
    std::unique_ptr<QNetworkReply, DeleteLater> reply(raw);

    // One watchdog stands for the three time-outs: what has moved so far names the one in force.
    bool timedOut = false;
    bool moved = false;
    bool sent = !uploading;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    auto rearm = [&] {
        watchdog.start(!moved ? m_timeouts.connect : (sent ? m_timeouts.receive : m_timeouts.send));
    };
    QObject::connect(&watchdog, &QTimer::timeout, raw, [&timedOut, raw] {
        timedOut = true;
        raw->abort();
    });
    QObject::connect(raw, &QNetworkReply::uploadProgress, &watchdog, [&](qint64 done, qint64 total) {
        if (done > 0)
            moved = true;
        if (total > 0 && done >= total)
            sent = true;
        rearm();
        if (uploading && done > 0 && onProgress)
            onProgress(done);
    });
    QObject::connect(raw, &QNetworkReply::metaDataChanged, &watchdog, [&] {
        moved = true;
        sent = true;
        rearm();
    });
    QObject::connect(raw, &QNetworkReply::downloadProgress, &watchdog, [&](qint64 done, qint64) {
        moved = true;
        sent = true;
        rearm();
        if (!uploading && onProgress)
            onProgress(done);
    });
    rearm();

    co_await raw;
    watchdog.stop();

    if (timedOut)
        throw SpeedTestError("the speed-test request timed out");
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() >= 400)
        throw SpeedTestError("the speed-test service answered " + std::to_string(status.toInt()));
    if (raw->error() != QNetworkReply::NoError)
        throw SpeedTestError(raw->errorString().toStdString());
}
