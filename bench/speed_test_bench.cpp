// The real speed test (SpeedTestBloc, its own HTTP client, the round trip through the API client)
// against a fixture URL, as the namespace lab runs it: measured download and upload against the shaped
// rates, and the process CPU time (user + system, every thread) spent per 20 MB download.
//
// usage: bench_speed_test <base URL> [shaped down Mbit/s] [shaped up Mbit/s] [runs]

#include "core/network/api_client.h"
#include "core/network/logger_interceptor.h"
#include "core/registry/service_locator.h"
#include "features/speed_test/data/datasources/speed_test_remote_datasource.h"
#include "features/speed_test/data/repositories/speed_test_repositories_impl.h"
#include "features/speed_test/domain/usecases/get_ping_usecase.h"
#include "features/speed_test/presentation/speed_test_bloc.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

namespace {

// Runs the speed test several times in one process and averages the runs that succeed. The
// services are registered first, then one bloc is reused for every run, each driven by a start
// event and a local event loop that ends when the bloc reports a finished state or a timer fires.
// CPU cost is the difference between two readings of the process total, one before the start event
// and one when the download first succeeds. Rates are compared with the shaped ones only where
// those were given.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Signed deviation in percent: 95 measured against 100 shaped gives -5. A shaped rate of zero or
// less means no reference and yields 0 instead of a division by zero.
double errorPercent(double measured, double shaped)
{
    return shaped > 0 ? (measured - shaped) / shaped * 100.0 : 0.0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_speed_test <base URL> [down Mbit/s] [up Mbit/s] [runs]\n");
        return 2;
    }
    const QString url = args.at(1);
    const double shapedDown = args.size() > 2 ? args.at(2).toDouble() : 0;
    const double shapedUp = args.size() > 3 ? args.at(3).toDouble() : 0;
    // Text that is not a number parses as 0, so it is raised to one run, as are zero and negative
    // counts.
    const int runs = args.size() > 4 ? std::max(1, args.at(4).toInt()) : 3;

    auto client = std::make_unique<ApiClient>(url);
    client->logger().setEnabled(false);
    ServiceLocator &locator = ServiceLocator::instance();
    locator.registerEager<ApiClient>(std::move(client));
    locator.registerLazy<SpeedTestRemoteDatasource>(
        [url] { return std::make_unique<SpeedTestRemoteDatasourceImpl>(url); });
    locator.registerLazy<SpeedTestRepositories>([] { return std::make_unique<SpeedTestRepositoriesImpl>(); });
    locator.registerLazy<GetPingUseCase>([] { return std::make_unique<GetPingUseCase>(); });

    SpeedTestBloc bloc(url, url);
    double sumDown = 0, sumUp = 0, sumCpu = 0;
    int completed = 0;
    std::printf("run  download Mbit/s  upload Mbit/s  ping ms  CPU s per 20 MB download\n");
    for (int run = 1; run <= runs; ++run) {
        QEventLoop loop;
        // The -1 marks a download not yet finished. Later state changes, during the upload, still
        // carry the download's success and must not overwrite the first reading.
        double cpuAtStart = 0, downloadCpu = -1;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        const auto connection = QObject::connect(&bloc, &SpeedTestBloc::stateChanged, &loop, [&] {
            const SpeedTestState &state = bloc.state();
            if (downloadCpu < 0 && state.downloadStatus == Status::Success)
                downloadCpu = cpuSeconds() - cpuAtStart;
            if (state.isFinished())
                loop.quit();
        });
        cpuAtStart = cpuSeconds();
        bloc.add(StartSpeedTest{});
        limit.start(180000);
        // A quit() issued before exec() is lost, so entering the loop with the state already
        // finished would wait for the three-minute timer.
        if (!bloc.state().isFinished())
            loop.exec();
        // The handler captures this iteration's locals by reference, so it must not outlive them.
        QObject::disconnect(connection);
        const SpeedTestState &state = bloc.state();
        // Guards the dereferences below and keeps failed runs out of the sums.
        if (!state.downloadSpeed || !state.uploadSpeed || state.uploadStatus != Status::Success) {
            std::printf("%3d  failed (status %d)\n", run, int(state.status));
            continue;
        }
        ++completed;
        sumDown += state.downloadSpeed->value;
        sumUp += state.uploadSpeed->value;
        sumCpu += downloadCpu;
        std::printf("%3d  %16.2f  %13.2f  %7d  %.3f\n", run, state.downloadSpeed->value,
                    state.uploadSpeed->value, state.ping.value_or(-1), downloadCpu);
        std::fflush(stdout);
    }
    // Also prevents dividing by zero below. With some runs failed, the means cover the completed
    // ones and the exit code stays 0.
    if (completed == 0)
        return 1;
    const double down = sumDown / completed, up = sumUp / completed;
    std::printf("mean download %.2f Mbit/s", down);
    if (shapedDown > 0)
        std::printf(" (shaped %.2f, error %+.1f %%)", shapedDown, errorPercent(down, shapedDown));
    std::printf("\nmean upload   %.2f Mbit/s", up);
    if (shapedUp > 0)
        std::printf(" (shaped %.2f, error %+.1f %%)", shapedUp, errorPercent(up, shapedUp));
    std::printf("\nmean CPU time per 20 MB download: %.3f s (process user + system)\n", sumCpu / completed);
    return 0;
}
