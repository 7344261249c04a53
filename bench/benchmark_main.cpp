// The entry point the benchmark programs share: the Qt event loop's application object (services and
// tasks need one), quiet log categories, then Google Benchmark.

#include <QCoreApplication>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A failure a benchmark provokes on purpose should not print a line per iteration.
    QLoggingCategory::setFilterRules(QStringLiteral("quorvel.*=false"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
