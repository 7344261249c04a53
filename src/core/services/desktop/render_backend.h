#pragma once

#include <QString>

#include <functional>
#include <optional>

/// Picks Qt Quick's renderer for this machine before the first window exists.
///
/// Qt Quick draws through OpenGL by default. Where the only OpenGL is a software rasteriser (Mesa's
/// llvmpipe, softpipe or swrast: a VM, a remote desktop, Xvfb, a machine without a 3-D driver), every
/// frame is a full redraw on the CPU, about 20 ms for this window. Qt Quick's own software renderer
/// redraws only what changed, so there it is by far the cheaper choice. The same holds where no OpenGL
/// context can be made at all.
///
/// An explicit choice in the environment (`QT_QUICK_BACKEND`, or `QSG_RHI_BACKEND` naming a graphics
/// API) is the user's and is always kept.
///
/// The check is cheap first: without a GPU device node the only OpenGL is a CPU rasteriser, and no
/// context is made (making one loads Mesa's driver and LLVM: about half a second and 55 MB of resident
/// memory that the software renderer would then never use). Only where a GPU device exists does a
/// throw-away context read the renderer string, and there Qt Quick would load the same driver anyway.
namespace RenderBackend {

enum class Choice {
    /// Leave Qt Quick's default (hardware-accelerated) renderer.
    Default,
    /// Use Qt Quick's software renderer.
    Software,
    /// The environment already names a renderer; nothing was probed.
    Explicit,
};

/// How the decision was reached.
enum class Basis {
    Environment,
    /// No GPU device node: software without making a context.
    NoGpuDevice,
    /// A throw-away OpenGL context was asked for its renderer.
    GlRenderer,
};

struct Decision
{
    Choice choice = Choice::Default;
    Basis basis = Basis::Environment;
    /// The GL_RENDERER string the probe read; empty when nothing was probed or no context could be made.
    QString renderer;
    /// Milliseconds the checks took.
    double probeMs = 0;
};

/// Whether a GL_RENDERER string names one of Mesa's CPU rasterisers.
bool isSoftwareRasteriser(const QString &glRenderer);

/// Reads the GL_RENDERER string of the system's OpenGL; nothing when no context can be made.
using GlProbe = std::function<std::optional<QString>()>;

/// Decides the renderer. `environment` answers a variable's value (empty when unset); `hasGpuDevice`
/// is asked when the environment leaves the choice open, and `probe` only when a GPU device exists.
Decision decide(const std::function<QString(const char *)> &environment,
                const std::function<bool()> &hasGpuDevice, const GlProbe &probe);

/// Whether this process can open a GPU device: a DRM node under /dev/dri (Mesa's and most drivers')
/// or NVIDIA's own /dev/nvidia0.
bool hasGpuDeviceNode();

/// The real probe: a throw-away offscreen OpenGL context. Needs a QGuiApplication.
std::optional<QString> probeGlRenderer();

/// Decides with the process environment and the real probe, and, for `Software`, tells Qt Quick before
/// any window is created. Needs a QGuiApplication.
Decision chooseForThisMachine();

/// The decision `chooseForThisMachine` took in this process (a default one before it ran).
Decision lastDecision();

} // namespace RenderBackend
