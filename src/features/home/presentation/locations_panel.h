#pragma once

#include "core/utils/status.h"

#include <QAbstractItemModel>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class LocationSwitch;
class ServerListModel;
class ServerSearchModel;
class ServersBloc;
class TopLocationsModel;

/// The desktop locations panel beside the connection panel: the catalogue of `ServersBloc` with a
/// search, the "Top locations" section, and a tap that switches the tunnel to a location. Lives as long
/// as its panel; the search query is lost with it.
///
/// What it shows follows the controller's status: `loading` while the list is fetched; on success the
/// list (`noResults` when nothing matches the query); on any other status the error view with
/// `errorMessage`. When a load finishes (loading → success) and no location is selected, it asks the
/// controller for a default one (`DefaultServer` with the loaded list, or an empty one).
class LocationsPanel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// The text of the search field; kept trimmed and lower-cased.
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    /// Every location matching the query, in list order.
    Q_PROPERTY(QAbstractItemModel *locations READ locations CONSTANT)
    /// The three least loaded locations of the whole list.
    Q_PROPERTY(QAbstractItemModel *topLocations READ topLocations CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    /// The controller's message, or "Something went wrong" without one.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    /// Loaded, and nothing matches the query (or the catalogue is empty).
    Q_PROPERTY(bool noResults READ noResults NOTIFY changed)
    /// Loaded, no query typed, and something to list.
    Q_PROPERTY(bool showsTopLocations READ showsTopLocations NOTIFY changed)

public:
    /// Over the application's servers controller and connect flow.
    explicit LocationsPanel(QObject *parent = nullptr);
    LocationsPanel(ServersBloc &servers, LocationSwitch &locations, QObject *parent = nullptr);
    ~LocationsPanel() override;

    QString query() const;
    void setQuery(const QString &text);
    QAbstractItemModel *locations() const;
    QAbstractItemModel *topLocations() const;
    bool loading() const;
    bool failed() const;
    QString errorMessage() const;
    bool noResults() const;
    bool showsTopLocations() const;

    /// The error view's retry: reloads the catalogue.
    Q_INVOKABLE void retry();
    /// A tap on a location's tile (`server` as the models hand it out): `LocationSwitch::switchTo`.
    Q_INVOKABLE void connectTo(const QVariant &server);

Q_SIGNALS:
    void queryChanged();
    void changed();

private:
    void onServersState();

    ServersBloc &m_servers;
    LocationSwitch &m_locations;
    ServerListModel *m_all;
    ServerSearchModel *m_search;
    TopLocationsModel *m_top;
    Status m_lastStatus;
};
