#pragma once

#include "app/AppDelegate.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Launches the application headless in a home of its own, as a first start on a new device.
class AppLaunchFixture : public testing::Test {
protected:
    void SetUp() override {
        m_savedHome = std::getenv("MOYE_HOME") ? std::getenv("MOYE_HOME") : "";
        ns::DeviceProfile::reset();
        freshHome();
    }

    void TearDown() override {
        ui::Application::shared().reset();
        ns::UserDefaults::resetStandardForTesting();
        ns::DeviceProfile::reset();
        setenv("MOYE_HOME", m_savedHome.c_str(), 1);
        std::error_code ignored;
        for (const std::string& home : m_homes) {
            std::filesystem::remove_all(home, ignored);
        }
    }

    // A new empty home, with the settings of the previous one forgotten.
    void freshHome() {
        ui::Application::shared().reset();
        std::string pattern = (std::filesystem::temp_directory_path() / "moye-launch-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_homes.push_back(pattern);
        setenv("MOYE_HOME", pattern.c_str(), 1);
        ns::UserDefaults::resetStandardForTesting();
    }

    void launch() {
        ui::Application& application = ui::Application::shared();
        application.reset();
        application.setDelegate(std::make_shared<AppDelegate>());
        ASSERT_TRUE(application.launch());
    }

    // A new process on the same device: the settings are read back from their file.
    void relaunch() {
        ui::Application::shared().reset();
        ns::UserDefaults::resetStandardForTesting();
        launch();
    }

    AppDelegate& delegate() { return *AppDelegate::shared(); }

private:
    std::string m_savedHome;
    std::vector<std::string> m_homes;
};
