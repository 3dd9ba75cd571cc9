#pragma once

namespace ui {
class Storyboard;
}

// The settings menu, the automatic-update settings, the theme picker and the about screen.
void registerSettingsScenes(ui::Storyboard& storyboard);

// The application's own settings inside the reused interface components (ComponentAdjustments.cpp).
void adjustInterfaceComponents();
