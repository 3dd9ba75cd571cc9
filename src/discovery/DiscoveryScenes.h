#pragma once

namespace ui {
class Storyboard;
}

// The search screen and the search results.
void registerDiscoveryScenes(ui::Storyboard& storyboard);
