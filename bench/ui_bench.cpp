// Whole-process figures of the client's window: runs the real start-up sequence with a probe
// (bench_ui_process) offscreen and reports its measurements as counters:
//   first_frame_ms, peak_rss_kib (frame + idle connect button), shown_cpu_pct / shown_frames over 10 s
//   with the idle button shown, hidden_cpu_pct / hidden_frames over 10 s with the window hidden.

#include <QProcess>
#include <QProcessEnvironment>

#include <benchmark/benchmark.h>

namespace {

void BM_WholeProcessWindow(benchmark::State &state)
{
    for (auto _ : state) {
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
        probe.setProcessEnvironment(env);
        probe.start(QStringLiteral(QUORVEL_UI_PROBE), {});
        if (!probe.waitForFinished(120000) || probe.exitCode() != 0) {
            state.SkipWithError("the probe failed");
            return;
        }
        const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq > 0)
                state.counters[line.left(eq).toStdString()] = line.mid(eq + 1).toDouble();
        }
        state.SetIterationTime(state.counters["first_frame_ms"] / 1000.0);
    }
}

} // namespace

BENCHMARK(BM_WholeProcessWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
