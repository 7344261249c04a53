#pragma once

#include "app/init_service_locator.h"
#include "core/registry/service_locator.h"
#include "core/store/session_store.h"
#include "core/utils/wait_for.h"
#include "features/home/presentation/connect_flow.h"
#include "features/home/presentation/home_bloc.h"
#include "features/servers/presentation/servers_bloc.h"
#include "support/panel_fixture.h"
#include "support/recording_navigator.h"
#include "support/test_api_client.h"
#include "support/vpn_service_rig.h"

#include <QTest>

#include <memory>

/// What a test of the screens' controllers stands on: the program's registrations with the API client
/// pointed at a fake panel, a VPN service on a scripted engine (prepared, as after start-up), the home
/// and servers controllers over it with the connect flow between them, and a navigator that writes down every
/// call. Going away, it first lets a connect still on its way finish, so nothing resumes on a service that is
/// gone.
class ScreenRig
{
public:
    explicit ScreenRig(const QString &statsChannel)
        : m_fixture(std::make_unique<PanelFixture>())
    {
        initServiceLocator();
        useTestApiClient(panel().baseUrl());
        m_vpn = std::make_unique<VpnServiceRig<>>(statsChannel);
        waitForTask(m_vpn->service.initialize());
        m_home = std::make_unique<HomeBloc>(m_vpn->service);
        m_servers = std::make_unique<ServersBloc>(m_vpn->service, SessionStore::instance());
        m_flow = std::make_unique<ConnectFlow>(*m_home, *m_servers);
        m_navigator = std::make_unique<RecordingNavigator>();
    }

    ~ScreenRig()
    {
        (void)QTest::qWaitFor([this] { return m_home->state().status != Status::Loading; }, 5000);
        QTest::qWait(30);
        m_navigator.reset();
        m_flow.reset();
        m_servers.reset();
        m_home.reset();
        m_vpn.reset();
        m_fixture.reset();
    }

    FakePanel &panel() { return m_fixture->panel(); }
    VpnServiceRig<> &vpn() { return *m_vpn; }
    HomeBloc &home() { return *m_home; }
    ServersBloc &servers() { return *m_servers; }
    ConnectFlow &flow() { return *m_flow; }
    QStringList &navigation() { return m_navigator->calls; }

private:
    std::unique_ptr<PanelFixture> m_fixture;
    std::unique_ptr<VpnServiceRig<>> m_vpn;
    std::unique_ptr<HomeBloc> m_home;
    std::unique_ptr<ServersBloc> m_servers;
    std::unique_ptr<ConnectFlow> m_flow;
    std::unique_ptr<RecordingNavigator> m_navigator;
};
