/*
 * Settles which Qt Quick renderer to use by checks of rising cost: environment variables, then
 * device nodes, then a real OpenGL context. decide() holds that order and gets its inputs as
 * functions, so it can run without a GPU. chooseForThisMachine() passes in the real checks, stores
 * the result for lastDecision() and applies it, which has to happen before the first window is
 * created.
 */
#include "core/services/desktop/render_backend.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

// With the threshold at QtWarningMsg, the info and debug lines below stay silent unless logging
// rules enable this category.
Q_LOGGING_CATEGORY(lcRenderBackend, "quorvel.desktop.renderer", QtWarningMsg)

namespace RenderBackend {

bool isSoftwareRasteriser(const QString &glRenderer)
{
    // Mesa names its CPU drivers in the renderer string: "llvmpipe (LLVM 15.0.6, 256 bits)",
    // "softpipe", "Software Rasterizer" (swrast); "swrast" also appears on its own in some builds.
    const QString r = glRenderer.toLower();
    // These must stay lower case, because they are searched for in the lowered string.
    for (const char *name : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
        if (r.contains(QLatin1String(name)))
            return true;
    }
    return false;
}

bool hasGpuDeviceNode()
{
    const QDir dri(QStringLiteral("/dev/dri"));
    // Device nodes are neither regular files nor directories, so QDir::System is needed to list
    // them. A missing /dev/dri gives an empty list and the loop is skipped.
    const QStringList nodes =
        dri.entryList({QStringLiteral("renderD*"), QStringLiteral("card*")}, QDir::System);
    for (const QString &node : nodes) {
        // A node that exists but that this user may not open for reading and writing does not
        // count as a GPU.
        const QFileInfo info(dri.filePath(node));
        if (info.isReadable() && info.isWritable())
            return true;
    }
    const QFileInfo nvidia(QStringLiteral("/dev/nvidia0"));
    return nvidia.exists() && nvidia.isReadable() && nvidia.isWritable();
}

Decision decide(const std::function<QString(const char *)> &environment,
                const std::function<bool()> &hasGpuDevice, const GlProbe &probe)
{
    Decision decision;
    // Returning before the clock starts leaves basis at Environment and probeMs at 0. A variable
    // set to an empty value counts as unset.
    if (!environment("QT_QUICK_BACKEND").isEmpty() || !environment("QSG_RHI_BACKEND").isEmpty()) {
        decision.choice = Choice::Explicit;
        return decision;
    }
    QElapsedTimer clock;
    clock.start();
    if (!hasGpuDevice()) {
        decision.basis = Basis::NoGpuDevice;
        decision.choice = Choice::Software;
        decision.probeMs = double(clock.nsecsElapsed()) / 1e6;
        return decision;
    }
    decision.basis = Basis::GlRenderer;
    const std::optional<QString> renderer = probe();
    decision.probeMs = double(clock.nsecsElapsed()) / 1e6;
    // No context and an empty string are treated alike. decision.renderer stays empty, which the
    // log line later reports as "no OpenGL".
    if (!renderer || renderer->isEmpty()) {
        decision.choice = Choice::Software;
        return decision;
    }
    decision.renderer = *renderer;
    decision.choice = isSoftwareRasteriser(*renderer) ? Choice::Software : Choice::Default;
    return decision;
}

std::optional<QString> probeGlRenderer()
{
    QOpenGLContext context;
    if (!context.create())
        return std::nullopt;
    QOffscreenSurface surface;
    // The surface takes the format the created context really got, since makeCurrent needs the two
    // to be compatible.
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return std::nullopt;
    const auto *text = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    // glGetString may return null, and its text belongs to OpenGL, so it is copied while the
    // context is still current.
    const QString renderer = text ? QString::fromLatin1(text) : QString();
    context.doneCurrent();
    return renderer;
}

namespace {
Decision &taken()
{
    static Decision decision;
    return decision;
}
} // namespace

Decision lastDecision() { return taken(); }

Decision chooseForThisMachine()
{
    const Decision decision = taken() = decide([](const char *name) { return qEnvironmentVariable(name); },
                                               hasGpuDeviceNode, probeGlRenderer);
    switch (decision.choice) {
    case Choice::Explicit:
        qCDebug(lcRenderBackend) << "Renderer: the environment names one, keeping it";
        break;
    case Choice::Software:
        // Only this case touches Qt Quick; the other two leave its own selection in force.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        qCInfo(lcRenderBackend).nospace()
            << "Renderer: software ("
            << (decision.basis == Basis::NoGpuDevice ? QStringLiteral("no GPU device")
                : decision.renderer.isEmpty()        ? QStringLiteral("no OpenGL")
                                                     : decision.renderer)
            << ", decided in " << decision.probeMs << " ms)";
        break;
    case Choice::Default:
        qCInfo(lcRenderBackend).nospace()
            << "Renderer: default on " << decision.renderer << " (probed in " << decision.probeMs << " ms)";
        break;
    }
    return decision;
}

} // namespace RenderBackend
