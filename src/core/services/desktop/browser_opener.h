#pragma once

#include <QUrl>

/// Opens addresses in the user's default browser (checkout, challenge page, Google consent, legal pages).
///
/// The process uses one opener, `BrowserOpener::current()`: the system's by default. Tests install their
/// own (for example a fake browser that follows a sign-in over real HTTP) with `setCurrent`.
class BrowserOpener
{
public:
    virtual ~BrowserOpener() = default;

    /// Asks the desktop to open `url`; answers whether it accepted.
    virtual bool open(const QUrl &url) = 0;

    static BrowserOpener &current();
    /// Installs `opener` as the process's opener; nullptr restores the system's. Not owned.
    static void setCurrent(BrowserOpener *opener);
};

/// The desktop's default browser, through `QDesktopServices`.
class SystemBrowserOpener : public BrowserOpener
{
public:
    bool open(const QUrl &url) override;
};
