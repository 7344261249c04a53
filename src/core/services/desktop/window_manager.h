#pragma once

#include <QSize>
#include <QString>

#include <functional>

/// How the main window is laid out before it is first shown.
struct WindowOptions
{
    QSize size;
    QSize minimumSize;
    QSize maximumSize;
    bool center = true;          ///< on the screen that holds the pointer (the primary screen when none does)
    QString title;
    bool hiddenTitleBar = true;  ///< no system title bar or buttons: the window frame draws its own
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
};
