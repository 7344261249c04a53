/*
 * Brings up the store, the fake panel and then the API client aimed at that panel, and takes them
 * down with the registry cleared first.
 */
#include "support/panel_fixture.h"

#include "core/helpers/toast_model.h"
#include "core/network/logger_interceptor.h"
#include "core/registry/service_locator.h"
#include "support/test_api_client.h"

#include <QTest>

PanelFixture::PanelFixture(std::chrono::milliseconds timeout)
    : m_store(std::make_unique<ScratchStore>())
    , m_panel(std::make_unique<FakePanel>())
{
    useTestApiClient(m_panel->baseUrl(), timeout);
    ToastModel::instance().clear();
}

PanelFixture::~PanelFixture()
{
    // Background store work started by the last request settles before the store closes.
    QTest::qWait(10);
    // The registry is emptied while the panel and store still exist.
    ServiceLocator::instance().reset();
    m_panel.reset();
    m_store.reset();
    ToastModel::instance().clear();
}

ApiClient &PanelFixture::client() { return sl<ApiClient>(); }
