#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

/// The root navigator as the pages see it in QML (`Navigation.pop()`): the few moves a page makes on its
/// own, without a controller. Pages live below the app, so they reach the router only through this.
class Navigation : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static Navigation &instance();
    static Navigation *create(QQmlEngine *, QJSEngine *);

    /// Removes the top page; the last page stays.
    Q_INVOKABLE void pop();
    /// Back to the start ("/"), where the splash decides again.
    Q_INVOKABLE void goToStart();

private:
    Navigation() = default;
};
