#pragma once

#include "app/AppLaunchFixture.h"
#include "core/Pigeon.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SearchIndex.h"
#include "platform/net/Reachability.h"
#include "platform/sdk/Analytics.h"
#include "platform/ui/Storyboard.h"
#include "support/FoundationPostCounter.h"
#include "support/FoundationVirtualClock.h"
#include "support/ServicesFixture.h"

#include <memory>
#include <optional>

// The application launched headless on the virtual clock, in a home of its own, with the stand-in
// services answering its requests (the store lookup and the online parameters among them).
class LifecycleFixture : public AppLaunchFixture {
protected:
    void SetUp() override {
        AppLaunchFixture::SetUp();
        m_services = std::make_unique<ScopedStandInServices>();
        ASSERT_TRUE(m_services->started());
        m_clock.emplace();
        Pigeon::resetSharedInstanceForTesting();
        sdk::Analytics::shared().resetForTesting();
        m_onlineConfigPosts.emplace(sdk::Analytics::kOnlineConfigDidFinishedNotification);
    }

    void TearDown() override {
        m_onlineConfigPosts.reset();
        net::ReachabilityMonitor::shared().setStatusChangeBlock({});
        net::ReachabilityMonitor::shared().stopMonitoring();
        ui::Storyboard::named("Main").unregisterScene("DLViewControllerNav");
        Pigeon::resetSharedInstanceForTesting();
        ns::SearchIndex::defaultSearchableIndex().waitUntilIdle();
        sdk::Analytics::shared().resetForTesting();
        AppLaunchFixture::TearDown();
        m_clock.reset();
        m_services.reset();
    }

    // Launches and waits until the launch's own traffic is done: the online parameters have arrived,
    // the store lookup has finished and the Spotlight keywords are indexed.
    void launchAndSettle() {
        const int before = m_onlineConfigPosts->count;
        launch();
        ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return m_onlineConfigPosts->count > before; }, 60));
        Pigeon::sharedInstance().waitUntilCheckFinished();
        ns::SearchIndex::defaultSearchableIndex().waitUntilIdle();
        ns::RunLoop::main().runUntilIdle();
    }

    services::StandInServices& stub() { return m_services->services(); }
    testsupport::ScopedVirtualClock& clock() { return *m_clock; }

private:
    std::unique_ptr<ScopedStandInServices> m_services;
    std::optional<testsupport::ScopedVirtualClock> m_clock;
    std::optional<PostCounter> m_onlineConfigPosts;
};
