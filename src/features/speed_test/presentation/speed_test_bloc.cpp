/*
 * Drives a speed test as a chain of state changes. `add` starts a coroutine: `onStart` measures
 * the download, then the upload, and then adds the event whose handler, `onGetPing`, fetches the
 * round trip that ends the test. Each step builds a new state from `m_state` and publishes it
 * through `emitState`. A coroutine can outlive the object, so after each wait it checks a
 * `QPointer` before touching members.
 */
#include "features/speed_test/presentation/speed_test_bloc.h"

#include "core/registry/service_locator.h"
#include "features/speed_test/data/network/speed_test_http_client.h"
#include "features/speed_test/domain/usecases/get_ping_usecase.h"
#include "features/speed_test/speed_test_log.h"
#include "quorvel/settings.h"

#include <QJSEngine>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>

namespace {

QUrl serviceUrl(QString base, const char *pathAndQuery)
{
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QUrl(base + QLatin1String(pathAndQuery));
}

} // namespace

SpeedTestBloc &SpeedTestBloc::instance()
{
    static SpeedTestBloc bloc(defaultDownloadBaseUrl(), defaultUploadBaseUrl());
    return bloc;
}

SpeedTestBloc *SpeedTestBloc::create(QQmlEngine *, QJSEngine *)
{
    SpeedTestBloc &bloc = instance();
    // The QML engine would otherwise own what `create` returns and could delete a static object.
    QJSEngine::setObjectOwnership(&bloc, QJSEngine::CppOwnership);
    return &bloc;
}

SpeedTestBloc::SpeedTestBloc(QString downloadBaseUrl, QString uploadBaseUrl, SpeedMeter::Clock clock,
                             QObject *parent)
    : QObject(parent)
    , m_downloadBaseUrl(std::move(downloadBaseUrl))
    , m_uploadBaseUrl(std::move(uploadBaseUrl))
    , m_clock(std::move(clock))
{
}

QString SpeedTestBloc::defaultDownloadBaseUrl() { return QString::fromUtf8(Settings::speedTestDownloadUrl); }

QString SpeedTestBloc::defaultUploadBaseUrl() { return QString::fromUtf8(Settings::speedTestUploadUrl); }

void SpeedTestBloc::setServiceUrls(QString downloadBaseUrl, QString uploadBaseUrl)
{
    m_downloadBaseUrl = std::move(downloadBaseUrl);
    m_uploadBaseUrl = std::move(uploadBaseUrl);
}

void SpeedTestBloc::clear()
{
    if (!m_state.isRunning())
        emitState(SpeedTestState{});
}

void SpeedTestBloc::emitState(SpeedTestState next)
{
    if (next == m_state)
        return;
    // Stored before the signal goes out, so slots that read `state()` see the new values.
    m_state = std::move(next);
    Q_EMIT stateChanged();
}

void SpeedTestBloc::add(SpeedTestEvent event)
{
    // A handler that waits runs on; its task frees itself when it finishes.
    if (std::holds_alternative<StartSpeedTest>(event)) {
        // The task runs at once up to its first wait, so the loading state is already published
        // when `add` returns.
        [[maybe_unused]] auto task = onStart();
    } else {
        [[maybe_unused]] auto task = onGetPing();
    }
}

QCoro::Task<> SpeedTestBloc::onStart()
{
    QPointer<SpeedTestBloc> self(this);
    const QString downloadBaseUrl = m_downloadBaseUrl;
    const QString uploadBaseUrl = m_uploadBaseUrl;
    // `copyWith` cannot empty a field, so old results are cleared with a fresh state. A leftover
    // `ping` would make the new test count as finished.
    emitState(SpeedTestState{});
    emitState(m_state.copyWith({.status = Status::Loading}));
    try {
        SpeedTestHttpClient client;
        SpeedMeter meter(m_clock);

        // Download: running readings at most every 100 ms, then the nominal size over the whole time.
        const QUrl downloadUrl = serviceUrl(downloadBaseUrl, "/__down?bytes=20000000");
        const SpeedTestHttpClient::Progress onDownload = [this, self, &meter](qint64 bytes) {
            if (!self)
                return;
            // The first reading also turns `status` from loading to success, although the phase
            // itself is still open until `downloadStatus` is set.
            if (const auto value = meter.progress(bytes))
                emitState(m_state.copyWith({.status = Status::Success,
                                            .speed = SpeedReading{*value},
                                            .downloadSpeed = SpeedReading{*value}}));
        };
        meter.start();
        co_await client.download(downloadUrl, onDownload);
        if (!self)
            co_return;
        // 20,000,000 bytes are 160,000,000 bits; over 8 s, or 8,000,000 microseconds, that reads
        // 20 Mbps.
        const SpeedReading download{meter.finish(double(DownloadBytes) * 8.0)};
        emitState(m_state.copyWith({.status = Status::Success,
                                    .downloadStatus = Status::Success,
                                    .speed = download,
                                    .downloadSpeed = download}));

        // Upload, by the same rules.
        const QUrl uploadUrl = serviceUrl(uploadBaseUrl, "/__up");
        const SpeedTestHttpClient::Progress onUpload = [this, self, &meter](qint64 bytes) {
            if (!self)
                return;
            if (const auto value = meter.progress(bytes))
                emitState(
                    m_state.copyWith({.speed = SpeedReading{*value}, .uploadSpeed = SpeedReading{*value}}));
        };
        // Restarts the same meter, so the upload's time and its 100 ms mark begin at zero.
        meter.start();
        co_await client.upload(uploadUrl, UploadBytes, onUpload);
        if (!self)
            co_return;
        const SpeedReading upload{meter.finish(double(UploadBytes) * 8.0)};
        emitState(
            m_state.copyWith({.uploadStatus = Status::Success, .speed = upload, .uploadSpeed = upload}));

        // Reached only when both phases succeeded. The round trip runs as its own task, and its
        // failure is reported by `onGetPing`, not by the handler below.
        add(GetPing{});
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        qCWarning(lcSpeedTest) << "Desktop speed test failed" << error.what();
        // Figures already measured stay: if the upload fails, the finished download speed is still
        // shown.
        emitState(m_state.copyWith({.status = Status::Error}));
    }
}

QCoro::Task<> SpeedTestBloc::onGetPing()
{
    QPointer<SpeedTestBloc> self(this);
    emitState(m_state.copyWith({.status = Status::Loading}));
    const Result<int> result = co_await sl<GetPingUseCase>().call(NoParams{});
    if (!self)
        co_return;
    if (result.isFailure()) {
        emitState(m_state.copyWith({.message = result.failure().message(), .status = Status::Error}));
        co_return;
    }
    // Setting `ping` is what ends the test, as `isRunning` stays true on success without it.
    emitState(m_state.copyWith({.status = Status::Success, .ping = result.value()}));
}
