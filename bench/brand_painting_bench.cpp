// Cost of one frame of each animated painter at the size the home screen uses, and of the static ones,
// painted on the calling thread as the client paints (`--pooled`: through Qt's thread pool instead).

#include "core/services/desktop/serial_painting.h"
#include "widgets/brand_painting.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string_view>

namespace {

void paintInto(benchmark::State &state, QSize size, const std::function<void(QPainter &, QSizeF)> &paint)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    qreal step = 0;
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(painter, QSizeF(size));
        painter.end();
        step += 0.001;
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_OrbitIdle(benchmark::State &state)
{
    BrandPainting::OrbitInputs in;
    in.colors = ThemeColors::dark();
    in.intensity = 0.35;
    paintInto(state, QSize(320, 320), [&](QPainter &p, QSizeF s) {
        in.rotation += 0.2;
        BrandPainting::paintOrbit(p, s, in);
    });
}

void BM_OrbitConnected(benchmark::State &state)
{
    BrandPainting::OrbitInputs in;
    in.colors = ThemeColors::dark();
    in.alive = true;
    in.glow = 0.85;
    in.intensity = 1.0;
    paintInto(state, QSize(320, 320), [&](QPainter &p, QSizeF s) {
        in.rotation += 0.2;
        in.ping = std::fmod(in.ping + 0.01, 1.0);
        BrandPainting::paintOrbit(p, s, in);
    });
}

void BM_Halo(benchmark::State &state)
{
    qreal v = 0;
    paintInto(state, QSize(218, 218), [&](QPainter &p, QSizeF s) {
        v = std::fmod(v + 0.01, 1.0);
        BrandPainting::paintHalo(p, s, QColor(0x8F, 0xE0, 0x5A), v, 128);
    });
}

void BM_Spinner(benchmark::State &state)
{
    qreal v = 0;
    paintInto(state, QSize(54, 54), [&](QPainter &p, QSizeF s) {
        v = std::fmod(v + 0.01, 1.0);
        BrandPainting::paintSpinner(p, s, v, QColor(0x8F, 0xE0, 0x5A));
    });
}

void BM_Globe(benchmark::State &state)
{
    paintInto(state, QSize(180, 180), [](QPainter &p, QSizeF s) { BrandPainting::paintGlobe(p, s); });
}

void BM_BackdropWithBeams(benchmark::State &state)
{
    paintInto(state, QSize(964, 662),
              [](QPainter &p, QSizeF s) { BrandPainting::paintBackdrop(p, s, ThemeColors::dark(), true); });
}

} // namespace

BENCHMARK(BM_OrbitIdle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OrbitConnected)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Halo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Spinner)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Globe)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BackdropWithBeams)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // Painted on this thread, as the client paints; `--pooled` leaves Qt to hand large fills to its
    // thread pool instead, for a comparison.
    const auto pooled = std::find(argv + 1, argv + argc, std::string_view("--pooled"));
    if (pooled == argv + argc)
        SerialPainting::keepOnThisThread();
    else
        std::rotate(pooled, pooled + 1, argv + argc--);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
