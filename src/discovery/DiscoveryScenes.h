#pragma once

namespace ui {
class Storyboard;
}

// The search screen and the search results, the browse history and the forum list.
void registerDiscoveryScenes(ui::Storyboard& storyboard);
