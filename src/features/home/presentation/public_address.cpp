/*
 * Turns the states of two blocs into the texts of the address tile: lookup results come from
 * `m_network`, the tunnel's stage from `m_home`. The getters read the blocs at each call, so
 * emitting `changed` is enough to bring bindings up to date. A stage change reaches `onHomeState`,
 * which may arm the single-shot timer; `onRefreshDue` then asks `m_network` for a lookup, whose
 * states come back through `changed`.
 */
#include "features/home/presentation/public_address.h"

#include "core/navigation/navigator.h"
#include "core/navigation/route_paths.h"
#include "features/home/presentation/home_bloc.h"
#include "features/network_info/presentation/network_info_bloc.h"

#include <QStringList>
#include <QTimer>

namespace {

void appendPresent(QStringList &parts, const std::optional<QString> &value)
{
    if (value && !value->isEmpty())
        parts.append(*value);
}

} // namespace

PublicAddress::PublicAddress(QObject *parent)
    : PublicAddress(HomeBloc::instance(), NetworkInfoBloc::instance(), parent)
{
}

PublicAddress::PublicAddress(HomeBloc &home, NetworkInfoBloc &network, QObject *parent)
    : QObject(parent)
    , m_home(home)
    , m_network(network)
    , m_stage(home.state().vpnStage)
    , m_refresh(new QTimer(this))
{
    m_refresh->setSingleShot(true);
    connect(m_refresh, &QTimer::timeout, this, &PublicAddress::onRefreshDue);
    connect(&m_home, &HomeBloc::stateChanged, this, &PublicAddress::onHomeState);
    connect(&m_network, &NetworkInfoBloc::stateChanged, this, &PublicAddress::changed);
    // The status is tested as well as the result, so an error standing beside an earlier result
    // also starts a lookup.
    if (!m_network.state().networkInfoEntity || m_network.state().status == Status::Error)
        m_network.add(GetNetworkInfo{});
}

bool PublicAddress::loading() const { return m_network.state().status == Status::Loading; }

bool PublicAddress::failed() const
{
    // With an earlier result at hand an error does not count: the tile keeps showing that result,
    // and a tap opens the page instead of retrying.
    return m_network.state().status == Status::Error && !m_network.state().networkInfoEntity;
}

QString PublicAddress::address() const
{
    if (failed())
        return QStringLiteral("Unavailable");
    const std::optional<NetworkInfoEntity> &result = m_network.state().networkInfoEntity;
    return result && result->query ? *result->query : QStringLiteral("0.0.0.0");
}

QString PublicAddress::describe(bool shortForm) const
{
    if (failed())
        return QStringLiteral("Tap to try again");
    const std::optional<NetworkInfoEntity> &result = m_network.state().networkInfoEntity;
    if (result) {
        QStringList parts;
        appendPresent(parts, result->city);
        // City "Berlin" with country "Germany" and code "DE" gives "Berlin, Germany" in the long
        // form and "Berlin, DE" in the short one.
        if (!shortForm)
            appendPresent(parts, result->country);
        else if (result->countryCode)
            appendPresent(parts, result->countryCode);
        else
            appendPresent(parts, result->country);
        if (!parts.isEmpty())
            return parts.join(QStringLiteral(", "));
        if (result->isp && !result->isp->isEmpty())
            return *result->isp;
    }
    return QStringLiteral("Looking up your address…");
}

QString PublicAddress::detail() const { return describe(false); }

QString PublicAddress::shortDetail() const { return describe(true); }

bool PublicAddress::protectedNow() const { return m_home.stage() == VpnStage::connected; }

QString PublicAddress::accessibleLabel() const
{
    return QStringLiteral("Your IP address ") + address() + QStringLiteral(", ") + shortDetail();
}

bool PublicAddress::refreshPending() const { return m_refresh->isActive(); }

void PublicAddress::activate()
{
    if (failed())
        m_network.add(GetNetworkInfo{});
    else
        rootNavigator().go(RoutePaths::NetworkInfo);
}

void PublicAddress::onHomeState()
{
    const std::optional<VpnStage> previous = m_stage;
    const std::optional<VpnStage> stage = m_home.state().vpnStage;
    m_stage = stage;
    Q_EMIT changed();
    // `m_stage` is already updated here, so a first known stage is recorded without being taken
    // for a change.
    if (stage == previous || !previous)
        return;
    const bool cameUp = stage == VpnStage::connected;
    // A missing stage counts as down. Going from connected through disconnecting to disconnected
    // arms the timer once, at the last step.
    const bool wentDown = (!stage || stage == VpnStage::disconnected)
                          && (previous == VpnStage::connected || previous == VpnStage::disconnecting);
    if (!cameUp && !wentDown)
        return;
    m_refreshStage = stage;
    // Starting a running timer restarts it, which is how a newer change replaces the pending
    // refresh; `m_refreshStage` has to be set along with it.
    m_refresh->start(cameUp ? RefreshAfterConnect : RefreshAfterDisconnect);
}

void PublicAddress::onRefreshDue()
{
    // If the tunnel starts disconnecting 1,000 ms after it came up and is still doing so at 1,500
    // ms, the stages differ and no lookup is sent.
    if (m_home.state().vpnStage == m_refreshStage)
        m_network.add(GetNetworkInfo{});
}
