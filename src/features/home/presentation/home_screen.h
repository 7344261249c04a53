#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class HomeBloc;
class ServersBloc;

/// The desktop home page's first-build actions, once per mount: load the catalogue when no location is
/// selected yet (or none has been loaded, so the locations panel beside it has something to list), then
/// start following the tunnel (`StartVpnTracking`).
class HomeScreen : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    /// Over the application's controllers.
    explicit HomeScreen(QObject *parent = nullptr);
    HomeScreen(HomeBloc &home, ServersBloc &servers, QObject *parent = nullptr);
};
