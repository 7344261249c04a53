#pragma once

#include "core/services/vpn/vpn_stage.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

class HomeBloc;
class NetworkInfoBloc;
class QTimer;

/// The public-address tile of the home screen: what the internet sees of the connection, refreshed
/// after the tunnel comes up or goes down. Lives as long as its tile.
///
/// On creation it asks for a lookup when there is no result yet or the last lookup failed. After a
/// change of the tunnel's stage (from a known stage) to connected, or to disconnected from connected or
/// disconnecting, it schedules one refresh: 1,500 ms after a connect, 800 ms after a disconnect. A new
/// such change replaces the pending refresh; when the delay expires the lookup is sent only if the stage
/// is still the one it was scheduled for. At most one refresh is pending; it goes with this object.
class PublicAddress : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// The lookup is running: the tile is drawn as a skeleton.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    /// The last lookup failed and there is no earlier result.
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    /// "Unavailable" when failed; otherwise the public address, or "0.0.0.0" without one.
    Q_PROPERTY(QString address READ address NOTIFY changed)
    /// The long detail: "City, Country", else the provider, else "Looking up your address…"; "Tap to
    /// try again" when failed.
    Q_PROPERTY(QString detail READ detail NOTIFY changed)
    /// The short detail: "City, CC" (the country name without a code), else as `detail`.
    Q_PROPERTY(QString shortDetail READ shortDetail NOTIFY changed)
    /// The tunnel is connected: "Protected" rather than "Unprotected".
    Q_PROPERTY(bool protectedNow READ protectedNow NOTIFY changed)
    /// What a screen reader says for the line form.
    Q_PROPERTY(QString accessibleLabel READ accessibleLabel NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds RefreshAfterConnect{1500};
    static constexpr std::chrono::milliseconds RefreshAfterDisconnect{800};

    /// Over the application's controllers.
    explicit PublicAddress(QObject *parent = nullptr);
    PublicAddress(HomeBloc &home, NetworkInfoBloc &network, QObject *parent = nullptr);

    bool loading() const;
    bool failed() const;
    QString address() const;
    QString detail() const;
    QString shortDetail() const;
    bool protectedNow() const;
    QString accessibleLabel() const;
    /// Whether a refresh is pending.
    bool refreshPending() const;

    /// The tile's tap: looks up again when failed; otherwise goes to the network information page.
    Q_INVOKABLE void activate();

Q_SIGNALS:
    void changed();

private:
    void onHomeState();
    void onRefreshDue();
    QString describe(bool shortForm) const;

    HomeBloc &m_home;
    NetworkInfoBloc &m_network;
    std::optional<VpnStage> m_stage;
    QTimer *m_refresh;
    std::optional<VpnStage> m_refreshStage;
};
