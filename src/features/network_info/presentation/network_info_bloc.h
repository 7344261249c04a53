#pragma once

#include "features/network_info/presentation/network_info_state.h"

#include <QCoro/QCoroTask>
#include <QObject>

/// Ask for a fresh lookup.
struct GetNetworkInfo
{
};

/// Runs the public-address lookup and holds its result for the network information screen and the home
/// screen's address tile. Lookups may overlap: a request counter makes the newest one decide the state
/// (a superseded lookup runs to its end, and its result is dropped without an emission). An emitted
/// state equal to the current one is dropped. Lives as long as the application.
class NetworkInfoBloc : public QObject
{
    Q_OBJECT

public:
    explicit NetworkInfoBloc(QObject *parent = nullptr);

    const NetworkInfoState &state() const { return m_state; }
    void add(GetNetworkInfo event);

Q_SIGNALS:
    void stateChanged();

private:
    void emitState(NetworkInfoState next);
    QCoro::Task<> onGetNetworkInfo();

    NetworkInfoState m_state;
    int m_requests = 0;
};
