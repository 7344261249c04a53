#include "features/home/presentation/vpn_connector.h"

#include "core/helpers/toast_notifications.h"
#include "core/services/auth/auth_service.h"
#include "core/services/billing/upsell_policy.h"
#include "core/services/vpn/connection_notices.h"
#include "core/services/vpn/vpn_disclosure.h"
#include "core/utils/pending_answer.h"
#include "features/home/presentation/connect_flow.h"
#include "features/home/presentation/home_bloc.h"
#include "features/paywall/presentation/premium_gate.h"
#include "features/servers/presentation/servers_bloc.h"

#include <QCoro/QCoroSignal>
#include <QTimer>

namespace {

const QString PremiumRequired = QStringLiteral("PREMIUM_REQUIRED");

} // namespace

VpnConnector::VpnConnector(QObject *parent)
    : VpnConnector(HomeBloc::instance(), ServersBloc::instance(), ConnectFlow::instance(),
                   UpsellPolicy::instance(), parent)
{
}

VpnConnector::VpnConnector(HomeBloc &home, ServersBloc &servers, ConnectFlow &flow, UpsellPolicy &upsell,
                           QObject *parent)
    : QObject(parent)
    , m_home(home)
    , m_servers(servers)
    , m_flow(flow)
    , m_upsell(upsell)
    , m_previous(home.state())
{
    connect(&m_home, &HomeBloc::stateChanged, this, &VpnConnector::onHomeState);
}

VpnConnector::~VpnConnector()
{
    // A connect flow still waiting for the sheet ends without connecting.
    if (m_disclosure)
        m_disclosure->give(false);
}

bool VpnConnector::connected() const { return m_home.stage() == VpnStage::connected; }

bool VpnConnector::busy() const { return isBusy(m_home.stage()); }

QString VpnConnector::spokenName() const
{
    switch (m_home.stage()) {
    case VpnStage::connected:
        return QStringLiteral("Disconnect");
    case VpnStage::disconnecting:
    case VpnStage::exiting:
        return QStringLiteral("Disconnecting…");
    default:
        return busy() ? QStringLiteral("Connecting…") : QStringLiteral("Connect");
    }
}

QString VpnConnector::spokenDescription() const
{
    if (!connected())
        return {};
    const std::optional<VpnServerEntity> &server = m_servers.state().selectedServer;
    QString text =
        server ? QStringLiteral("Connected to %1").arg(server->location()) : QStringLiteral("Connected");
    const std::optional<VpnStatus> &status = m_home.state().vpnStatus;
    if (status && status->connectedAt()) {
        const qint64 minutes = status->connectedAt()->secsTo(QDateTime::currentDateTimeUtc()) / 60;
        text += minutes < 1    ? QStringLiteral(" for less than a minute")
                : minutes == 1 ? QStringLiteral(" for 1 minute")
                               : QStringLiteral(" for %1 minutes").arg(minutes);
    }
    return text;
}

void VpnConnector::press()
{
    if (busy())
        return;
    if (connected()) {
        ConnectionNotices::markWindowControl();
        m_home.add(DisconnectVpn{});
        return;
    }
    [[maybe_unused]] auto flow = connectFlow();
}

QCoro::Task<> VpnConnector::connectFlow()
{
    co_await m_flow.connectSelected([this] { return showVpnDisclosure(); });
}

QCoro::Task<bool> VpnConnector::showVpnDisclosure()
{
    if (VpnDisclosure::accepted())
        co_return true;
    // One sheet at a time: a second request while it is open is a no.
    if (m_disclosure)
        co_return false;
    auto *answer = new PendingAnswer;
    m_disclosure = answer;
    Q_EMIT disclosureRequested();
    // A sheet may answer while it is being asked. (Awaited into a variable, not inside a condition: g++ 12
    // miscompiles that once the task suspends.)
    bool agreed = answer->value();
    if (!answer->isGiven()) {
        const bool given = co_await qCoro(answer, &PendingAnswer::given);
        agreed = given;
    }
    answer->deleteLater();
    co_return agreed;
}

void VpnConnector::answerDisclosure(bool agreed)
{
    if (m_disclosure)
        m_disclosure->give(agreed);
    m_disclosure = nullptr;
}

void VpnConnector::onHomeState()
{
    const HomeState previous = m_previous;
    const HomeState &state = m_home.state();
    m_previous = state;
    Q_EMIT changed();

    const VpnStage before = previous.vpnStage.value_or(VpnStage::disconnected);
    const VpnStage now = state.vpnStage.value_or(VpnStage::disconnected);
    // A stop that did not happen brings `connected` back: that is no new connection.
    const bool cameUp =
        before != VpnStage::connected && before != VpnStage::disconnecting && now == VpnStage::connected;
    const bool newFailure = previous.message != state.message && state.status == Status::Error;
    if (newFailure && now == VpnStage::connected && state.message) {
        // Only a stop ends in an error with the tunnel still up.
        ToastNotifications::showErrorToast(*state.message, QStringLiteral("Couldn't disconnect"));
    } else if (newFailure && now == VpnStage::disconnected && state.message) {
        // A failed connect ends in `error` or `denied`; this is a session the panel ended.
        ToastNotifications::showErrorToast(*state.message, QStringLiteral("Disconnected"));
    } else if (cameUp) {
        checkUpsell();
    } else if (newFailure && state.errorCode == PremiumRequired) {
        // The panel's locks may have changed under the list.
        m_servers.add(GetVpnServers{});
        PremiumGate::show(PaywallSource::ConnectDenied);
    } else if (newFailure && state.message) {
        ToastNotifications::showErrorToast(*state.message, QStringLiteral("Couldn't connect"));
    }
}

bool VpnConnector::upsellEligible() const
{
    const std::optional<VpnServerEntity> &server = m_servers.state().selectedServer;
    return PremiumGate::sellsPremium() && !AuthService::instance().isPremium()
           && !(server && server->premium());
}

void VpnConnector::checkUpsell()
{
    if (!m_upsell.registerConnect(upsellEligible()))
        return;
    // Not cancelled: the offer counts as made for this run even when the tunnel drops meanwhile.
    QTimer::singleShot(UpsellDelay, this, [this] {
        if (connected())
            Q_EMIT upsellRequested();
    });
}
