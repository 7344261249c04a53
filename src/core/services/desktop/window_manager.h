#pragma once

#include <QSize>
#include <QString>
#include <QtGlobal>

#include <functional>

/// How the main window is laid out before it is first shown.
struct WindowOptions
{
    QSize size;
    QSize minimumSize;
    QSize maximumSize;
    bool center = true; ///< on the screen that holds the pointer (the primary screen when none does)
    QString title;
    bool hiddenTitleBar = true; ///< no system title bar or buttons: the window frame draws its own
};

/// Receives the window's events. Only the close request and the on-screen state matter to the program;
/// focus, move, resize and the other window events are not reported.
class WindowListener
{
public:
    virtual ~WindowListener() = default;
    /// The close button was pressed while close prevention is on; the window stays as it is.
    virtual void onWindowClose() {}
    /// The window became visible and not minimised (`shown` true), or hidden or minimised (false).
    virtual void onWindowShownChanged(bool shown) { Q_UNUSED(shown) }
};

/// The desktop window as the program drives it. The product uses `QuickWindowManager`; tests can put a
/// recording double in its place.
class WindowManager
{
public:
    virtual ~WindowManager() = default;

    /// Applies `options` now (leaving full screen, un-maximising and restoring the window first) and
    /// calls `onReady` once the window's content has loaded and it can be shown without a blank frame.
    virtual void waitUntilReadyToShow(const WindowOptions &options, std::function<void()> onReady) = 0;
    virtual void setResizable(bool resizable) = 0;
    virtual void setMaximizable(bool maximizable) = 0;
    /// Shows the window, restoring it first if it is minimised, and makes it active.
    virtual void show() = 0;
    /// Gives the window keyboard focus.
    virtual void focus() = 0;

    /// Hides the window (it can be shown again).
    virtual void hide() = 0;
    virtual void minimize() = 0;
    /// Takes the window out of the minimised state.
    virtual void restore() = 0;
    virtual bool isMinimized() const = 0;
    /// While on, the close button only reports `onWindowClose` to the listeners.
    virtual void setPreventClose(bool prevent) = 0;
    /// Lets the window system move the window with the pointer (a press on the title bar).
    virtual void startDragging() = 0;
    /// Closes the window for good and ends the process's event loop.
    virtual void destroy() = 0;
    /// Adds `listener` once (adding it again does nothing). It must outlive the window manager.
    virtual void addListener(WindowListener *listener) = 0;
};
