#pragma once

// The whole application's interface under test, started as the program starts it: a home of its
// own (fresh settings and database), the application delegate launched, the main storyboard loaded
// and its window showing the tab shell. Header-only: the test programs that include it link the
// application's libraries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/AppDelegate.h"
#include "app/MainTabViewController.h"
#include "app/StoryboardScenes.h"
#include "core/ThemeColor.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

struct ScreensAppOptions {
    // Runs in the new home before the launch (stored settings, shelf books).
    std::function<void()> beforeLaunch;
    // Runs after the launch, before the window is made (what needs the launch's database upgrade).
    std::function<void()> beforeWindow;
    // Scenes registered before the window is made, unregistered at the end.
    std::vector<std::pair<std::string, ui::Storyboard::Factory>> scenes;
    std::string profile = "phone";
    // The rank pager's lists and the category index ask their services as soon as they show (the
    // rank pager is the first tab when the shelf is empty); without the stand-in services their
    // error messages would block touches for a second. Tests of other screens run with empty rank
    // pages and the category pager's fixed grids instead.
    bool browseLists = false;
};

class ScreensApp {
public:
    using Options = ScreensAppOptions;

    ScreensApp() : ScreensApp(Options{}) {}
    explicit ScreensApp(Options options) {
        m_savedHome = std::getenv("MOYE_HOME") ? std::getenv("MOYE_HOME") : "";
        std::string pattern =
            (std::filesystem::path(m_savedHome.empty() ? "/tmp" : m_savedHome) / "app-XXXXXX").string();
        if (mkdtemp(pattern.data())) {
            setenv("MOYE_HOME", pattern.c_str(), 1);
        }
        ns::UserDefaults::resetStandardForTesting();
        m_driver = std::make_unique<UiDriver>(options.profile);
        if (options.beforeLaunch) {
            options.beforeLaunch();
        }
        m_window = startApplication([&] {
            if (options.beforeWindow) {
                options.beforeWindow();
            }
            if (!options.browseLists) {
                for (const char* identifier :
                     {"manRankTableViewController", "woManRanlTableViewController", "rankTableViewController",
                      "hotSearchTableViewController", "zhuiShuCateCollectionViewController"}) {
                    mainStoryboard().unregisterScene(identifier);
                }
            }
            for (auto& [identifier, factory] : options.scenes) {
                mainStoryboard().registerScene(identifier, factory);
                m_extraScenes.push_back(identifier);
            }
        });
        m_driver->pump();
    }

    ~ScreensApp() {
        if (m_window) {
            m_window->setRootViewController(nullptr);
            m_window->setHidden(true);
        }
        if (AppDelegate* delegate = AppDelegate::shared()) {
            delegate->setWindow(nullptr);
        }
        m_window.reset();
        for (const std::string& identifier : m_extraScenes) {
            mainStoryboard().unregisterScene(identifier);
        }
        m_driver.reset();
        ns::UserDefaults::resetStandardForTesting();
        setenv("MOYE_HOME", m_savedHome.c_str(), 1);
    }

    ScreensApp(const ScreensApp&) = delete;
    ScreensApp& operator=(const ScreensApp&) = delete;

    // Options whose launch finds `settings` already stored, as an earlier run would have left them.
    static Options withSettings(std::vector<std::pair<std::string, ns::Value>> settings) {
        Options options;
        options.beforeLaunch = [settings = std::move(settings)] {
            for (const auto& [key, value] : settings) {
                ns::UserDefaults::standard().setObject(key, value);
            }
        };
        return options;
    }

    UiDriver& ui() { return *m_driver; }
    ui::Window& window() { return *m_window; }
    AppDelegate& delegate() { return *AppDelegate::shared(); }

    MainTabViewController& tabs() {
        return dynamic_cast<MainTabViewController&>(*m_window->rootViewController());
    }
    ui::NavigationController& tab(size_t index) {
        return dynamic_cast<ui::NavigationController&>(*tabs().viewControllers().at(index));
    }
    ui::ViewController* top(size_t index) { return tab(index).topViewController(); }

    // Shows a tab by tapping its item, as a person would.
    void selectTab(const std::string& title) {
        ASSERT_TRUE(ui().tapText(title)) << title;
        ui().pump();
    }
    // Taps a visible text and lets the push or pop that follows finish.
    void tapAndSettle(const std::string& text) {
        ASSERT_TRUE(ui().tapText(text)) << text;
        settle();
    }
    void settle() { ui().wait(ui::NavigationController::kTransitionDuration + 0.1); }

    // Stores `theme` and announces the change as the theme picker does, then lets the screens follow.
    void changeTheme(const std::string& theme) {
        ns::UserDefaults::standard().setString(ThemeColor::kThemeSaveKey, theme);
        ns::NotificationCenter::defaultCenter().post(ThemeColor::kThemeChangedNotification);
        ui().pump();
    }

private:
    std::string m_savedHome;
    std::unique_ptr<UiDriver> m_driver;
    std::shared_ptr<ui::Window> m_window;
    std::vector<std::string> m_extraScenes;
};
