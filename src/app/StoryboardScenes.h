#pragma once

#include <memory>

#include "platform/ui/Storyboard.h"

namespace ui {
class Window;
}

// The main storyboard, "Main". Its scenes are factories that build each screen with its outlets and
// prototype cells; every area registers the scenes it owns through a function of its own, and
// loadMainInterface() calls them all. A scene nobody has registered answers nullptr, and the screens
// that ask for one carry on without it.
inline ui::Storyboard& mainStoryboard() {
    return ui::Storyboard::named("Main");
}

// The identifier of the storyboard's first scene: the tab shell.
inline constexpr const char* kMainTabSceneIdentifier = "mainTabViewController";

// The tab shell and the rank pager (StoryboardScenes.cpp).
void registerAppScenes(ui::Storyboard& storyboard);
// The settings menu, the automatic-update settings, the theme picker and the about screen
// (settings/SettingsScenes.cpp).
void registerSettingsScenes(ui::Storyboard& storyboard);

// The application's own settings inside the reused interface components (settings/
// ComponentAdjustments.cpp).
void adjustInterfaceComponents();

// Everything the main interface needs before its first screen is made: every area's scenes and the
// components' settings. Safe to call again (registering a scene replaces it). Each area adds its
// registration call here; the calls live in this header so that the program and the tests that
// include it link every area's scenes.
inline void loadMainInterface() {
    ui::Storyboard& storyboard = mainStoryboard();
    registerAppScenes(storyboard);
    registerSettingsScenes(storyboard);
    adjustInterfaceComponents();
}

// What the platform does at start-up with the main storyboard: a window covering the screen whose
// root is the storyboard's first scene, kept as the application delegate's window, shown and made
// the key window. Call it after the launch, so the bars take the launch's colours.
std::shared_ptr<ui::Window> makeMainWindow();
