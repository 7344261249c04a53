#pragma once

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QUrl>

#include <chrono>
#include <functional>
#include <stdexcept>

class QNetworkReply;

/// A failed throughput request: a time-out, a network error, or an error status of the service.
class SpeedTestError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// The speed test's own HTTP client, made for each test: its own time-outs, no base URL, no
/// interceptors (nothing of the panel's, no bearer token). Each request throws `SpeedTestError` on
/// failure.
class SpeedTestHttpClient
{
public:
    struct Timeouts
    {
        /// Until the first byte moves either way.
        std::chrono::milliseconds connect{10000};
        /// While the body goes out, between two progress reports.
        std::chrono::milliseconds send{60000};
        /// While waiting for and reading the answer, between two progress reports.
        std::chrono::milliseconds receive{60000};
    };
    /// Bytes received (download) or sent (upload) so far.
    using Progress = std::function<void(qint64 bytes)>;

    /// The test's own time-outs: 10 s to connect, 60 s to send, 60 s to receive.
    SpeedTestHttpClient();
    explicit SpeedTestHttpClient(Timeouts timeouts);

    /// GET `url`; the answer's bytes are counted and dropped as they arrive. Answers the byte count.
    QCoro::Task<qint64> download(QUrl url, Progress onProgress);
    /// POST `url` with `size` zero bytes as "application/octet-stream", streamed as sent.
    QCoro::Task<> upload(QUrl url, qint64 size, Progress onProgress);

private:
    QCoro::Task<> finish(QNetworkReply *reply, bool uploading, Progress onProgress);

    Timeouts m_timeouts;
    QNetworkAccessManager m_network;
};
