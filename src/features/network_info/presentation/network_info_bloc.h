#pragma once

#include "features/network_info/presentation/network_info_state.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

/// Ask for a fresh lookup.
struct GetNetworkInfo
{};

/// Runs the public-address lookup and holds its result for the network information screen and the home
/// screen's address tile. Lookups may overlap: a request counter makes the newest one decide the state
/// (a superseded lookup runs to its end, and its result is dropped without an emission). An emitted
/// state equal to the current one is dropped. Lives as long as the application.
class NetworkInfoBloc : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(StatusNs::Status status READ status NOTIFY stateChanged)
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    /// Whether a lookup has succeeded in this run (its result stays through later failures).
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY stateChanged)
    // The last result's fields; "" when absent.
    Q_PROPERTY(QString ipAddress READ ipAddress NOTIFY stateChanged)
    Q_PROPERTY(QString country READ country NOTIFY stateChanged)
    Q_PROPERTY(QString countryCode READ countryCode NOTIFY stateChanged)
    Q_PROPERTY(QString regionName READ regionName NOTIFY stateChanged)
    Q_PROPERTY(QString city READ city NOTIFY stateChanged)
    Q_PROPERTY(QString zip READ zip NOTIFY stateChanged)
    Q_PROPERTY(QString timezone READ timezone NOTIFY stateChanged)
    Q_PROPERTY(QString isp READ isp NOTIFY stateChanged)

public:
    /// The application's controller, created on first use.
    static NetworkInfoBloc &instance();
    static NetworkInfoBloc *create(QQmlEngine *, QJSEngine *);

    /// A controller of its own (tests).
    /// Takes a parent on purpose: Qt 6.4 builds its own copy of a default-constructible singleton type
    /// instead of asking `create`, and QML must see the process's one.
    explicit NetworkInfoBloc(QObject *parent);

    const NetworkInfoState &state() const { return m_state; }
    void add(GetNetworkInfo event);
    Q_INVOKABLE void getNetworkInfo() { add(GetNetworkInfo{}); }
    /// Forgets the last result, as if no lookup had run; a lookup still under way is dropped when it lands.
    void clear();

    Status status() const { return m_state.status; }
    QString message() const { return m_state.message.value_or(QString()); }
    bool hasResult() const { return m_state.networkInfoEntity.has_value(); }
    QString ipAddress() const { return field(&NetworkInfoEntity::query); }
    QString country() const { return field(&NetworkInfoEntity::country); }
    QString countryCode() const { return field(&NetworkInfoEntity::countryCode); }
    QString regionName() const { return field(&NetworkInfoEntity::regionName); }
    QString city() const { return field(&NetworkInfoEntity::city); }
    QString zip() const { return field(&NetworkInfoEntity::zip); }
    QString timezone() const { return field(&NetworkInfoEntity::timezone); }
    QString isp() const { return field(&NetworkInfoEntity::isp); }

Q_SIGNALS:
    void stateChanged();

private:
    QString field(std::optional<QString> NetworkInfoEntity::*member) const;
    void emitState(NetworkInfoState next);
    QCoro::Task<> onGetNetworkInfo();

    NetworkInfoState m_state;
    int m_requests = 0;
};
