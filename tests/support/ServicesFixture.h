#pragma once

#include "StandInServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The stand-in services running inside the test process on free loopback ports, with their hosts
// file written beside the test's home and $MOYE_HOSTS pointing at it, so the application's HTTP
// client reaches them under the outside host names. The previous $MOYE_HOSTS comes back at the end.
class ScopedStandInServices {
public:
    explicit ScopedStandInServices(services::StandInServices::Options options = {});
    ~ScopedStandInServices();
    ScopedStandInServices(const ScopedStandInServices&) = delete;
    ScopedStandInServices& operator=(const ScopedStandInServices&) = delete;

    bool started() const { return m_started; }
    services::StandInServices& services() { return *m_services; }
    services::StandInServices* operator->() { return m_services.get(); }
    const std::string& hostsPath() const { return m_hostsPath; }

private:
    std::unique_ptr<services::StandInServices> m_services;
    std::string m_hostsPath;
    std::optional<std::string> m_previousHosts;
    bool m_started = false;
};

// A test fixture with the stand-in services started for each test:
//
//   class ChapterRequestTest : public ServicesFixture {};
//   TEST_F(ChapterRequestTest, SendsTheLowerCaseHeaderSet) {
//       ... request ServicesFixture::url(services::ServiceRole::LeiDian, "/api/...") ...
//       auto sent = stub().requests().last(services::ServiceRole::LeiDian);
//   }
class ServicesFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    services::StandInServices& stub() { return m_scope->services(); }
    const std::string& hostsPath() const { return m_scope->hostsPath(); }

    // "http://<outside host of role><pathAndQuery>": the address the application would build.
    static std::string url(services::ServiceRole role, std::string_view pathAndQuery);

private:
    std::unique_ptr<ScopedStandInServices> m_scope;
};
