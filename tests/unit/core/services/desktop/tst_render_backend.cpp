/*
 * Checks how the renderer is chosen: first the classification of OpenGL renderer names, then the
 * whole decision. RenderBackend::decide() takes its environment lookup, GPU check and OpenGL probe
 * as callbacks, so each row can describe a machine without needing its hardware. Besides the
 * choice, the tests count the probes, because a decision that can be made earlier must not create
 * an OpenGL context.
 */
#include "core/services/desktop/render_backend.h"

#include <QHash>
#include <QTest>

using RenderBackend::Choice;

class RenderBackendTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void classifiesRenderers_data()
    {
        QTest::addColumn<QString>("renderer");
        QTest::addColumn<bool>("software");
        QTest::newRow("llvmpipe") << "llvmpipe (LLVM 15.0.6, 256 bits)" << true;
        QTest::newRow("softpipe") << "softpipe" << true;
        QTest::newRow("swrast") << "Mesa swrast" << true;
        QTest::newRow("classic swrast") << "Software Rasterizer" << true;
        QTest::newRow("intel") << "Mesa Intel(R) UHD Graphics 620 (KBL GT2)" << false;
        // This hardware name contains "LLVM 15.0.6" just as the llvmpipe row does, so matching on
        // LLVM alone would wrongly send the card to software rendering.
        QTest::newRow("amd") << "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)" << false;
        QTest::newRow("nvidia") << "NVIDIA GeForce RTX 3060/PCIe/SSE2" << false;
        QTest::newRow("virgl") << "virgl (Mesa)" << false;
    }

    void classifiesRenderers()
    {
        QFETCH(QString, renderer);
        QFETCH(bool, software);
        QCOMPARE(RenderBackend::isSoftwareRasteriser(renderer), software);
    }

    void decides_data()
    {
        // The first four columns are the inputs and the last two the expected outcome. An empty
        // backend string means the user has not chosen one.
        QTest::addColumn<QString>("quickBackend");
        QTest::addColumn<QString>("rhiBackend");
        // "none" stands for: no OpenGL context could be made.
        QTest::addColumn<bool>("gpuDevice");
        QTest::addColumn<QString>("glRenderer");
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("probed");
        QTest::newRow("software GL") << ""
                                     << "" << true << "llvmpipe (LLVM 15.0.6, 256 bits)"
                                     << int(Choice::Software) << true;
        QTest::newRow("no GL") << ""
                               << "" << true << "none" << int(Choice::Software) << true;
        // A context that reports no name is treated like no context at all: software, after one
        // probe.
        QTest::newRow("empty renderer") << ""
                                        << "" << true << "" << int(Choice::Software) << true;
        QTest::newRow("hardware GL") << ""
                                     << "" << true << "Mesa Intel(R) Arc(tm) A770 Graphics (DG2)"
                                     << int(Choice::Default) << true;
        // No GPU: decided without making a context, whatever OpenGL would have said.
        QTest::newRow("no GPU device")
            << ""
            << "" << false << "NVIDIA GeForce RTX 3060/PCIe/SSE2" << int(Choice::Software) << false;
        QTest::newRow("explicit software")
            << "software"
            << "" << true << "Mesa Intel(R) Xe Graphics" << int(Choice::Explicit) << false;
        // An explicit setting wins over both signs against it, the missing GPU and the llvmpipe
        // name, and neither leads to a probe.
        QTest::newRow("explicit rhi on llvmpipe")
            << "rhi"
            << "" << false << "llvmpipe" << int(Choice::Explicit) << false;
        QTest::newRow("explicit graphics API")
            << ""
            << "opengl" << false << "llvmpipe" << int(Choice::Explicit) << false;
    }

    void decides()
    {
        QFETCH(QString, quickBackend);
        QFETCH(QString, rhiBackend);
        QFETCH(bool, gpuDevice);
        QFETCH(QString, glRenderer);
        QFETCH(int, choice);
        QFETCH(bool, probed);
        // Any other variable name yields an empty string from the lookup, the same as one that is
        // not set.
        const QHash<QString, QString> env{{QStringLiteral("QT_QUICK_BACKEND"), quickBackend},
                                          {QStringLiteral("QSG_RHI_BACKEND"), rhiBackend}};
        int probes = 0;
        const RenderBackend::Decision decision = RenderBackend::decide(
            [&](const char *name) { return env.value(QString::fromLatin1(name)); }, [&] { return gpuDevice; },
            [&]() -> std::optional<QString> {
                // Counted before either return, so a failed attempt to make a context is a probe
                // as well.
                ++probes;
                if (glRenderer == QLatin1String("none"))
                    return std::nullopt;
                return glRenderer;
            });
        QCOMPARE(int(decision.choice), choice);
        // Exactly one when probed: asking twice would fail the test just as asking needlessly
        // would.
        QCOMPARE(probes, probed ? 1 : 0);
        // The renderer name is compared only where the probe gave one; "none" is a marker of this
        // table, not a name to expect back. The empty name is still compared.
        if (probed && glRenderer != QLatin1String("none"))
            QCOMPARE(decision.renderer, glRenderer);
    }
};

QTEST_GUILESS_MAIN(RenderBackendTest)
#include "tst_render_backend.moc"
