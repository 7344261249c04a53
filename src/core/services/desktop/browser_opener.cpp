/*
 * Chooses the process's browser opener: an installed one held in a function-local static pointer,
 * otherwise a system opener created on the first current() call.
 */
#include "core/services/desktop/browser_opener.h"

#include <QDesktopServices>

namespace {

BrowserOpener *&installed()
{
    static BrowserOpener *opener = nullptr;
    return opener;
}

} // namespace

BrowserOpener &BrowserOpener::current()
{
    static SystemBrowserOpener system;
    return installed() ? *installed() : system;
}

void BrowserOpener::setCurrent(BrowserOpener *opener) { installed() = opener; }

bool SystemBrowserOpener::open(const QUrl &url) { return QDesktopServices::openUrl(url); }
