#pragma once

#include <QAbstractItemModel>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class LocationSwitch;
class ServerListModel;
class ServersBloc;

/// The servers page: the catalogue of `ServersBloc` in the panel's order, pull to refresh, and a tap
/// that switches the tunnel to a location and closes the page. Lives as long as its page.
///
/// On creation it loads the catalogue when the controller holds none or an empty one. What the page
/// shows follows the controller's status: `loading`; on success the list, or `empty` when there is
/// nothing to list; on any other status (initial, error, failure) the error view with `errorMessage`.
class ServersScreen : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel *servers READ servers CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    /// The controller's message, or "Something went wrong" without one.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)

public:
    /// Over the application's servers controller and the installed `locationSwitch()`.
    explicit ServersScreen(QObject *parent = nullptr);
    ServersScreen(ServersBloc &servers, LocationSwitch &locations, QObject *parent = nullptr);

    QAbstractItemModel *servers() const;
    bool loading() const;
    bool empty() const;
    bool failed() const;
    QString errorMessage() const;

    /// Pull to refresh, and the error view's retry: reloads the catalogue (the refresh ends at once).
    Q_INVOKABLE void refresh();
    /// A tap on a row (`server` as the model hands it out): `LocationSwitch::switchTo`; when the switch
    /// starts (the location is not locked), the page is closed at once.
    Q_INVOKABLE void connectTo(const QVariant &server);

Q_SIGNALS:
    void changed();

private:
    ServersBloc &m_servers;
    LocationSwitch &m_locations;
    ServerListModel *m_model;
};
