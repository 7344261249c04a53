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
namespace RenderBackend {

enum class Choice {
    /// Leave Qt Quick's default (hardware-accelerated) renderer.
    Default,
    /// Use Qt Quick's software renderer.
    Software,
    /// The environment already names a renderer; nothing was probed.
    Explicit,
};

struct Decision
{
    Choice choice = Choice::Default;
    /// The GL_RENDERER string the probe read; empty when nothing was probed or no context could be made.
    QString renderer;
    /// Milliseconds the probe took (0 when nothing was probed).
    double probeMs = 0;
};

/// Whether a GL_RENDERER string names one of Mesa's CPU rasterisers.
bool isSoftwareRasteriser(const QString &glRenderer);

/// Reads the GL_RENDERER string of the system's OpenGL; nothing when no context can be made.
using GlProbe = std::function<std::optional<QString>()>;

/// Decides the renderer. `environment` answers a variable's value (empty when unset); `probe` is asked
/// only when the environment leaves the choice open.
Decision decide(const std::function<QString(const char *)> &environment, const GlProbe &probe);

/// The real probe: a throw-away offscreen OpenGL context. Needs a QGuiApplication.
std::optional<QString> probeGlRenderer();

/// Decides with the process environment and the real probe, and, for `Software`, tells Qt Quick before
/// any window is created. Needs a QGuiApplication.
Decision chooseForThisMachine();

/// The decision `chooseForThisMachine` took in this process (a default one before it ran).
Decision lastDecision();

} // namespace RenderBackend
