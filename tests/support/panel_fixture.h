#pragma once

#include "core/network/api_client.h"
#include "support/fake_panel.h"
#include "support/scratch_store.h"

#include <chrono>
#include <memory>

/// What a service test against the panel needs: a scratch store, a fake panel, and the test process's
/// real `ApiClient` (`useTestApiClient`) pointed at it as `sl<ApiClient>()`. Everything else is undone on
/// destruction.
class PanelFixture
{
public:
    explicit PanelFixture(std::chrono::milliseconds timeout = ApiClient::DefaultTimeout);
    ~PanelFixture();

    ScratchStore &store() { return *m_store; }
    FakePanel &panel() { return *m_panel; }
    ApiClient &client();

private:
    std::unique_ptr<ScratchStore> m_store;
    std::unique_ptr<FakePanel> m_panel;
};
