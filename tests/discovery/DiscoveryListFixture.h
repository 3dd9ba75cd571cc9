#pragma once

// The stand-in services with the discovery scenes registered, recording stand-ins under the detail
// scenes that are not built, the HUD cleared, and a headless window for the list under test.
#include <memory>

#include "core/MainStoryboard.h"
#include "discovery/DiscoveryScenes.h"
#include "platform/kit/HUD.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "support/DetailStandIns.h"
#include "support/ServicesFixture.h"
#include "support/UiDriver.h"

class DiscoveryListFixture : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        registerDiscoveryScenes(mainStoryboard());
        m_details = std::make_unique<DetailStandIns>();
        kit::HUD::reset();
        kit::HUD::clearHistory();
    }
    void TearDown() override {
        if (m_nav) {
            m_ui.window().setRootViewController(nullptr);
        }
        m_details.reset();
        ServicesFixture::TearDown();
    }

    UiDriver m_ui;
    std::shared_ptr<ui::NavigationController> m_nav;
    std::unique_ptr<DetailStandIns> m_details;
};
