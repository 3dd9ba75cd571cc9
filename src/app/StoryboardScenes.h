#pragma once

#include <functional>
#include <memory>

#include "app/AppDelegate.h"
#include "core/MainStoryboard.h"
#include "detail/DetailScenes.h"
#include "discovery/DiscoveryScenes.h"
#include "platform/ui/Application.h"
#include "platform/ui/Storyboard.h"
#include "reader/ReaderScenes.h"
#include "reader/screen/ScreenScenes.h"
#include "settings/SettingsScenes.h"
#include "shelf/ShelfScenes.h"

namespace ui {
class Window;
}

// The identifier of the storyboard's first scene: the tab shell.
inline constexpr const char* kMainTabSceneIdentifier = "mainTabViewController";

// The tab shell and the rank pager (StoryboardScenes.cpp).
void registerAppScenes(ui::Storyboard& storyboard);

// Everything the main interface needs before its first screen is made: every area's scenes and the
// components' settings. Safe to call again (registering a scene replaces it). Each area adds its
// registration call here; the calls live in this header so that the program and the tests that
// include it link every area's scenes.
inline void loadMainInterface() {
    ui::Storyboard& storyboard = mainStoryboard();
    registerAppScenes(storyboard);
    registerReaderScenes(storyboard);
    registerScreenScenes(storyboard);
    registerSettingsScenes(storyboard);
    registerDiscoveryScenes(storyboard);
    registerDetailScenes(storyboard);
    registerShelfScenes(storyboard);
    adjustInterfaceComponents();
}

// What the platform does at start-up with the main storyboard: a window covering the screen whose
// root is the storyboard's first scene, kept as the application delegate's window, shown and made
// the key window. Call it after the launch, so the bars take the launch's colours.
std::shared_ptr<ui::Window> makeMainWindow();

// Starts the application as the program does: a new application delegate, its launch, the main
// interface, then (after `beforeWindow`, when given) the main window. The launch comes before the
// interface so that the components' colours are those of the theme the launch stores on a first run.
inline std::shared_ptr<ui::Window> startApplication(const std::function<void()>& beforeWindow = {}) {
    ui::Application& application = ui::Application::shared();
    application.setDelegate(std::make_shared<AppDelegate>());
    application.launch();
    loadMainInterface();
    if (beforeWindow) {
        beforeWindow();
    }
    return makeMainWindow();
}
