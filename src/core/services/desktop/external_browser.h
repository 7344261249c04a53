#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

/// Lets pages open an address in the user's default browser through the process's `BrowserOpener`
/// (the web page route, the store link of the update screen).
class ExternalBrowser : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static ExternalBrowser &instance();
    static ExternalBrowser *create(QQmlEngine *, QJSEngine *);

    /// Opens `url`; answers whether the desktop accepted it. An empty, malformed or relative address
    /// opens nothing and answers false.
    Q_INVOKABLE bool open(const QString &url);

private:
    // Not default-constructible from outside: QML must use `create`, not build a copy of its own.
    ExternalBrowser() = default;
};
