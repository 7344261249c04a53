// Store figures: opening a 10,000-frame box (about 1 MB), the in-memory part of a put, and compacting
// about 1 MB.

#include "core/store/box.h"
#include "core/store/frame_codec.h"
#include "core/utils/wait_for.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int Frames = 10000;

/// About 100 bytes per frame: 10,000 frames make about 1 MB.
StoreValue payload(int i)
{
    return StoreValue(QStringLiteral("value-%1-").arg(i).leftJustified(80, QLatin1Char('x')));
}

/// Writes `frames` frames over `keys` distinct keys straight to a data file.
void writeBoxFile(const QString &dir, int frames, int keys)
{
    QByteArray bytes;
    for (int i = 0; i < frames; ++i)
        FrameCodec::encode(bytes, QStringLiteral("key%1").arg(i % keys), payload(i));
    QFile f(dir + QStringLiteral("/quorvel.box"));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

void BM_OpenBox10kFrames(benchmark::State &state)
{
    QTemporaryDir dir;
    writeBoxFile(dir.path(), Frames, Frames);
    state.counters["file_bytes"] = double(QFile(dir.path() + QStringLiteral("/quorvel.box")).size());
    for (auto _ : state) {
        auto box = Box::open(QStringLiteral("Quorvel"), dir.path());
        benchmark::DoNotOptimize(box->length());
        state.PauseTiming();
        box.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenBox10kFrames)->Unit(benchmark::kMillisecond);

// The synchronous part of a put: encode, update the index, hand the frame to the writer. Durability
// happens on the writer thread and is not part of this figure.
void BM_PutInMemory(benchmark::State &state)
{
    QTemporaryDir dir;
    auto box = Box::open(QStringLiteral("Quorvel"), dir.path());
    const StoreValue value = payload(1);
    int i = 0;
    for (auto _ : state) {
        auto task = box->put(QStringLiteral("key%1").arg(i++ % 64), value);
        benchmark::DoNotOptimize(task);
        if ((i & 1023) == 0) {
            state.PauseTiming();
            waitForTask(box->flush()); // keep the writer's queue short
            state.ResumeTiming();
        }
    }
    waitForTask(box->flush());
}
BENCHMARK(BM_PutInMemory)->Unit(benchmark::kMicrosecond);

// Compacting a 1 MB file whose frames are mostly superseded: from the triggering write to the swap.
void BM_Compact1MB(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        writeBoxFile(dir.path(), Frames, 2000); // 2,000 live frames, 8,000 superseded
        auto box = Box::open(QStringLiteral("Quorvel"), dir.path());
        QSignalSpy compacted(box.get(), &Box::compacted);
        state.ResumeTiming();
        waitForTask(box->put(QStringLiteral("key0"), payload(0))); // any write runs the check
        waitForTask(box->flush());
        state.PauseTiming();
        if (compacted.count() != 1)
            state.SkipWithError("no compaction happened");
        box.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Compact1MB)->Unit(benchmark::kMillisecond);

} // namespace
