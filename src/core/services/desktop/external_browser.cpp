#include "core/services/desktop/external_browser.h"

#include "core/services/desktop/browser_opener.h"

#include <QQmlEngine>
#include <QUrl>

ExternalBrowser &ExternalBrowser::instance()
{
    static ExternalBrowser browser;
    return browser;
}

ExternalBrowser *ExternalBrowser::create(QQmlEngine *, QJSEngine *)
{
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

bool ExternalBrowser::open(const QString &url)
{
    const QUrl address(url, QUrl::StrictMode);
    // A relative or broken address would be resolved against whatever the desktop's handler likes.
    if (!address.isValid() || address.scheme().isEmpty())
        return false;
    return BrowserOpener::current().open(address);
}
